/*
 * Checks what a screen reader would find in the main window, its dialogs and the hex view, by
 * asking Qt's accessibility interfaces directly. One test walks the accessible tree of each window
 * and fails on a focusable control without a name or a focusable widget the walk did not meet. The
 * others compare chosen names, label relations and the progress value with fixed texts. Each test
 * builds its own TestPatch and a frmStart over its store, and the dialogs are made from that
 * window.
 */
#include "TestSupport.h"
#include "core/Patch.h"
#include "ui/frmExport.h"
#include "ui/frmHexView.h"
#include "ui/frmImport.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"
#include "ui/uScrollPicture.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace
{

QString Name(QObject* object)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(object);
    // A missing interface gives a text of its own, so a failed comparison tells it apart from a
    // control whose name is empty.
    return control ? control->text(QAccessible::Name) : QStringLiteral("(not accessible)");
}

// What labels the control for a screen reader: a drop-down list is named by
// its entry and labelled through this relation.
QString LabelOf(QObject* object)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(object);
    const auto labels = control->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

QString Described(const QAccessibleInterface* control)
{
    // An accessible element need not stand for a QObject, so object() can be null; the role number
    // is then the only clue in the failure text.
    const QObject* object = control->object();
    return (object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') +
                         object->objectName()
                   : QStringLiteral("(no object)")) +
           QStringLiteral(" role ") + QString::number(control->role());
}

// The tree as a screen reader walks it: each control that can take the
// keyboard and has no name, and every object met. The cells of the lists,
// tables and the tree carry their texts; their views are checked.
void Walk(QAccessibleInterface* control, QStringList& unnamed, QSet<const QObject*>& met)
{
    if (!control) return;
    // Recorded before the name is checked, so an unnamed control still counts as reached and is
    // reported once, for its name.
    if (control->object()) met << control->object();
    if (control->state().focusable && control->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << Described(control);
    const QAccessible::Role role = control->role();
    // The view itself has been recorded and checked by now; only its children are skipped.
    if (role == QAccessible::Table || role == QAccessible::Tree || role == QAccessible::List) return;
    for (int child = 0; child < control->childCount(); ++child)
        Walk(control->child(child), unnamed, met);
}

// Walks the window's tree: none of its controls is unnamed, and every
// widget that takes the keyboard is in the tree.
void CheckWindow(QWidget* window)
{
    QStringList unnamed;
    QSet<const QObject*> met;
    Walk(QAccessible::queryAccessibleInterface(window), unnamed, met);
    // A failed check returns from this function only: the test counts as failed, but its caller
    // goes on to the next window.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    QStringList unreached;
    // findChildren also returns widgets inside child dialogs; comparing window() keeps those out,
    // as they belong to another top-level window.
    for (const QWidget* control : window->findChildren<QWidget*>())
        if (control->window() == window && control->focusPolicy() != Qt::NoFocus && !met.contains(control))
            unreached << control->objectName();
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QStringLiteral(", "))));
}

} // namespace

class AccessTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase() { IsolateSettings(m_settings); }

    void everyControlOfTheWindowsIsNamed()
    {
        TestPatch patch;
        frmStart window(patch.store);
        // The block is stored and counted before the menu is updated, because the entry compared
        // below has to read "Art (1)", the 1 being this block.
        patch.store.StoreBlock(FileId::Art, 5, 0, "abc", 3);
        patch.store.Recount(FileId::Art, FileId::Art);
        mMenu::Pages_Update(window);
        // Every page and the preview, made as a user visiting them makes them.
        for (int fileId = 0; fileId < kFileIdCount; ++fileId)
            if (!FileTypes[fileId].Name.isEmpty()) window.PageOf(fileId);
        QTreeWidgetItem* root = window.twMenu->topLevelItem(0);
        window.twMenu->setCurrentItem(root->child(2));
        QCOMPARE(window.twMenu->currentItem()->text(0), QStringLiteral("Art (1)"));
        window.twMenu->setCurrentItem(root);
        // Without this check the walk could pass with the preview simply absent from the tree.
        QVERIFY(window.pagePreview);
        CheckWindow(&window);
        frmImport import(window);
        import.cboMULType->setCurrentIndex(import.cboMULType->findText(QStringLiteral("Art (4)")));
        CheckWindow(&import);
        frmExport exportDialog(window);
        CheckWindow(&exportDialog);
        frmHexView hexView(&window);
        hexView.LoadData("abc", QStringLiteral("Art block 5"));
        CheckWindow(&hexView);
    }

    void controlsCarryTheirLabels()
    {
        TestPatch patch;
        frmStart window(patch.store);
        frmImport import(window);
        const QList<std::pair<QObject*, QString>> expected{
            {import.txtMUL, "MUL:"},
            {import.cmdMUL, "Browse for the MUL file"},
            {import.txtIDX, "IDX:"},
            {import.cmdIDX, "Browse for the IDX file"},
            {import.txtFileIDFrom, "Limit to fileID:"},
            {import.txtFileIDTo, "Limit to fileID: to"},
            {import.txtBlockFrom, "Limit to block:"},
            {import.txtBlockTo, "Limit to block: to"},
            {import.cmdImport, "Import"},
            {window.ListOf(FileId::Art), "Art blocks"},
            {window.ListOf(FileId::Radarcol), "Radarcol blocks"},
            {window.pageMap, "Map blocks"},
            {window.pageStatics, "Statics blocks"},
            {window.twMenu, "Kinds of blocks"},
        };
        // The second box of each range has no caption of its own to tell it from the first, so its
        // name is expected to repeat the caption and add "to".
        for (const auto& [control, name] : expected)
            QCOMPARE(Name(control), name);
        QCOMPARE(LabelOf(import.txtMUL), QStringLiteral("MUL:"));
        QCOMPARE(LabelOf(import.cboMULType), QStringLiteral("Filetype:"));
        // The button shows only dots, so its accessible name has to differ from its text; it is
        // expected to match the tool tip.
        QCOMPARE(import.cmdMUL->text(), QStringLiteral("..."));
        QCOMPARE(import.cmdMUL->toolTip(), QStringLiteral("Browse for the MUL file"));
        frmExport exportDialog(window);
        QCOMPARE(LabelOf(exportDialog.cboMULType), QStringLiteral("Filetype:"));
    }

    // The wait text and the progress are there for a screen reader to read.
    void statusTextAndProgressAreExposed()
    {
        TestPatch patch;
        frmStart window(patch.store);
        window.Wait_Start(QStringLiteral("Listing Art. Please wait."));
        window.pgProgress->setValue(40);
        QCOMPARE(Name(window.sbStart), QStringLiteral("Listing Art. Please wait."));
        QAccessibleInterface* progress = QAccessible::queryAccessibleInterface(window.pgProgress);
        // valueInterface() is null for a control that exposes no value, so this has to hold before
        // the next line uses it.
        QVERIFY(progress->valueInterface());
        QCOMPARE(progress->valueInterface()->currentValue().toInt(), 40);
        QCOMPARE(progress->text(QAccessible::Name), QStringLiteral("Progress"));
        window.Wait_Stop();
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(AccessTest)
#include "test_ui_access.moc"
