/*
 * Drives the scrolling picture control with simulated mouse and key events and checks what it
 * shows pixel by pixel. A test sets a known picture, marks part of it, then compares a grab of the
 * inner surface with a copy of the picture in which the expected rectangle is inverted. The corner
 * coordinates are checked apart from the pixels, because they keep the order and the values of the
 * press and the release while the mark is sorted and clipped to the picture. The picture has to be
 * set before the selection, since a new picture clears the mark.
 */
#include "ui/uScrollPicture.h"

#include <QSignalSpy>
#include <QtTest>

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test but fills the table for the slot of the same name, which then runs once per row.
class ScrollPictureTest : public QObject
{
    Q_OBJECT

    // A picture whose every pixel differs from its neighbours, so any
    // inverted pixel shows.
    static QImage Pattern()
    {
        // The same size as the control's surface, so one picture pixel falls on one surface pixel
        // and grabs can be compared without scaling.
        QImage picture(768, 512, QImage::Format_RGB32);
        // Pixel (10, 20) gets red 10, green 20 and blue 10 ^ 20 = 30. The low byte of x or y
        // changes with every step, so a mark that is off by one pixel cannot match by chance.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
        return picture;
    }

    // Finds the inner widget by its object name. The name has to stay picScroll: findChild gives
    // null otherwise, and the helpers below use the result unchecked.
    static QWidget* Surface(uScrollPicture& control)
    {
        return control.findChild<QWidget*>(QStringLiteral("picScroll"));
    }

