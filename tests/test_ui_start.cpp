#include "TestSupport.h"
#include "core/Patch.h"
#include "support/Services.h"
#include "ui/QtUserInterface.h"
#include "ui/StartUp.h"
#include "ui/frmGameFolder.h"
#include "ui/frmStart.h"
#include "ui/uLicense.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTreeWidget>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{

// The first picture of each control watched: the status bar by its text,
// the others by whether they were greyed.
class FirstPaints : public QObject
{
  public:
    // Keyed by object name; an entry is written once and not replaced, so later repaints leave it
    // alone.
    QMap<QString, QString> seen;

  protected:
    // Runs before the control handles its paint event, so it reads the state that is about to be
    // drawn. Returning false lets the painting go on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || seen.contains(watched->objectName())) return false;
        // The cast holds because paint events go to widgets and the filter is installed on widgets
        // only.
        const auto* control = static_cast<QWidget*>(watched);
        const auto* bar = qobject_cast<const QStatusBar*>(control);
        seen[watched->objectName()] = bar                    ? bar->currentMessage()
                                      : control->isEnabled() ? QStringLiteral("enabled")
                                                             : QStringLiteral("greyed");
        return false;
    }
};

} // namespace

// The temporary settings folder is a member so that it lasts for all the tests and is removed with
// the object.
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
        // windowTitle gives back the raw text, so the [*] placeholder for the modified mark is
        // still in it.
        QCOMPARE(window.windowTitle(), QStringLiteral("Tidewater Patching Tool - New patch[*]"));
        QCOMPARE(patch.ui.waits, QStringList{QStringLiteral("Loading radar colors")});
        QCOMPARE(patch.store.PresentBlocks(), 0);
        // Copied before closing, so the last check does not depend on what the store holds by
        // then.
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
        // Replaces the recording interface for the start-up only; it is put back right after,
        // before this local object goes away.
        InstallUserInterface(&ui);
        frmStart window(patch.store);
        FirstPaints painted;
        // The list type is spelled out because the two pointers have different types. The filter
        // has to be in place before the window is shown, or the first paint would be missed.
        for (QWidget* control : std::initializer_list<QWidget*>{window.sbStart, window.twMenu})
            control->installEventFilter(&painted);
        ShowWithFirstPatch(window, ui);
        InstallUserInterface(&patch.ui);
        QCOMPARE(painted.seen,
                 (QMap<QString, QString>{{"sbStart", "Loading radar colors"}, {"twMenu", "greyed"}}));
        QVERIFY(window.twMenu->isEnabled());
        // The window's own focus widget is asked for, which does not depend on the window being
        // the active one on the desktop.
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(window.twMenu));
        QCOMPARE(window.sbStart->currentMessage(),
                 QStringLiteral("No map colours: the game's folder is not known (File > Game Folder)."));
        QVERIFY(QFileInfo(patch.store.DataFileName).isFile());
        window.close();
        // Locals are destroyed in reverse order, so the window goes before the interface, which
        // must not keep a pointer to it.
        ui.SetMainWindow(nullptr);
    }

    // The game's folder set in its dialog counts at once and stays set: the
    // radar colours come from there; New reads it again, and without
    // radarcol.mul the status bar says where it is missing. A name that is
    // no folder is refused.
    void gameFolderIsSetInTheWindow()
    {
        TestPatch patch;
        frmStart window(patch.store);
        QDir(patch.Folder()).mkpath(QStringLiteral("game"));
        // Two bytes a colour, so colour 1 starts at byte 2 * 1 = 2; the rest stay zero.
        QByteArray colours(2 * kRadarColorCount, '\0');
        colours[2] = '\x1F'; // colour 1: full blue
        patch.WriteFile(QStringLiteral("game/radarcol.mul"), colours);
        // The timer is set before the menu action because the action does not return while the
        // modal dialog is open; the dialog's own event loop then runs the lambda.
        const auto setFolder = [&](const QString& typed) {
            QTimer::singleShot(0, &window, [typed] {
                auto* dialog = qobject_cast<frmGameFolder*>(QApplication::activeModalWidget());
                if (!dialog) return;
                dialog->txtFolder->setText(typed);
                dialog->cmdOK_Click();
                // A refused folder leaves the dialog open; it is closed here so that the trigger
                // below can return.
                if (dialog->isVisible()) dialog->reject();
            });
            window.mnuGameFolder->trigger();
        };
        // This folder was not created, so one warning is expected and nothing may be saved.
        setFolder(patch.Path(QStringLiteral("none")));
        QCOMPARE(patch.ui.kinds, QList<UserInterface::MessageKind>{UserInterface::MessageKind::Warning});
        QCOMPARE(cUO::SavedFolder(), QString());

        setFolder(patch.Path(QStringLiteral("game")));
        // Typed without a slash at the end, kept with one.
        QCOMPARE(UO().UO2DPath, patch.Path(QStringLiteral("game/")));
        QCOMPARE(UO().origin, cUO::Origin::Setting);
        QVERIFY(patch.store.RadarColors[1] != 0);
        QCOMPARE(window.sbStart->currentMessage(),
                 "The game's folder is " + QDir::toNativeSeparators(patch.Path("game/")) + ".");

        // With the file gone, New must also drop the colours read earlier, so colour 1 goes back
        // to 0.
        QFile::remove(patch.Path(QStringLiteral("game/radarcol.mul")));
        window.mnuNew->trigger();
        QCOMPARE(patch.store.RadarColors[1], 0u);
        QCOMPARE(window.sbStart->currentMessage(),
                 "No map colours: radarcol.mul is not in the game's folder " +
                     QDir::toNativeSeparators(patch.Path("game/")) + " (File > Game Folder).");
        // The setting outlives this window, so it is emptied for the tests that follow.
        cUO::SaveFolder(QString());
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
        // The read-only text takes the page's button colour as its background instead of that of
        // an input field.
        QCOMPARE(licence->palette().color(QPalette::Base), page->palette().color(QPalette::Button));
        // A third number of 0 leaves out the build part, as the next line shows with 3.
        QCOMPARE(uLicense::VersionText(1, 0, 0), QStringLiteral("Version 1.0"));
        QCOMPARE(uLicense::VersionText(1, 12, 3), QStringLiteral("Version 1.12 (Internal build 3)"));
    }
};

QTEST_MAIN(StartTest)
#include "test_ui_start.moc"
