#include "ui/frmExport.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "gamefiles/mVerdata.h"
#include "gamefiles/mVerify.h"
#include "support/AppTitle.h"
#include "support/Counts.h"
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
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

namespace
{

// Beside the window's placement, in its own section of the settings.
QString CompactKey()
{
    return QStringLiteral("frmExport/OneEntryPerBlock");
}

} // namespace

frmExport::frmExport(frmStart& window) : QDialog(&window), m_window(window)
{
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Export"));
    CreateControls();
    cboMULType->addItem(QStringLiteral("Verdata (Verdata.mul)"), kVerdataTarget);
    cboMULType->setCurrentIndex(0);
    chkCompact->setChecked(QSettings(AppTitle(), QString()).value(CompactKey(), false).toBool());
    connect(cmdExport, &QPushButton::clicked, this, &frmExport::cmdExport_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmExport::cmdCancel_Click);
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
    chkCompact = new QCheckBox(QStringLiteral("One entry per block"), this);
    chkCompact->setObjectName(QStringLiteral("chkCompact"));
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
    target->addWidget(chkCompact, 2, 1);
    target->setRowStretch(3, 1);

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
    m_exporting = true;
    cmdExport->setEnabled(false);
    cmdCancel->setEnabled(false);
    const qint64 blocks = m_window.CurrentPatch().PresentBlocks(0, mVerdata::kLastInstalledFileID);
    mWait::Wait_Start(QStringLiteral("Exporting to verdata. Please wait."));
    const Status installed = mVerdata::ExportVerdata(
        m_window.CurrentPatch(), chkCompact->isChecked() ? mVerdata::InstallLayout::OneEntryPerBlock
                                                         : mVerdata::InstallLayout::Appended);
    mWait::Wait_Stop();
    if (installed) ShowMessage(InstalledMessage(blocks, FileIO().exepath, InstalledFileFindings()));
    m_exporting = false;
    accept();
}

QStringList frmExport::InstalledFileFindings()
{
    return mVerify::Verify(FileIO().exepath + QStringLiteral("verdata.mul"), UO().UO2DPath).lines;
}

QString frmExport::InstalledMessage(qint64 blocks, const QString& folder, const QStringList& findings)
{
    const QDir place(folder);
    QString text = QStringLiteral("%1 installed into %2.\r\nThe previous verdata.mul is kept as %3.")
                       .arg(BlockCount(blocks),
                            QDir::toNativeSeparators(place.filePath(QStringLiteral("verdata.mul"))),
                            QDir::toNativeSeparators(place.filePath(QStringLiteral("verdata.bak"))));
    if (!findings.isEmpty())
        text += QStringLiteral("\r\n\r\nThe check of the new file found:\r\n") +
                findings.join(QStringLiteral("\r\n"));
    return text;
}

void frmExport::cmdCancel_Click()
{
    reject();
}

// Escape and the close box end up here; not while installing.
void frmExport::done(int result)
{
    if (m_exporting) return;
    Window().wSave(this);
    QSettings(AppTitle(), QString()).setValue(CompactKey(), chkCompact->isChecked());
    QDialog::done(result);
}

void frmExport::closeEvent(QCloseEvent* event)
{
    if (m_exporting) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
