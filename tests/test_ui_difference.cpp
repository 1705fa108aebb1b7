// File > Import Difference: the patch that turns one side into the other,
// imported into the window's patch.
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "ui/frmImportDifference.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QUndoStack>
#include <QtTest>

// Each test builds its own TestPatch and window, so no blocks, queued answers or recorded messages
// pass from one test to the next.
class ImportDifferenceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }

    void importsWhatTurnsTheFirstSideIntoTheSecond()
    {
        // Declared before the window, which works on its store, so that the store is destroyed
        // after it.
        TestPatch test;
        frmStart window(test.store);
        // The two sides share block 1 and differ in the rest: 2 has other bytes, 5 is in the first
        // side alone, 4 in the second alone. The difference is therefore 2, 4 and 5, and block 1
        // must stay out.
        test.WriteFile("a.muo", MuoBytes({{4, 1, "same"}, {4, 2, "old"}, {4, 5, "gone"}}));
        test.WriteFile("b.muo", MuoBytes({{4, 1, "same"}, {4, 2, "new!"}, {4, 4, "added"}}));
        frmImportDifference dialog(window);
        // Queued before the clicks, which take them in this order: the first path goes to the
        // first side. Swapped, block 4 would be the removed one and 5 the added one.
        test.ui.fileAnswers = QStringList{test.Path("a.muo"), test.Path("b.muo")};
        dialog.cmdFirstFile->click();
        dialog.cmdSecondFile->click();
        QCOMPARE(dialog.txtFirst->text(), QDir::toNativeSeparators(test.Path("a.muo")));
        dialog.cmdImport_Click();

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(PresentBlocks(test.store, FileId::Art), (QList<qint32>{2, 4, 5}));
        QByteArray bytes;
        QVERIFY(test.store.ReadBlock(FileId::Art, 2, bytes));
        QCOMPARE(bytes, QByteArray("new!"));
        // A removal is carried as an entry without data, so block 5 counts as present above
        // although there is nothing to read from it.
        QVERIFY(!test.store.Entry(FileId::Art, 5).HasData());
        QCOMPARE(window.sbStart->currentMessage(),
                 QString("Imported the difference: 1 added, 1 changed, 1 removed (as blocks without data)"));
        QVERIFY(window.isWindowModified());
        QVERIFY(test.ui.messages.isEmpty());

        QCOMPARE(window.undoStack->undoText(), QString("Import Difference"));
        // The whole import is one step: a single undo takes all three blocks out again.
        window.undoStack->undo();
        QCOMPARE(test.store.PresentBlocks(), 0);
        window.undoStack->redo();
        QCOMPARE(PresentBlocks(test.store, FileId::Art), (QList<qint32>{2, 4, 5}));
    }

    void aSideThatCannotBeComparedKeepsTheDialogOpen()
    {
        TestPatch test;
        frmStart window(test.store);
        test.WriteFile("notes.txt", "notes");
        frmImportDifference dialog(window);
        // Shown because the test tells an open dialog from a closed one by isVisible().
        dialog.show();
        test.ui.fileAnswers = QStringList{test.Folder()};
        dialog.cmdFirstFolder->click();
        dialog.txtSecond->setText(test.Path("notes.txt"));
        dialog.cmdImport_Click();

        QVERIFY(dialog.isVisible());
        QCOMPARE(test.ui.messages.size(), 1);
        QVERIFY2(test.ui.messages[0].startsWith("The difference cannot be compared: ") &&
                     test.ui.messages[0].contains("notes.txt: neither a patch file"),
                 qPrintable(test.ui.messages[0]));
        QCOMPARE(test.ui.kinds, QList<UserInterface::MessageKind>{UserInterface::MessageKind::Failure});
        // The folder was an acceptable first side, yet one bad side keeps the whole import from
        // the store.
        QCOMPARE(test.store.PresentBlocks(), 0);
    }
};

QTEST_MAIN(ImportDifferenceTest)
#include "test_ui_difference.moc"
