/*
 * Runs the export dialog: it takes a target type and a folder, then either installs the patch into
 * a verdata.mul or hands the folder to the apply into the game's files. For verdata, the folder is
 * confirmed first, the install runs between the start and stop of the wait display, and a success
 * is remembered and reported before the dialog closes. While m_exporting is set, done and
 * closeEvent refuse to close the dialog. Closing it any other way goes through done, which saves
 * the placement and the append choice.
 */
#include "ui/frmExport.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/mVerdata.h"
#include "gamefiles/mVerify.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "support/UserInterface.h"
#include "ui/cWindow.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

namespace
{

// Beside the window's placement, in its own section of the settings.
QString AppendKey()
{
    // The part before the slash must equal the dialog's objectName, since cWindow uses that name
    // as the section for the placement.
    return QStringLiteral("frmExport/AppendToOldEntries");
}

QString FolderKey()
{
    return QStringLiteral("frmExport/Folder");
}

} // namespace

frmExport::frmExport(frmStart& window) : QDialog(&window), m_window(window)
{
    // Has to come before wLoad at the end of the constructor, which looks up the stored placement
    // under this name.
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Export"));
    CreateControls();
    // The number stored with each entry identifies the target, so the texts and their order can
    // change without touching it.
    cboMULType->addItem(QStringLiteral("Verdata (Verdata.mul)"), kVerdataTarget);
    cboMULType->addItem(QStringLiteral("Into the game's files"), kGameFilesTarget);
    cboMULType->setCurrentIndex(0);
    const QSettings settings(AppTitle(), QString());
    chkAppend->setChecked(settings.value(AppendKey(), false).toBool());
    txtFolder->setText(QDir::toNativeSeparators(LastFolder()));
    // Connected after the fields are filled, so that setting the first entry and the stored folder
    // does not call the slots.
    connect(cmdExport, &QPushButton::clicked, this, &frmExport::cmdExport_Click);
    connect(cboMULType, &QComboBox::currentIndexChanged, this, &frmExport::cboMULType_Click);
    connect(txtFolder, &QLineEdit::textChanged, this, &frmExport::txtFolder_Change);
    connect(cmdFolder, &QPushButton::clicked, this, &frmExport::cmdFolder_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmExport::cmdCancel_Click);
    // Restores the position and window state but not the size, which the layout decides.
    Window().wLoad(this, false);
}

