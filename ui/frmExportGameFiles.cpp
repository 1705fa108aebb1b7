// The Export dialog's way into the game's own files: the files that will
// change, listed before anything is written, and the apply itself.
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/mApply.h"
#include "support/Counts.h"
#include "support/UserInterface.h"
#include "ui/frmExport.h"
#include "ui/frmStart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace
{

QString Shown(const QString& folder)
{
    return QDir::toNativeSeparators(QDir(folder).absolutePath());
}

} // namespace

bool frmExport::IntoGameFiles() const
{
    return cboMULType->currentData().toInt() == kGameFilesTarget;
}

// The verdata install's choice of layout means nothing for the game's files.
void frmExport::cboMULType_Click()
{
    chkAppend->setVisible(!IntoGameFiles());
    lblChanges->setVisible(IntoGameFiles());
    txtFolder_Change();
}

void frmExport::txtFolder_Change()
{
    if (!IntoGameFiles()) return;
    lblChanges->setText(ChangesText(QDir::fromNativeSeparators(txtFolder->text().trimmed())));
    // Every file listed shows, however small the dialog was left.
    layout()->activate();
    resize(size().expandedTo(sizeHint()));
}

QString frmExport::ChangesText(const QString& folder) const
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return QStringLiteral("No such folder.");
    std::vector<mApply::PlannedFile> planned;
    const Status plan = mApply::Plan(m_window.CurrentPatch(), folder, planned);
    if (!plan) return QStringLiteral("Nothing can be applied here: %1").arg(plan.reason);
    QStringList lines{QStringLiteral("Files that will change:")};
    for (const mApply::PlannedFile& file : planned)
        lines << QStringLiteral("%1: %2").arg(file.files.join(QStringLiteral(", ")), BlockCount(file.blocks));
    return lines.join(QLatin1Char('\n'));
}

QString frmExport::AppliedMessage(const mApply::Outcome& outcome, const QString& folder)
{
    QString text =
        QStringLiteral("%1 applied to the game's files in %2.\r\nChanged: %3.\r\nFile > Restore Game "
                       "Files puts them back as they were (mendkit-cli restore --game %2).")
            .arg(BlockCount(outcome.blocks), Shown(folder), outcome.files.join(QStringLiteral(", ")));
    if (!outcome.notes.isEmpty()) text += QStringLiteral("\r\n") + outcome.notes.join(QStringLiteral("\r\n"));
    if (!outcome.findings.isEmpty())
        text += QStringLiteral("\r\n\r\nThe check of the files written found:\r\n") +
                outcome.findings.join(QStringLiteral("\r\n"));
    return text;
}

// As the install: the dialog stays, inert, while the files are written, and
// closes afterwards; a refusal leaves it open with the reason in its status
// bar, and told.
void frmExport::ApplyToGameFiles(const QString& folder)
{
    if (folder.isEmpty()) {
        StatusBar1->showMessage(QStringLiteral("Name the game's folder to apply the patch to."));
        return;
    }
    m_exporting = true;
    cmdExport->setEnabled(false);
    cmdCancel->setEnabled(false);
    mWait::Wait_Start(QStringLiteral("Applying the patch to the game's files. Please wait."));
    const mApply::Outcome outcome = mApply::Apply(m_window.CurrentPatch(), folder);
    mWait::Wait_Stop();
    m_exporting = false;
    cmdExport->setEnabled(true);
    cmdCancel->setEnabled(true);
    if (!outcome.status) {
        const QString refusal =
            QStringLiteral("Nothing was applied to %1: %2").arg(Shown(folder), outcome.status.reason);
        StatusBar1->showMessage(refusal);
        ShowFailure(refusal);
        return;
    }
    RememberFolder(folder);
    ShowMessage(AppliedMessage(outcome, folder));
    accept();
}
