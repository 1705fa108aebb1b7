#include "TestSupport.h"
#include "core/Patch.h"
#include "support/Services.h"
#include "ui/frmStart.h"
#include "ui/uLicense.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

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
