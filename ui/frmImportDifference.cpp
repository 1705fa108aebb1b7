/*
 * Turns two typed or browsed paths into two sides, compares them, and stores what differs in the
 * main window's patch. The constructor builds the controls and then wires them. Browse only fills
 * a path field, so a typed path and a browsed one take the same way in. cmdImport_Click does the
 * rest in a fixed order: resolve both sides, hide, compare inside one recorded change, refresh the
 * pages, then report and close.
 */
#include "ui/frmImportDifference.h"
#include "core/Patch.h"
#include "core/PatchSnapshot.h"
#include "core/Progress.h"
#include "gamefiles/mDiff.h"
#include "support/Counts.h"
#include "support/Services.h"
#include "support/UserInterface.h"
#include "ui/RecentPlaces.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace
{

// Both sides pass these same two strings to RecentPlaces, one for files and one for folders;
// neither side has its own.
const QString kFileDialog = QStringLiteral("Side of the difference");
const QString kFolderDialog = QStringLiteral("Folder of the difference");

// Two buttons read "File..." and two "Folder...", so the purpose, given as both tooltip and
// accessible name, is what tells the sides apart.
QPushButton* Button(const QString& name, const QString& caption, const QString& purpose, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(purpose);
    button->setToolTip(purpose);
    return button;
}

// Builds the status bar text. Two added blocks and one removed give "2 added, 0 changed, 1 removed
// (as blocks without data)".
QString Counts(const mDiff::Outcome& outcome)
{
    const std::vector<mDiff::Difference>& differences = outcome.differences;
    // The change's enum value is the index here, so its values must stay within 0 to 2 and in the
    // order the text names them.
    qint64 counts[3] = {};
    for (const mDiff::Difference& difference : differences)
        ++counts[int(difference.change)];
    QString text = QStringLiteral("%1 added, %2 changed, %3 removed (as blocks without data)")
                       .arg(counts[0])
                       .arg(counts[1])
                       .arg(counts[2]);
    // These kinds have no share in the three counts, so each adds a clause of its own.
    for (const mDiff::UnreadableKind& kind : outcome.unreadable)
        text += QStringLiteral("; the %1 files differ but cannot be compared block by block")
                    .arg(FileTypes[size_t(kind.fileId)].Name);
    return text;
}

} // namespace

