#include "TestSupport.h"
#include "core/Patch.h"
#include "support/Services.h"
#include "ui/QtUserInterface.h"
#include "ui/StartUp.h"
#include "ui/frmStart.h"
#include "ui/uLicense.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTreeWidget>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// The first picture of each control watched: the status bar by its text,
// the others by whether they were greyed.
class FirstPaints : public QObject
{
  public:
    QMap<QString, QString> seen;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || seen.contains(watched->objectName())) return false;
        const auto* control = static_cast<QWidget*>(watched);
        const auto* bar = qobject_cast<const QStatusBar*>(control);
        seen[watched->objectName()] = bar                    ? bar->currentMessage()
                                      : control->isEnabled() ? QStringLiteral("enabled")
                                                             : QStringLiteral("greyed");
        return false;
    }
};

} // namespace

class StartTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    // Closing the window saves its placement: never into the user's settings.
    void initTestCase() { IsolateSettings(m_settings); }

    void startShowsNewPatchAndClosingDeletesTheDataFile()
    {
        TestPatch patch;
        frmStart window(patch.store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.StartNewPatch();
        QCOMPARE(window.windowTitle(), QStringLiteral("Tidewater Patching Tool - New patch[*]"));
        QCOMPARE(patch.ui.waits, QStringList{QStringLiteral("Loading radar colors")});
        QCOMPARE(patch.store.PresentBlocks(), 0);
        const QString dataFile = patch.store.DataFileName;
        QVERIFY(QFileInfo(dataFile).isFile());
        window.close();
        QVERIFY(!QFileInfo::exists(dataFile));
    }

    // The program's own start-up: the window is first seen with the wait
    // for the radar colours, then left idle with the tree at the keyboard.
    void startUpFirstShowsTheWaitForTheRadarColours()
    {
        TestPatch patch;
        QtUserInterface ui;
        InstallUserInterface(&ui);
        frmStart window(patch.store);
        FirstPaints painted;
        for (QWidget* control : std::initializer_list<QWidget*>{window.sbStart, window.twMenu})
            control->installEventFilter(&painted);
        ShowWithFirstPatch(window, ui);
        InstallUserInterface(&patch.ui);
        QCOMPARE(painted.seen,
                 (QMap<QString, QString>{{"sbStart", "Loading radar colors"}, {"twMenu", "greyed"}}));
        QVERIFY(window.twMenu->isEnabled());
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(window.twMenu));
        QCOMPARE(window.sbStart->currentMessage(), QString());
        QVERIFY(QFileInfo(patch.store.DataFileName).isFile());
        window.close();
        ui.SetMainWindow(nullptr);
    }

    void aboutPageNamesVersionAndWorkingFolder()
    {
        TestPatch patch;
        frmStart window(patch.store);
        auto* page = window.findChild<uLicense*>(QStringLiteral("pageLicense"));
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("lblTitle"))->text(),
                 QStringLiteral("Tidewater Patching Tool"));
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("lblFolder"))->text().contains(FileIO().exepath));
        const auto* licence = page->findChild<QPlainTextEdit*>(QStringLiteral("txtLicense"));
        QVERIFY(licence->isReadOnly());
        QCOMPARE(licence->palette().color(QPalette::Base), page->palette().color(QPalette::Button));
        QCOMPARE(uLicense::VersionText(1, 0, 0), QStringLiteral("Version 1.0"));
        QCOMPARE(uLicense::VersionText(1, 12, 3), QStringLiteral("Version 1.12 (Internal build 3)"));
    }
};

QTEST_MAIN(StartTest)
#include "test_ui_start.moc"