void frmExport::CreateControls()
{
    Label15 = new QLabel(QStringLiteral("Select filetype:"), this);
    Label15->setObjectName(QStringLiteral("Label15"));
    QFont heading = Label15->font();
    heading.setBold(true);
    Label15->setFont(heading);
    Label5 = new QLabel(QStringLiteral("Filetype:"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    cboMULType = new QComboBox(this);
    cboMULType->setObjectName(QStringLiteral("cboMULType"));
    Label5->setBuddy(cboMULType);
    cboMULType->view()->setAccessibleName(Label5->text()); // the list it opens
    cboMULType->setMinimumWidth(200);
    lblFolder = new QLabel(QStringLiteral("F&older:"), this);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    txtFolder = new QLineEdit(this);
    txtFolder->setObjectName(QStringLiteral("txtFolder"));
    // A game folder's whole path mostly fits.
    txtFolder->setMinimumWidth(txtFolder->fontMetrics().averageCharWidth() * 40);
    lblFolder->setBuddy(txtFolder);
    cmdFolder = new QPushButton(QStringLiteral("..."), this);
    cmdFolder->setObjectName(QStringLiteral("cmdFolder"));
    cmdFolder->setMaximumWidth(32); // as the import dialog's browse buttons
    cmdFolder->setAccessibleName(QStringLiteral("Choose the folder"));
    chkAppend = new QCheckBox(QStringLiteral("&Append to the old entries"), this);
    chkAppend->setObjectName(QStringLiteral("chkAppend"));
    chkAppend->setToolTip(QStringLiteral("Keeps the old entries as they were and puts the patch's blocks behind "
                                         "them, instead of one entry per block"));
    lblChanges = new QLabel(this);
    lblChanges->setObjectName(QStringLiteral("lblChanges"));
    lblChanges->setAccessibleName(QStringLiteral("Files that will change"));
    lblChanges->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Hidden at first because the verdata target, the one selected when the dialog opens, has no
    // list of changes to show.
    lblChanges->hide();
    cmdExport = new QPushButton(QStringLiteral("Export"), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdExport->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    auto* target = new QGridLayout;
    target->addWidget(Label15, 0, 0, 1, 2);
    target->addWidget(Label5, 1, 0);
    target->addWidget(cboMULType, 1, 1);
    auto* folder = new QHBoxLayout;
    folder->addWidget(txtFolder, 1);
    folder->addWidget(cmdFolder);
    target->addWidget(lblFolder, 2, 0);
    target->addLayout(folder, 2, 1);
    target->addWidget(chkAppend, 3, 1);
    target->addWidget(lblChanges, 4, 1);
    // The empty row below the last control takes the spare height, which keeps the rows above
    // together at the top.
    target->setRowStretch(5, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(10, 10, 10, 4);
    body->setSpacing(16);
    body->addLayout(target, 1);
    body->addLayout(buttons);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addLayout(body, 1);
    window->addWidget(StatusBar1);
}

// The installation's own messages, all of them about a failure, appear
// while the wait display runs; a success is told once it has ended. The
// dialog closes afterwards whatever the outcome.
void frmExport::cmdExport_Click()
{
    if (m_exporting) return;
    const QString folder = QDir::fromNativeSeparators(txtFolder->text().trimmed());
    // The game files have their own path; the append option and the question about a missing
    // verdata.mul concern only the install below.
    if (IntoGameFiles()) {
        ApplyToGameFiles(folder);
        return;
    }
    bool create = false;
    // Asked before anything is locked: on a refusal the dialog stays open with its reason in the
    // status bar, and the user can name another folder.
    if (!ConfirmTarget(folder, create)) return;
    // Set before the long work starts, so that a second click, Escape or the close box arriving
    // while it runs finds the dialog locked.
    m_exporting = true;
    cmdExport->setEnabled(false);
    cmdCancel->setEnabled(false);
    mVerdata::InstallOptions options;
    options.layout =
        chkAppend->isChecked() ? mVerdata::InstallLayout::Appended : mVerdata::InstallLayout::OneEntryPerBlock;
    options.create = create;
    mVerdata::InstallReport report;
    mWait::Wait_Start(QStringLiteral("Exporting to verdata. Please wait."));
    const Status installed = mVerdata::ExportVerdata(m_window.CurrentPatch(), folder, options, &report);
    mWait::Wait_Stop();
    if (installed) {
        // Only a folder that took an install is remembered; after a failure the previous one is
        // offered again.
        RememberFolder(folder);
        ShowMessage(InstalledMessage(report, InstalledFileFindings(report.file)));
    }
    // Must be cleared before accept, which ends in done: with the flag still set, done would
    // return at once and the dialog would stay open.
    m_exporting = false;
    accept();
}

// Returns false when the install must not go on, having put the reason in the status bar. It sets
// create only after a Yes and otherwise leaves it alone, so the caller has to start it as false.
bool frmExport::ConfirmTarget(const QString& folder, bool& create)
{
    if (folder.isEmpty()) {
        StatusBar1->showMessage(QStringLiteral("Name the folder to install into."));
        return false;
    }
    // Where there is nothing to install or no such folder, the install
    // itself says so.
    const QFileInfo verdata(QDir(folder).filePath(QStringLiteral("verdata.mul")));
    // Goes on without a question in four cases: no blocks to install, no such folder, a
    // verdata.mul already there, or a link of that name. The link needs its own test because
    // exists() follows it and is false when its target has gone.
    if (m_window.CurrentPatch().PresentBlocks(0, mVerdata::kLastInstalledFileID) == 0 ||
        !QFileInfo(folder).isDir() || verdata.exists() || verdata.isSymLink())
        return true;
    const QString question =
        QStringLiteral("There is no verdata.mul in %1.\r\nMake one that holds the patch alone?")
            .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()));
    using Answer = UserInterface::Answer;
    // No is the default answer, so a new file is made only on an explicit Yes.
    if (UI().Ask(question, {Answer::Yes, Answer::No}, Answer::No) != Answer::Yes) {
        StatusBar1->showMessage(QStringLiteral("Nothing installed: %1 has no verdata.mul.")
                                    .arg(QDir::toNativeSeparators(QDir(folder).absolutePath())));
        return false;
    }
    create = true;
    return true;
}

void frmExport::cmdFolder_Click()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Install into"), txtFolder->text());
    // A cancelled dialog gives an empty name and leaves the typed folder as it was. Otherwise the
    // new text also reaches txtFolder_Change through the signal.
    if (!chosen.isEmpty()) txtFolder->setText(QDir::toNativeSeparators(chosen));
}

QString frmExport::LastFolder()
{
    // A folder that has gone since (a removed drive) is not offered.
    const QString folder = QSettings(AppTitle(), QString()).value(FolderKey()).toString();
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? DefaultFolder() : folder;
}

void frmExport::RememberFolder(const QString& folder)
{
    // Stored as an absolute path: a relative one typed by the user would mean another folder when
    // the program next runs from elsewhere.
    QSettings(AppTitle(), QString()).setValue(FolderKey(), QDir(folder).absolutePath());
}

QString frmExport::DefaultFolder()
{
    // Without a known game folder the program's own folder is offered, so the field does not start
    // empty.
    return UO().UO2DPath.isEmpty() ? FileIO().exepath : UO().UO2DPath;
}

QStringList frmExport::InstalledFileFindings(const QString& verdata)
{
    // The file checked may lie in any folder, but the second argument is the game's folder from
    // the settings service, not the one installed into.
    return mVerify::Verify(verdata, UO().UO2DPath).lines;
}

QString frmExport::InstalledMessage(const mVerdata::InstallReport& report, const QStringList& findings)
{
    // Brings the summary's line ends to the same form as the lines added below, so the message
    // does not mix two kinds.
    QString text = mVerdata::InstallSummary(report).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!findings.isEmpty())
        text += QStringLiteral("\r\n\r\nThe check of the new file found:\r\n") +
                findings.join(QStringLiteral("\r\n"));
    return text;
}

void frmExport::cmdCancel_Click()
{
    // Leads to done like accept does, so a cancelled dialog also saves its placement and the
    // append choice. The folder typed is not kept.
    reject();
}

// Escape and the close box end up here; not while installing.
void frmExport::done(int result)
{
    if (m_exporting) return;
    // Saved before QDialog::done hides the dialog, while its state and position are still those
    // the user sees.
    Window().wSave(this);
    QSettings(AppTitle(), QString()).setValue(AppendKey(), chkAppend->isChecked());
    QDialog::done(result);
}

void frmExport::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open during an install. At other times QDialog's own
    // handler rejects the dialog, which brings it to done and its saving.
    if (m_exporting) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
