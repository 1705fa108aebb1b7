#include "TestSupport.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "support/AppTitle.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/Services.h"
#include "ui/BlockListModel.h"
#include "ui/QtUserInterface.h"
#include "ui/frmExport.h"
#include "ui/frmImport.h"
#include "ui/frmStart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace
{

// Index records of (offset, length, extra), 12 bytes each.
QByteArray Index(const QList<std::array<qint32, 3>>& records)
{
    QByteArray bytes;
    for (const auto& record : records)
        for (qint32 field : record)
            le::AppendI32(bytes, field);
    return bytes;
}

QStringList Rows(const frmStart& window, int fileId)
{
    const QTableView* list = window.ListOf(fileId);
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows << QStringList{list->model()->index(row, 1).data().toString(),
                            list->model()->index(row, 2).data().toString(),
                            list->model()->index(row, 3).data().toString()}
                    .join(QLatin1Char('|'));
    return rows;
}

void Select(frmImport& dialog, const QString& source)
{
    const int position = dialog.cboMULType->findText(source);
    QVERIFY2(position >= 0, qPrintable(source));
    dialog.cboMULType->setCurrentIndex(position);
}

// Runs a reaction whenever the installation shows a message, while it is
// still running.
class ReactingInterface : public RecordingInterface
{
  public:
    void ShowMessage(const QString& text) override
    {
        RecordingInterface::ShowMessage(text);
        if (react) react();
    }
    std::function<void()> react;
};

} // namespace

class ImportExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }

    void opensOnTheMuoSourceWithWideLimits()
    {
        TestPatch patch;
        frmStart window(patch.store);
        frmImport dialog(window);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import"));
        QCOMPARE(dialog.cboMULType->currentText(), QStringLiteral("MUO Patchfile (*.MUO)"));
        QStringList entries;
        QList<int> codes;
        for (int position = 0; position < dialog.cboMULType->count(); ++position) {
            entries << dialog.cboMULType->itemText(position);
            codes << dialog.cboMULType->itemData(position).toInt();
        }
        QCOMPARE(entries,
                 (QStringList{"MUO Patchfile (*.MUO)", "Verdata (Verdata.mul)", "UOP Patchfile (*.UOP)",
                              "Map (0)", "Statics (2)", "Art (4)", "Anim (6)", "Sound (8)", "Texmaps (10)",
                              "Gumps (12)", "Multis (14)", "Skills (16)", "Tiledata (30)", "Animdata (31)",
                              "Hues (32)", "Light (128)", "Radarcol (129)"}));
        QCOMPARE(codes.mid(0, 4), (QList<int>{302, 301, 300, 0}));
        QVERIFY(dialog.txtIDX->isHidden() && dialog.lblIDX->isHidden() && dialog.cmdIDX->isHidden());
        QVERIFY(!dialog.txtFileIDFrom->isHidden() && !dialog.lblFileIDTo->isHidden());
        QCOMPARE((QStringList{dialog.txtFileIDFrom->text(), dialog.txtFileIDTo->text(),
                              dialog.txtBlockFrom->text(), dialog.txtBlockTo->text()}),
                 (QStringList{"0", "255", "0", "400000"}));
    }

    void rowsFollowTheSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("indexRow");
        QTest::addColumn<bool>("fileIdRow");
        QTest::newRow("verdata") << "Verdata (Verdata.mul)" << false << true;
        QTest::newRow("uop") << "UOP Patchfile (*.UOP)" << false << true;
        QTest::newRow("map") << "Map (0)" << false << false;
        QTest::newRow("tiledata") << "Tiledata (30)" << false << false;
        QTest::newRow("hues") << "Hues (32)" << false << false;
        QTest::newRow("radarcol") << "Radarcol (129)" << false << false;
        QTest::newRow("art") << "Art (4)" << true << false;
    }

    void rowsFollowTheSource()
    {
        QFETCH(QString, source);
        QFETCH(bool, indexRow);
        QFETCH(bool, fileIdRow);
        TestPatch patch;
        frmStart window(patch.store);
        frmImport dialog(window);
        dialog.txtFileIDTo->setText(QStringLiteral("77"));
        Select(dialog, source);
        for (QWidget* control : std::initializer_list<QWidget*>{dialog.txtIDX, dialog.lblIDX, dialog.cmdIDX})
            QCOMPARE(!control->isHidden(), indexRow);
        for (QWidget* control : std::initializer_list<QWidget*>{dialog.txtFileIDFrom, dialog.txtFileIDTo,
                                                                dialog.lblFileID, dialog.lblFileIDTo})
            QCOMPARE(!control->isHidden(), fileIdRow);
        QVERIFY(!dialog.txtBlockFrom->isHidden() && !dialog.txtBlockTo->isHidden());
        QCOMPARE(dialog.txtFileIDTo->text(), QStringLiteral("77"));
    }

    void fieldsReadTheirLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("block");
        QTest::newRow("trailing letters") << "12abc" << 12;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("no number") << "abc" << 0;
        QTest::newRow("half down to even") << "2.5" << 2;
        QTest::newRow("half up to even") << "3.5" << 4;
        QTest::newRow("negative half") << " -7.5x" << -8;
        QTest::newRow("exponent") << "1e3" << 1000;
    }

    void fieldsReadTheirLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint32, block);
        QCOMPARE(frmImport::BlockField(text), block);
    }

    void fieldsOutsideTheirRangeFail()
    {
        QCOMPARE(frmImport::FileIDField(QStringLiteral("255.4")), quint8(255));
        QCOMPARE(frmImport::FileIDField(QStringLiteral("-0.4")), quint8(0));
        QVERIFY_THROWS_EXCEPTION(Failure, frmImport::FileIDField(QStringLiteral("300")));
        QVERIFY_THROWS_EXCEPTION(Failure, frmImport::FileIDField(QStringLiteral("-1")));
        QVERIFY_THROWS_EXCEPTION(Failure, frmImport::BlockField(QStringLiteral("3000000000")));
    }

    void missingFileLeavesTheDialogAsItIs()
    {
        TestPatch patch;
        frmStart window(patch.store);
        patch.WriteFile(QStringLiteral("art.mul"), "abc");
        frmImport dialog(window);
        dialog.show();
        Select(dialog, QStringLiteral("Art (4)"));
        dialog.txtMUL->setText(patch.Path(QStringLiteral("art.mul")));
        dialog.cmdImport_Click();
        QVERIFY(dialog.isVisible());
        Select(dialog, QStringLiteral("MUO Patchfile (*.MUO)"));
        dialog.txtMUL->setText(patch.Path(QStringLiteral("missing.muo")));
        dialog.cmdImport_Click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(patch.ui.waits, QStringList());
    }

    void fileIdOutsideItsRangeIsLoggedBeforeAnything()
    {
        TestPatch patch;
        frmStart window(patch.store);
        patch.WriteFile(QStringLiteral("some.muo"), QByteArray());
        frmImport dialog(window);
        dialog.show();
        dialog.txtMUL->setText(patch.Path(QStringLiteral("some.muo")));
        dialog.txtFileIDTo->setText(QStringLiteral("300"));
        dialog.cmdImport_Click();
        QVERIFY(dialog.isVisible());
        QVERIFY(patch.LogLines().last().contains(QStringLiteral("frmImport.cmdImport_Click: ")));
        QCOMPARE(patch.ui.waits, QStringList());
    }

    void browsingFillsTheFileFields()
    {
        TestPatch patch;
        frmStart window(patch.store);
        frmImport dialog(window);
        dialog.cboMULType->setCurrentIndex(2);
        patch.ui.fileAnswers << patch.Path(QStringLiteral("chosen.uop"));
        dialog.cmdMUL_Click();
        QCOMPARE(dialog.txtMUL->text(), patch.Path(QStringLiteral("chosen.uop")));
        QCOMPARE(patch.ui.fileDialogs.last(),
                 (QStringList{"Patchfile", "Patchfile (*.uop) |*.uop", FileIO().exepath}));
        dialog.cmdMUL_Click(); // cancelled
        QCOMPARE(dialog.txtMUL->text(), patch.Path(QStringLiteral("chosen.uop")));

        Select(dialog, QStringLiteral("Gumps (12)"));
        patch.WriteFile(QStringLiteral("gumps.idx"), QByteArray());
        patch.ui.fileAnswers << patch.Path(QStringLiteral("gone.idx"))
                             << patch.Path(QStringLiteral("gumps.idx"));
        dialog.cmdIDX_Click();
        QCOMPARE(dialog.txtIDX->text(), QString());
        dialog.cmdIDX_Click();
        QCOMPARE(dialog.txtIDX->text(), patch.Path(QStringLiteral("gumps.idx")));
        QCOMPARE(patch.ui.fileDialogs.last(),
                 (QStringList{"Open MUL index", "MUL index (*.idx)|*.idx|MUL index (*.mul)|*.mul",
                              FileIO().exepath}));
    }

    void importsMulBlocksAndRefreshesTheWindow_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("all three") << "0"
                                   << "2" << QStringList{"0|3|5", "1|0|FFFFFFFF", "2|2|0"};
        QTest::newRow("rounded limits") << "0.5"
                                        << "1.5" << QStringList{"0|3|5", "1|0|FFFFFFFF", "2|2|0"};
        QTest::newRow("from above to") << "10"
                                       << "5" << QStringList();
    }

    void importsMulBlocksAndRefreshesTheWindow()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, rows);
        TestPatch patch;
        frmStart window(patch.store);
        patch.WriteFile(QStringLiteral("art.mul"), "abcde");
        patch.WriteFile(QStringLiteral("artidx.mul"), Index({{0, 3, 5}, {-1, -1, -1}, {3, 2, 0}}));
        patch.store.Patches[FileId::Art].Count = 99; // stale: the import recounts
        frmImport dialog(window);
        dialog.show();
        Select(dialog, QStringLiteral("Art (4)"));
        dialog.txtMUL->setText(patch.Path(QStringLiteral("art.mul")));
        dialog.txtIDX->setText(patch.Path(QStringLiteral("artidx.mul")));
        dialog.txtBlockFrom->setText(from);
        dialog.txtBlockTo->setText(to);
        dialog.cmdImport_Click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Rows(window, FileId::Art), rows);
        QCOMPARE(window.twMenu->topLevelItem(0)->child(2)->text(0),
                 QStringLiteral("Art (%1)").arg(rows.size()));
        QCOMPARE(patch.ui.waits.mid(0, 2),
                 (QStringList{"Importing MUL data. Please wait", "Drawing map. Please wait."}));
    }

    void importsMuoWithinTheFileIdLimits()
    {
        TestPatch patch;
        frmStart window(patch.store);
        for (int fileId : {FileId::Art, FileId::Gumps, FileId::Light})
            patch.store.StoreBlock(fileId, 1, 0, "x", 1);
        QVERIFY(mPatch::SaveMUO(patch.store, patch.Path(QStringLiteral("three.muo"))));
        patch.store.InitPatch();
        frmImport dialog(window);
        dialog.txtMUL->setText(patch.Path(QStringLiteral("three.muo")));
        dialog.txtFileIDFrom->setText(QStringLiteral("5"));
        dialog.txtFileIDTo->setText(QStringLiteral("128abc"));
        dialog.cmdImport_Click();
        QCOMPARE(patch.store.PresentBlocks(FileId::Art, FileId::Art), 0);
        QCOMPARE(patch.store.PresentBlocks(FileId::Gumps, FileId::Gumps), 1);
        QCOMPARE(patch.store.PresentBlocks(FileId::Light, FileId::Light), 1);
        QVERIFY(patch.ui.waits.contains(QStringLiteral("Importing MUO file. Please wait.")));
    }

    void exportOfAnEmptyPatchTellsTheUserAndCloses()
    {
        TestPatch patch;
        frmStart window(patch.store);
        frmExport dialog(window);
        dialog.show();
        QCOMPARE(dialog.cboMULType->currentText(), QStringLiteral("Verdata (Verdata.mul)"));
        QCOMPARE(dialog.cboMULType->currentData().toInt(), 301);
        dialog.cmdExport_Click();
        QCOMPARE(patch.ui.messages, QStringList{QStringLiteral("There are no blocks in the patch to save.")});
        QCOMPARE(patch.ui.waits.last(), QStringLiteral("Exporting to verdata. Please wait."));
        QVERIFY(!dialog.isVisible());
    }

    void exportNeitherRepeatsNorClosesWhileRunning()
    {
        TestPatch patch;
        frmStart window(patch.store);
        frmExport dialog(window);
        dialog.show();
        ReactingInterface ui;
        InstallUserInterface(&ui);
        bool openWhileRunning = false;
        ui.react = [&] {
            dialog.cmdExport_Click();
            dialog.reject();
            dialog.close();
            openWhileRunning = dialog.isVisible() && !dialog.cmdExport->isEnabled();
        };
        dialog.cmdExport_Click();
        InstallUserInterface(&patch.ui);
        QVERIFY(openWhileRunning);
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(!dialog.isVisible());
    }

    // "One entry per block" is off at first, installs the compact layout
    // when on, and the dialog remembers the last choice, also a cancelled one.
    void exportOneEntryPerBlockIsRemembered()
    {
        TestPatch patch;
        QSettings(AppTitle(), QString()).remove(QStringLiteral("frmExport/OneEntryPerBlock"));
        frmStart window(patch.store);
        QByteArray old;
        for (qint32 field : {2, 4, 1, 0, -1, 0, 4, 1, 0, -1, 0})
            le::AppendI32(old, field);
        patch.WriteFile(QStringLiteral("verdata.mul"), old);
        patch.store.StoreBlock(FileId::Art, 1, 7, "new", 3);
        {
            frmExport dialog(window);
            dialog.show();
            QVERIFY(!dialog.chkCompact->isChecked());
            QCOMPARE(dialog.chkCompact->text(), QStringLiteral("One entry per block"));
            dialog.chkCompact->setChecked(true);
            dialog.cmdExport_Click();
            QVERIFY(!dialog.isVisible());
        }
        QByteArray compact;
        for (qint32 field : {1, 4, 1, 24, 3, 7})
            le::AppendI32(compact, field);
        QCOMPARE(patch.ReadFile(QStringLiteral("verdata.mul")), compact + "new");
        QCOMPARE(patch.ReadFile(QStringLiteral("verdata.bak")), old);
        {
            frmExport dialog(window);
            QVERIFY(dialog.chkCompact->isChecked());
            dialog.chkCompact->setChecked(false);
            dialog.show();
            dialog.cmdCancel->click();
        }
        frmExport dialog(window);
        QVERIFY(!dialog.chkCompact->isChecked());
        QVERIFY(patch.ui.messages.isEmpty());
    }

    void cancelWritesNothing()
    {
        TestPatch patch;
        frmStart window(patch.store);
        patch.store.StoreBlock(FileId::Art, 1, 0, "x", 1);
        const QStringList before = QDir(patch.Folder()).entryList(QDir::Files);
        frmExport dialog(window);
        dialog.show();
        dialog.cmdCancel->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(QDir(patch.Folder()).entryList(QDir::Files), before);
    }

    void dialogFiltersInTheDialogsForm_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("dialogFilter");
        QTest::newRow("one entry") << "MUO Patchfile (*.muo) |*.muo"
                                   << "MUO Patchfile (*.muo)";
        QTest::newRow("two entries") << "MUL index (*.idx)|*.idx|MUL index (*.mul)|*.mul"
                                     << "MUL index (*.idx);;MUL index (*.mul)";
        QTest::newRow("pattern not named") << "Patches|*.muo"
                                           << "Patches (*.muo)";
    }

    void dialogFiltersInTheDialogsForm()
    {
        QFETCH(QString, filter);
        QFETCH(QString, dialogFilter);
        QCOMPARE(QtUserInterface::DialogFilter(filter), dialogFilter);
    }
};

QTEST_MAIN(ImportExportTest)
#include "test_ui_import.moc"
