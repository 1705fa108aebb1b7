/*
 * Checks that a window's place, size and maximised state survive from closing to the next opening,
 * and that switching a window's controls off and on reaches menu entries and timers too. The
 * placement tests either save a closed window through wSave or plant raw strings with Store, then
 * run wLoad on a freshly designed widget and compare its geometry, state and log lines. They share
 * the settings under AppTitle(), which are isolated once at the start and emptied before each
 * test, so no case sees another's values. Stored lengths are twips, so expectations are converted
 * from pixels.
 */
#include "TestSupport.h"
#include "support/AppTitle.h"
#include "ui/cWindow.h"

#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class WindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

    // Qt shares pending values between the QSettings objects of one process, so a value that wSave
    // has just stored is seen here even before it reaches the disk. A missing key reads as an
    // empty string.
    static QString Stored(const QString& window, const QString& key)
    {
        return QSettings(AppTitle(), QString()).value(window + QLatin1Char('/') + key).toString();
    }

    static void Store(const QString& window, const QMap<QString, QString>& values)
    {
        QSettings settings(AppTitle(), QString());
        // The window's object name is the group, so Left of frmStart is stored as frmStart/Left,
        // the same path that Stored reads.
        settings.beginGroup(window);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }

    // An inch has 1440 twips, so at 96 dots per inch a pixel is 15 twips and Twips(110) gives
    // "1650". The division is in floating point because the screen's value is a qreal.
    static double TwipsPerPixel() { return 1440 / QGuiApplication::primaryScreen()->logicalDotsPerInchX(); }
    static QString Twips(int pixels) { return QString::number(pixels * TwipsPerPixel()); }

    // A window as designed: named, placed and sized.
    static void Design(QWidget& window, const QString& name)
    {
        window.setObjectName(name);
        window.move(50, 60);
        window.resize(300, 200);
    }

    // frmStart closed at (110, 120) in 420 x 330 pixels.
    static void SaveClosed(bool maximised)
    {
        QWidget closing;
        Design(closing, QStringLiteral("frmStart"));
        closing.show();
        closing.move(110, 120);
        closing.resize(420, 330);
        // Maximising comes after the resize, so 420 x 330 stays the normal geometry;
        // closedMaximisedOpensMaximised expects that width in the settings, not the maximised one.
        if (maximised) closing.showMaximized();
        Window().wSave(&closing);
    }

  private slots:
    // Has to run before the first init(), which clears whatever settings AppTitle() leads to at
    // that moment.
    void initTestCase() { IsolateSettings(m_settings); }

    // Qt Test calls this before each test function and each data row, so a row starts with nothing
    // stored.
    void init() { QSettings(AppTitle(), QString()).clear(); }

    void firstRunKeepsTheDesign()
    {
        TestPatch patch;
        QWidget window;
        Design(window, QStringLiteral("frmImport"));
        Window().wLoad(&window, true);
        QCOMPARE(window.pos(), QPoint(50, 60));
        QCOMPARE(window.size(), QSize(300, 200));
        QCOMPARE(window.windowState(), Qt::WindowNoState);
        QVERIFY(patch.LogLines().isEmpty());
    }

    void saveAndLoadAgain_data()
    {
        QTest::addColumn<bool>("restoreSize");
        QTest::newRow("main window with its size") << true;
        QTest::newRow("dialog keeps its designed size") << false;
    }

    void saveAndLoadAgain()
    {
        QFETCH(bool, restoreSize);
        TestPatch patch;
        SaveClosed(false);
        QCOMPARE(Stored("frmStart", "Windowstatus"), QStringLiteral("0"));
        QCOMPARE(Stored("frmStart", "Left"), Twips(110));
        QCOMPARE(Stored("frmStart", "Top"), Twips(120));
        QCOMPARE(Stored("frmStart", "Width"), Twips(420));
        QCOMPARE(Stored("frmStart", "Height"), Twips(330));

        QWidget opening;
        Design(opening, QStringLiteral("frmStart"));
        Window().wLoad(&opening, restoreSize);
        QCOMPARE(opening.pos(), QPoint(110, 120));
        // The place comes back in both rows, but without restoreSize the 300 x 200 of Design has
        // to stay although 420 x 330 is stored.
        QCOMPARE(opening.size(), restoreSize ? QSize(420, 330) : QSize(300, 200));
        QVERIFY(patch.LogLines().isEmpty());
    }

    void closedMaximisedOpensMaximised()
    {
        TestPatch patch;
        SaveClosed(true);
        QCOMPARE(Stored("frmStart", "Windowstatus"), QStringLiteral("2"));
        QCOMPARE(Stored("frmStart", "Width"), Twips(420));

        QWidget opening;
        Design(opening, QStringLiteral("frmStart"));
        Window().wLoad(&opening, true);
        QVERIFY(opening.windowState() & Qt::WindowMaximized);
        // The size of a maximised window tells nothing about the stored one, so the test asks for
        // the geometry it would return to.
        QCOMPARE(opening.normalGeometry().size(), QSize(420, 330));
    }

    void storedPlacementIsKeptOnScreen_data()
    {
        // The rows are built from the real screen, so they hold for any resolution. QRect::right()
        // is the last pixel inside: on a screen 800 wide starting at 0 it is 799, and right() + 1
        // is the first pixel outside.
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("width"); // empty: not stored
        QTest::addColumn<QString>("height");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        QTest::newRow("left beyond the screen") << Twips(desktop.width() + 10) << Twips(70) << Twips(320)
                                                << Twips(240) << QPoint(0, 70) << QSize(320, 240);
        QTest::newRow("negative top")
            << Twips(40) << Twips(-10) << Twips(320) << Twips(240) << QPoint(40, 0) << QSize(320, 240);
        QTest::newRow("top beyond the screen") << Twips(40) << Twips(desktop.height() + 10) << Twips(320)
                                               << Twips(240) << QPoint(40, 0) << QSize(320, 240);
        // The fallback is 600 x 400, not the 300 x 200 that Design gives the window. A height of 9
        // twips is less than a pixel at 96 dots per inch and counts as zero too.
        QTest::newRow("zero sizes") << Twips(40) << Twips(70) << "0"
                                    << "9" << QPoint(40, 70) << QSize(600, 400);
        QTest::newRow("sizes not stored")
            << Twips(40) << Twips(70) << QString() << QString() << QPoint(40, 70) << QSize(600, 400);
        // Enough of the title bar stays on the screen to grab it.
        QTest::newRow("left at the right edge") << Twips(desktop.right() + 1) << Twips(70) << Twips(320)
                                                << Twips(240) << QPoint(0, 70) << QSize(320, 240);
        QTest::newRow("left a pixel inside the right edge")
            << Twips(desktop.right()) << Twips(70) << Twips(320) << Twips(240) << QPoint(0, 70)
            << QSize(320, 240);
        // With 150 pixels left to the screen's edge the place is kept, although a window 320 wide
        // still reaches beyond it.
        QTest::newRow("left with room to grab")
            << Twips(desktop.right() - 150) << Twips(70) << Twips(320) << Twips(240)
            << QPoint(desktop.right() - 150, 70) << QSize(320, 240);
        QTest::newRow("top at the bottom edge") << Twips(40) << Twips(desktop.bottom() + 1) << Twips(320)
                                                << Twips(240) << QPoint(40, 0) << QSize(320, 240);
        QTest::newRow("top a pixel inside the bottom edge")
            << Twips(40) << Twips(desktop.bottom()) << Twips(320) << Twips(240) << QPoint(40, 0)
            << QSize(320, 240);
        // Numbers that are none, or beyond any screen, count as not stored.
        QTest::newRow("sizes that are no numbers") << Twips(40) << Twips(70) << "nan"
                                                   << "nan" << QPoint(40, 70) << QSize(600, 400);
        // At 15 twips to the pixel, 1e12 is about 6.7e10 pixels, more than a 32-bit int holds, so
        // the value has to be rejected before it is converted to one.
        QTest::newRow("sizes beyond any screen") << Twips(40) << Twips(70) << "1e12"
                                                 << "-1e12" << QPoint(40, 70) << QSize(600, 400);
        QTest::newRow("place that is no number")
            << "nan"
            << "nan" << Twips(320) << Twips(240) << QPoint(0, 0) << QSize(320, 240);
        QTest::newRow("place beyond any screen")
            << "1e12"
            << "-1e12" << Twips(320) << Twips(240) << QPoint(0, 0) << QSize(320, 240);
    }

    void storedPlacementIsKeptOnScreen()
    {
        QFETCH(QString, left);
        QFETCH(QString, top);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        TestPatch patch;
        // Windowstatus is stored in every row, since wLoad stops and logs when it is missing;
        // Width and Height may be absent without a log line.
        QMap<QString, QString> values{{"Left", left}, {"Top", top}, {"Windowstatus", "0"}};
        if (!width.isEmpty()) values.insert("Width", width);
        if (!height.isEmpty()) values.insert("Height", height);
        Store(QStringLiteral("frmStart"), values);
        QWidget window;
        Design(window, QStringLiteral("frmStart"));
        Window().wLoad(&window, true);
        QCOMPARE(window.pos(), position);
        QCOMPARE(window.size(), size);
        QVERIFY(patch.LogLines().isEmpty());
    }

    // A settings file that was garbage is rewritten whole by the first save;
    // that is no failure to write it, neither then nor later.
    void garbageSettingsFileIsRewrittenWithoutComplaint()
    {
        TestPatch patch;
        const QString file = QSettings(AppTitle(), QString()).fileName();
        // The length 10 is given because the first byte is a NUL, which would otherwise end the
        // string at once.
        QVERIFY(WriteBytes(file, QByteArray("\x00\xff[[[\n=\n\\\n", 10)));
        SaveClosed(false);
        SaveClosed(false);
        QVERIFY2(patch.LogLines().isEmpty(), qPrintable(patch.LogLines().join('\n')));
        QCOMPARE(Stored("frmStart", "Left"), Twips(110));
    }

    void missingKeyStopsLoading_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QPoint>("position");
        // Left is stored as 40 here, yet the window stays at (50, 60): the place is not applied by
        // halves. In the next row both are there, so the window moves to (40, 70) before loading
        // stops at the status.
        QTest::newRow("no top") << QStringLiteral("Top") << QPoint(50, 60);
        QTest::newRow("no window status") << QStringLiteral("Windowstatus") << QPoint(40, 70);
    }

    void missingKeyStopsLoading()
    {
        QFETCH(QString, missing);
        QFETCH(QPoint, position);
        TestPatch patch;
        // The status 2 would maximise the window, so an unchanged window state shows that loading
        // ended before it was applied.
        QMap<QString, QString> values{{"Left", Twips(40)}, {"Top", Twips(70)}, {"Windowstatus", "2"}};
        values.remove(missing);
        Store(QStringLiteral("frmExport"), values);
        QWidget window;
        Design(window, QStringLiteral("frmExport"));
        Window().wLoad(&window, false);
        QCOMPARE(window.pos(), position);
        QCOMPARE(window.windowState(), Qt::WindowNoState);
        QCOMPARE(patch.LogLines().size(), 1);
        QVERIFY(patch.LogLines().first().contains(QStringLiteral("cWindow.wLoad: ")));
        QVERIFY(patch.LogLines().first().contains(missing));
    }

    // Every control of the window goes off and on, menu entries and timers
    // included, also one that was off before; a dialog it owns keeps its own.
    void disableAndEnableEveryControl()
    {
        TestPatch patch;
        QMainWindow window;
        QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
        QAction* open = file->addAction(QStringLiteral("&Open"));
        auto* central = new QWidget(&window);
        auto* button = new QPushButton(central);
        auto* offBefore = new QPushButton(central);
        // Qt keeps a widget that was disabled by its own call off when its parent is enabled
        // again, so this button comes on just if Enable treats it by itself.
        offBefore->setEnabled(false);
        window.setCentralWidget(central);
        auto* timer = new QTimer(&window);
        // The timer gets an interval but is not started, so finding it active later shows that
        // Enable starts it.
        timer->setInterval(1000);
        auto* dialog = new QDialog(&window);
        auto* dialogButton = new QPushButton(dialog);

        Window().Disable(&window);
        QVERIFY(!button->isEnabled());
        QVERIFY(!central->isEnabled());
        QVERIFY(!window.menuBar()->isEnabled());
        QVERIFY(!open->isEnabled());
        QVERIFY(!file->menuAction()->isEnabled());
        QVERIFY(!timer->isActive());
        QVERIFY(dialogButton->isEnabled());
        // The window itself stays enabled; Disable works on what it contains.
        QVERIFY(window.isEnabled());

        Window().Enable(&window);
        for (QWidget* control : QList<QWidget*>{button, offBefore, central, window.menuBar()})
            QVERIFY(control->isEnabled());
        QVERIFY(open->isEnabled());
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(WindowTest)
#include "test_ui_window.moc"
