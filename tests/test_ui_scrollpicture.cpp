#include "ui/uScrollPicture.h"

#include <QSignalSpy>
#include <QtTest>

class ScrollPictureTest : public QObject
{
    Q_OBJECT

    // A picture whose every pixel differs from its neighbours, so any
    // inverted pixel shows.
    static QImage Pattern()
    {
        QImage picture(768, 512, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
        return picture;
    }

    static QWidget* Surface(uScrollPicture& control)
    {
        return control.findChild<QWidget*>(QStringLiteral("picScroll"));
    }

    static QImage Shown(uScrollPicture& control)
    {
        return Surface(control)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The picture with the rectangle inverted, as the control should show it.
    static QImage Marked(const QImage& picture, const QRect& rectangle)
    {
        QImage marked = picture;
        for (int y = rectangle.top(); y <= rectangle.bottom(); ++y)
            for (int x = rectangle.left(); x <= rectangle.right(); ++x)
                marked.setPixel(x, y, picture.pixel(x, y) ^ 0x00FFFFFF);
        return marked;
    }

    static void Select(uScrollPicture& control, QPoint press, QPoint release)
    {
        QTest::mousePress(Surface(control), Qt::LeftButton, {}, press);
        QTest::mouseRelease(Surface(control), Qt::LeftButton, {}, release);
    }

    static QList<int> Corners(const uScrollPicture& control)
    {
        return {control.X1, control.Y1, control.X2, control.Y2};
    }

  private slots:
    void nothingIsMarkedAtFirst()
    {
        uScrollPicture control;
        QCOMPARE(Corners(control), (QList<int>{-1, -1, -1, -1}));
        QCOMPARE(Surface(control)->size(), QSize(768, 512));
    }

    void selectionKeepsPressAndReleasePoints_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QRect>("inverted");
        QTest::newRow("down and right")
            << QPoint(10, 20) << QPoint(30, 40) << QRect(QPoint(10, 20), QPoint(30, 40));
        QTest::newRow("up and left") << QPoint(30, 40) << QPoint(10, 20)
                                     << QRect(QPoint(10, 20), QPoint(30, 40));
        QTest::newRow("released outside")
            << QPoint(760, 500) << QPoint(900, 600) << QRect(QPoint(760, 500), QPoint(767, 511));
        QTest::newRow("one pixel") << QPoint(767, 511) << QPoint(767, 511) << QRect(767, 511, 1, 1);
    }

    void selectionKeepsPressAndReleasePoints()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(QRect, inverted);
        uScrollPicture control;
        const QImage picture = Pattern();
        control.SetPicture(picture);
        Select(control, press, release);
        QCOMPARE(Corners(control), (QList<int>{press.x(), press.y(), release.x(), release.y()}));
        QCOMPARE(Shown(control), Marked(picture, inverted));
    }

    void newPressRemovesTheMarkUntilRelease()
    {
        uScrollPicture control;
        const QImage picture = Pattern();
        control.SetPicture(picture);
        Select(control, QPoint(10, 20), QPoint(30, 40));
        QTest::mousePress(Surface(control), Qt::LeftButton, {}, QPoint(100, 200));
        QCOMPARE(Corners(control), (QList<int>{100, 200, 30, 40}));
        QCOMPARE(Shown(control), picture);
        QTest::mouseRelease(Surface(control), Qt::LeftButton, {}, QPoint(50, 150));
        QCOMPARE(Shown(control), Marked(picture, QRect(QPoint(50, 150), QPoint(100, 200))));
    }

    void rightButtonAsksForTheMenuAndKeepsTheMark()
    {
        uScrollPicture control;
        QSignalSpy menuClicks(&control, &uScrollPicture::MenuClick);
        const QImage picture = Pattern();
        control.SetPicture(picture);
        Select(control, QPoint(10, 20), QPoint(30, 40));
        QTest::mousePress(Surface(control), Qt::RightButton, {}, QPoint(300, 300));
        QTest::mouseRelease(Surface(control), Qt::RightButton, {}, QPoint(300, 300));
        QTest::mouseClick(Surface(control), Qt::MiddleButton, {}, QPoint(200, 200));
        QCOMPARE(menuClicks.count(), 1);
        QCOMPARE(Corners(control), (QList<int>{10, 20, 30, 40}));
        QCOMPARE(Shown(control), Marked(picture, QRect(QPoint(10, 20), QPoint(30, 40))));
    }

    void newPictureForgetsTheMark()
    {
        uScrollPicture control;
        control.SetPicture(Pattern());
        Select(control, QPoint(10, 20), QPoint(30, 40));
        const QImage next = Pattern().mirrored(true, false);
        control.SetPicture(next);
        QCOMPARE(Corners(control), (QList<int>{-1, -1, -1, -1}));
        QCOMPARE(Shown(control), next);
    }
};

QTEST_MAIN(ScrollPictureTest)
#include "test_ui_scrollpicture.moc"