// CreateControls has to come before the connections, which use the button pointers it sets. The
// window is the dialog's Qt parent and also the source of the patch.
frmImportDifference::frmImportDifference(frmStart& window) : QDialog(&window), m_window(window)
{
    setObjectName(QStringLiteral("frmImportDifference"));
    setWindowTitle(QStringLiteral("Import Difference"));
    CreateControls();
    connect(cmdFirstFile, &QPushButton::clicked, this, [this] { Browse(txtFirst, false); });
    connect(cmdFirstFolder, &QPushButton::clicked, this, [this] { Browse(txtFirst, true); });
    connect(cmdSecondFile, &QPushButton::clicked, this, [this] { Browse(txtSecond, false); });
    connect(cmdSecondFolder, &QPushButton::clicked, this, [this] { Browse(txtSecond, true); });
    connect(cmdImport, &QPushButton::clicked, this, &frmImportDifference::cmdImport_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmImportDifference::CreateControls()
{
    lblFirst = new QLabel(QStringLiteral("&From (as it was):"), this);
    lblFirst->setObjectName(QStringLiteral("lblFirst"));
    txtFirst = new QLineEdit(this);
    txtFirst->setObjectName(QStringLiteral("txtFirst"));
    lblSecond = new QLabel(QStringLiteral("&To (as it is to be):"), this);
    lblSecond->setObjectName(QStringLiteral("lblSecond"));
    txtSecond = new QLineEdit(this);
    txtSecond->setObjectName(QStringLiteral("txtSecond"));
    // With a buddy set, the label's underlined letter moves the focus to its field.
    lblFirst->setBuddy(txtFirst);
    lblSecond->setBuddy(txtSecond);
    cmdFirstFile = Button(QStringLiteral("cmdFirstFile"), QStringLiteral("File..."),
                          QStringLiteral("Browse for the first side's file"), this);
    cmdFirstFolder = Button(QStringLiteral("cmdFirstFolder"), QStringLiteral("Folder..."),
                            QStringLiteral("Browse for the first side's folder"), this);
    cmdSecondFile = Button(QStringLiteral("cmdSecondFile"), QStringLiteral("File..."),
                           QStringLiteral("Browse for the second side's file"), this);
    cmdSecondFolder = Button(QStringLiteral("cmdSecondFolder"), QStringLiteral("Folder..."),
                             QStringLiteral("Browse for the second side's folder"), this);
    chkVerdata = new QCheckBox(QStringLiteral("Lay each folder's &verdata.mul over its files"), this);
    chkVerdata->setObjectName(QStringLiteral("chkVerdata"));
    cmdImport = Button(QStringLiteral("cmdImport"), QStringLiteral("&Import"),
                       QStringLiteral("Import the difference"), this);
    // Enter in either path field presses this button.
    cmdImport->setDefault(true);
    cmdCancel = Button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    for (QLineEdit* side : {txtFirst, txtSecond})
        side->setMinimumWidth(320);

    auto* grid = new QGridLayout;
    grid->addWidget(lblFirst, 0, 0);
    grid->addWidget(txtFirst, 0, 1);
    grid->addWidget(cmdFirstFile, 0, 2);
    grid->addWidget(cmdFirstFolder, 0, 3);
    grid->addWidget(lblSecond, 1, 0);
    grid->addWidget(txtSecond, 1, 1);
    grid->addWidget(cmdSecondFile, 1, 2);
    grid->addWidget(cmdSecondFolder, 1, 3);
    grid->addWidget(chkVerdata, 2, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    // Constructed on the dialog, this layout becomes the dialog's own and takes over the two
    // parentless layouts added to it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Tab goes through each side's field and its buttons before the next.
    const QList<QWidget*> order{txtFirst,  cmdFirstFile,    cmdFirstFolder, txtSecond, cmdSecondFile,
                                cmdSecondFolder, chkVerdata, cmdImport,      cmdCancel};
    // Links neighbouring pairs. With nine widgets i runs from 0 to 7, and the last pair is Import
    // and Cancel.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void frmImportDifference::Browse(QLineEdit* side, bool folder)
{
    const QString chosen =
        folder ? RecentPlaces::OpenFolder(kFolderDialog)
               : RecentPlaces::OpenFile(kFileDialog, QStringLiteral("Patch or game file (*.muo *.uop *.mul *.idx) "
                                                                    "|*.muo *.uop *.mul *.idx|All files (*) |*"));
    // An empty answer leaves the field's text as it was. The separators shown here are turned back
    // when the import reads the field.
    if (!chosen.isEmpty()) side->setText(QDir::toNativeSeparators(chosen));
}

// A side that cannot be compared keeps the dialog open with the reason; a
// comparison that fails on the way imports nothing.
void frmImportDifference::cmdImport_Click()
{
    mDiff::Side first, second;
    // The pairs hold pointers, so SideOf fills first and second themselves. The first side is
    // checked before the second, and only the earliest failure is shown.
    for (const auto& [field, side] : {std::pair{txtFirst, &first}, std::pair{txtSecond, &second}}) {
        const Status found = mDiff::SideOf(QDir::fromNativeSeparators(field->text().trimmed()), *side);
        if (found) continue;
        ShowFailure(QStringLiteral("The difference cannot be compared: %1.").arg(found.reason));
        // The return comes before hide and before any use of the patch, so the user can correct
        // the marked field and try again.
        field->setFocus();
        return;
    }
    mDiff::Options options;
    options.verdata = chkVerdata->isChecked();
    hide();
    Patch& patch = m_window.CurrentPatch();
    // Taken before the comparison so that a failure can tell how far the patch grew: 120 blocks
    // before and 150 after make cameIn 30.
    const qint64 storedBefore = patch.StoredBlocks();
    mDiff::Outcome outcome;
    mWait::Wait_Start(QStringLiteral("Comparing. Please wait."));
    Status compared;
    // Which kinds differ is known only once the comparison has run, so the change is recorded for
    // all kinds. The lambda writes compared and outcome by reference, and both are read after this
    // call.
    m_window.RecordChange(QStringLiteral("Import Difference"), PatchSnapshot::kAllKinds, [&] {
        compared = mDiff::Compare(first, second, options, outcome, &patch);
        // Runs whether or not Compare succeeded, since a failed one may already have stored
        // blocks.
        patch.Recount();
    });
    // The wait display ends and the pages are refreshed before either result is reported, so the
    // window already shows the patch as it now stands.
    mWait::Wait_Stop();
    mMenu::Pages_Update(m_window);
    if (!compared) {
        const qint64 cameIn = patch.StoredBlocks() - storedBefore;
        ShowFailure(QStringLiteral("The difference was not imported completely: %1.\r\n%2")
                        .arg(compared.reason,
                             cameIn == 0 ? QStringLiteral("Nothing was imported.")
                                         : QStringLiteral("The patch keeps the %1 imported before the failure.")
                                               .arg(BlockCount(cameIn))));
        reject();
        return;
    }
    m_window.sbStart->showMessage(QStringLiteral("Imported the difference: %1").arg(Counts(outcome)));
    accept();
}
