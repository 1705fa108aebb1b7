#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "ui/frmStart.h"

#include <QApplication>
#include <QFileInfo>
#include <QtTest>

class StartTest : public QObject
{
    Q_OBJECT

  private slots:
    void startShowsNewPatchAndClosingDeletesTheDataFile()
    {
        TestPatch patch;
        frmStart window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Tidewater Patching Tool - New patch"));
        QCOMPARE(patch.ui.waits, QStringList{QStringLiteral("Loading radar colors")});
        QCOMPARE(mPatch::PresentBlocks(), 0);
        const QString dataFile = DataFileName;
        QVERIFY(QFileInfo(dataFile).isFile());
        window.close();
        QVERIFY(!QFileInfo::exists(dataFile));
    }
};

QTEST_MAIN(StartTest)
#include "test_ui_start.moc"