    static QImage Shown(uScrollPicture& control)
    {
        // QImage equality also compares the format, so the grab is brought to the RGB32 of
        // Pattern. The grab renders the widget itself, so the control need not be on the screen.
        return Surface(control)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The picture with the rectangle inverted, as the control should show it.
    static QImage Marked(const QImage& picture, const QRect& rectangle)
    {
        // The copy shares its pixels with the picture until the first setPixel detaches it, so the
        // caller's picture stays as it was.
        QImage marked = picture;
        // QRect's bottom and right are the last row and column inside, hence <=. The rectangle
        // must lie within the picture.
        for (int y = rectangle.top(); y <= rectangle.bottom(); ++y)
            for (int x = rectangle.left(); x <= rectangle.right(); ++x)
                marked.setPixel(x, y, picture.pixel(x, y) ^ 0x00FFFFFF);
        return marked;
    }

    // Both points are in the coordinates of the inner surface, not of the control, and may be in
    // any order or outside the picture.
    static void Select(uScrollPicture& control, QPoint press, QPoint release)
    {
        QTest::mousePress(Surface(control), Qt::LeftButton, {}, press);
        QTest::mouseRelease(Surface(control), Qt::LeftButton, {}, release);
    }

    // Press point first, then release point, unsorted; -1 stands for a corner that is not set.
    static QList<int> Corners(const uScrollPicture& control)
    {
        return {control.X1, control.Y1, control.X2, control.Y2};
    }

  private slots:
    void nothingIsMarkedAtFirst()
    {
        uScrollPicture control;
        // The extra parentheses keep the commas of the braced list from being read as further
        // macro arguments.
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
        // The corners keep (900, 600) as released, but the mark ends at the last pixel, (767,
        // 511).
        QTest::newRow("released outside")
            << QPoint(760, 500) << QPoint(900, 600) << QRect(QPoint(760, 500), QPoint(767, 511));
        // Press and release on one point still mark that pixel, here the last one of the picture.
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
        // The press replaces only the first pair; the second still holds the old release point.
        // The mark must therefore not be drawn from the corners alone at this stage.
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
        // The middle button must neither ask for the menu nor move the mark, so the count below
        // stays at the one from the right button.
        QTest::mouseClick(Surface(control), Qt::MiddleButton, {}, QPoint(200, 200));
        QCOMPARE(menuClicks.count(), 1);
        QCOMPARE(Corners(control), (QList<int>{10, 20, 30, 40}));
        QCOMPARE(Shown(control), Marked(picture, QRect(QPoint(10, 20), QPoint(30, 40))));
    }

    // The mark shows while the mouse draws it; the corners stay those of
    // the press until the release.
    void markShowsWhileItIsDrawn()
    {
        uScrollPicture control;
        QSignalSpy pointed(&control, &uScrollPicture::PixelPointed);
        const QImage picture = Pattern();
        control.SetPicture(picture);
        QTest::mousePress(Surface(control), Qt::LeftButton, {}, QPoint(30, 40));
        // A move is caused by no button, so the held left button appears only in the second
        // argument, the set of buttons down.
        QMouseEvent drag(QEvent::MouseMove, QPointF(10, 20), Surface(control)->mapToGlobal(QPointF(10, 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Surface(control), &drag);
        // The second pair is still -1 although the mark already reaches the pointer, so the drag
        // is followed apart from the corners.
        QCOMPARE(Corners(control), (QList<int>{30, 40, -1, -1}));
        QCOMPARE(Shown(control), Marked(picture, QRect(QPoint(10, 20), QPoint(30, 40))));
        QCOMPARE(control.Pointed(), QPoint(10, 20));
        QCOMPARE(pointed.count(), 1);
        // Released at another point than the last move, to show that the release point decides the
        // final mark.
        QTest::mouseRelease(Surface(control), Qt::LeftButton, {}, QPoint(12, 22));
        QCOMPARE(Corners(control), (QList<int>{30, 40, 12, 22}));
        QCOMPARE(Shown(control), Marked(picture, QRect(QPoint(12, 22), QPoint(30, 40))));
    }

    void keysMoveTheCursorAndMark_data()
    {
        QTest::addColumn<QPoint>("clicked");  // (-1, -1): no click first
        QTest::addColumn<QList<int>>("keys"); // key codes, Shift and Ctrl added in
        QTest::addColumn<QList<int>>("corners");
        QTest::addColumn<QPoint>("cursor");
        const int right = Qt::Key_Right, down = Qt::Key_Down, left = Qt::Key_Left, up = Qt::Key_Up;
        const int shift = int(Qt::ShiftModifier), ctrl = int(Qt::ControlModifier);
        const QPoint none(-1, -1);
        QTest::newRow("a step marks the block it comes to")
            << none << QList<int>{right, down, down} << QList<int>{1, 2, 1, 2} << QPoint(1, 2);
        // The start stays at (0, 0) while the cursor goes to (1, 0) and then (1, 1).
        QTest::newRow("shift stretches from where the cursor was")
            << none << QList<int>{right | shift, down | shift} << QList<int>{0, 0, 1, 1} << QPoint(1, 1);
        QTest::newRow("a step after shift starts anew")
            << none << QList<int>{right | shift, right} << QList<int>{2, 0, 2, 0} << QPoint(2, 0);
        // The first key carries the mark along to (8, 0); the second has Shift too and stretches
        // it to (8, 8).
        QTest::newRow("ctrl jumps eight blocks") << none << QList<int>{right | ctrl, down | ctrl | shift}
                                                 << QList<int>{8, 0, 8, 8} << QPoint(8, 8);
        QTest::newRow("the edges hold the cursor")
            << none << QList<int>{left, up} << QList<int>{0, 0, 0, 0} << QPoint(0, 0);
        QTest::newRow("the far edges too") << QPoint(767, 511) << QList<int>{right, down | shift}
                                           << QList<int>{767, 511, 767, 511} << QPoint(767, 511);
        QTest::newRow("shift goes on from a click") << QPoint(10, 20) << QList<int>{left | shift, up | shift}
                                                    << QList<int>{10, 20, 9, 19} << QPoint(9, 19);
    }

    void keysMoveTheCursorAndMark()
    {
        QFETCH(QPoint, clicked);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, corners);
        QFETCH(QPoint, cursor);
        uScrollPicture control;
        const QImage picture = Pattern();
        control.SetPicture(picture);
        // Press and release on the same point put the cursor there with a mark of one pixel.
        if (clicked.x() >= 0) Select(control, clicked, clicked);
        // Key codes and modifier bits do not overlap, so one int carries both and the mask parts
        // them again. The keys go to the control, not to its inner surface.
        for (int key : keys)
            QTest::keyClick(&control, Qt::Key(key & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        QCOMPARE(Corners(control), corners);
        QCOMPARE(control.Cursor(), cursor);
        QCOMPARE(control.Pointed(), cursor);
        // Corners may run backwards, so they are sorted first: {10, 20, 9, 19} gives the rectangle
        // from (9, 19) to (10, 20).
        const QRect marked(QPoint(qMin(corners[0], corners[2]), qMin(corners[1], corners[3])),
                           QPoint(qMax(corners[0], corners[2]), qMax(corners[1], corners[3])));
        QCOMPARE(Shown(control), Marked(picture, marked));
    }

    void menuAndDeleteKeysAskTheHost()
    {
        uScrollPicture control;
        QSignalSpy menuKeys(&control, &uScrollPicture::MenuKey);
        QSignalSpy deleteKeys(&control, &uScrollPicture::DeleteKey);
        QTest::keyClick(&control, Qt::Key_Menu);
        QTest::keyClick(&control, Qt::Key_F10, Qt::ShiftModifier);
        // F10 without Shift must not count, which leaves two menu requests: the Menu key and
        // Shift+F10.
        QTest::keyClick(&control, Qt::Key_F10);
        QTest::keyClick(&control, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(menuKeys.count(), 2);
        QCOMPARE(deleteKeys.count(), 1);
    }

    // On a page larger than the picture, a line shows where it ends.
    void frameShowsThePicturesEdge()
    {
        uScrollPicture control;
        control.resize(900, 600);
        const QImage shown = control.grab().toImage();
        const QRgb line = control.palette().color(QPalette::WindowText).rgb();
        // The line is one pixel wide around 768 x 512 pixels that start at (1, 1), so it runs at x
        // = 0 and 1 + 768 = 769, and at y = 0 and 1 + 512 = 513.
        for (const QPoint& edge : {QPoint(0, 100), QPoint(769, 100), QPoint(100, 0), QPoint(100, 513)})
            QCOMPARE(shown.pixel(edge), line);
        QVERIFY(shown.pixel(800, 100) != line);
    }

    void newPictureForgetsTheMark()
    {
        uScrollPicture control;
        control.SetPicture(Pattern());
        Select(control, QPoint(10, 20), QPoint(30, 40));
        // Mirrored so that it differs from the first picture; with the same one, a control that
        // kept showing the old picture would pass.
        const QImage next = Pattern().mirrored(true, false);
        control.SetPicture(next);
        QCOMPARE(Corners(control), (QList<int>{-1, -1, -1, -1}));
        QCOMPARE(Shown(control), next);
    }
};

QTEST_MAIN(ScrollPictureTest)
#include "test_ui_scrollpicture.moc"
