// The lists' exports of blocks as what they are: items 10 and 11 of the
// popup ("PNG " or "WAV " + FileID) write the selected blocks into export/
// beside the .dat files, as pictures or as sounds.
#include "core/BlockCommands.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "pictures/mBlockExport.h"
#include "support/Counts.h"
#include "support/UserInterface.h"
#include "ui/BlockListModel.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QAction>
#include <QDir>
#include <QStatusBar>
#include <QTableView>

namespace mMenu
{

namespace
{

using mBlockExport::Format;

// A message names this many blocks that could not be drawn, then counts
// the rest.
constexpr size_t kSkippedNamed = 10;

QString SkippedMessage(int fileId, const mBlockExport::Outcome& outcome)
{
    QStringList lines{QStringLiteral("%1 of %2 blocks could not be exported:")
                          .arg(outcome.skipped.size())
                          .arg(outcome.skipped.size() + size_t(outcome.done))};
    for (size_t at = 0; at < outcome.skipped.size() && at < kSkippedNamed; ++at)
        lines << mBlockExport::SkippedLine(fileId, outcome.skipped[at]);
    if (outcome.skipped.size() > kSkippedNamed)
        lines << QStringLiteral("and %1 more").arg(outcome.skipped.size() - kSkippedNamed);
    return lines.join(QLatin1Char('\n'));
}

// What the status bar says once the export ended, as the .dat export does:
// "Exported 3 blocks as PNG files to .../export/; 1 skipped".
QString DoneText(const mBlockExport::Outcome& outcome, Format format)
{
    QString text = QStringLiteral("Exported %1 as %2 files to %3%4")
                       .arg(BlockCount(outcome.done), format == Format::Wav ? QStringLiteral("WAV") : QStringLiteral("PNG"),
                            QDir::toNativeSeparators(mBlocks::ExportFolder()), QDir::separator());
    if (!outcome.skipped.empty()) text += QStringLiteral("; %1 skipped").arg(outcome.skipped.size());
    return text;
}

void ExportFiles(frmStart& window, QTableView* list, quint8 FileID, Format format)
{
    const auto* model = qobject_cast<const BlockListModel*>(list ? list->model() : nullptr);
    if (!model) return;
    const mBlocks::BlockRanges ranges = model->BlockRangesOfRows(SelectedRowRuns(list));
    mWait::Wait_Start(QStringLiteral("Exporting ") + FileTypes[FileID].Name +
                      QStringLiteral(". Please wait."));
    const mBlockExport::Outcome outcome =
        mBlockExport::Export(window.CurrentPatch(), FileID, ranges, mBlocks::ExportFolder(), format);
    mWait::Wait_Stop();
    window.sbStart->showMessage(DoneText(outcome, format));
    if (!outcome.status)
        ShowFailure(QStringLiteral("Cannot export into %1: %2")
                        .arg(QDir::toNativeSeparators(mBlocks::ExportFolder()), outcome.status.reason));
    else if (!outcome.skipped.empty())
        ShowWarning(SkippedMessage(FileID, outcome));
}

} // namespace

void FillFileExportItems(QAction* separator, QAction* item, quint8 FileID)
{
    const bool pictures = mBlockExport::CanExport(FileID, Format::Png);
    const bool sounds = mBlockExport::CanExport(FileID, Format::Wav);
    separator->setSeparator(true);
    separator->setText(QString()); // some styles draw a separator's text as a heading
    separator->setData(QString());
    item->setSeparator(false);
    item->setText(sounds ? QStringLiteral("Export as &WAV files") : QStringLiteral("Export as P&NG files"));
    item->setData((sounds ? QStringLiteral("WAV ") : QStringLiteral("PNG ")) + QString::number(FileID));
    item->setCheckable(false);
    separator->setVisible(pictures || sounds);
    item->setVisible(pictures || sounds);
}

void ListView_ExportPng(frmStart& window, QTableView* list, quint8 FileID)
{
    ExportFiles(window, list, FileID, Format::Png);
}

void ListView_ExportWav(frmStart& window, QTableView* list, quint8 FileID)
{
    ExportFiles(window, list, FileID, Format::Wav);
}

} // namespace mMenu
