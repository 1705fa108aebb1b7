// The lists' commands that author blocks: items 12 to 15 of the popup
// replace the current block from a picture or a sound ("PICTURE " or
// "SOUND " + FileID), edit its extra ("EXTRA "), and make blocks of every
// picture of a folder named by its block number ("FOLDER "). A picture or
// sound dropped on a row replaces that row's block.
#include "core/BlockExtras.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "pictures/mBlockImport.h"
#include "support/Counts.h"
#include "support/UserInterface.h"
#include "ui/BlockListModel.h"
#include "ui/HexNumberPrompt.h"
#include "ui/RecentPlaces.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStatusBar>
#include <QTableView>
#include <optional>

namespace mMenu
{

namespace
{

using mBlockImport::Format;

// A message names this many refused files, then counts the rest.
constexpr size_t kRefusedNamed = 10;

QString Hex(qint64 value)
{
    // The cast shows a negative 32-bit value as its bit pattern, so -1 appears as FFFFFFFF and not
    // with a minus sign.
    return QString::number(quint32(value), 16).toUpper();
}

QString BlockName(quint8 fileId, qint32 block)
{
    return FileTypes[fileId].Name + QStringLiteral(" block ") + Hex(block);
}

// The block of the list's current row, or none.
std::optional<qint32> CurrentBlock(const QTableView* list)
{
    const auto* model = qobject_cast<const BlockListModel*>(list ? list->model() : nullptr);
    const QModelIndex current = list ? list->currentIndex() : QModelIndex();
    // A missing list, another model, no current row and a row past the end all count as no block,
    // and the commands then do nothing.
    if (!model || !current.isValid() || current.row() >= model->rowCount()) return std::nullopt;
    return model->BlockAt(current.row());
}

QString PictureFilter()
{
    // One arg() fills both places marked %1, so with bmp and png the result is "Pictures (*.bmp
    // *.png) |*.bmp *.png". The list depends on the image plugins that Qt finds at run time.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // The dialog reads the patterns between the brackets, blank-separated.
    return QStringLiteral("Pictures (%1) |%1").arg(patterns.join(QLatin1Char(' ')));
}

// Png stands for pictures in general: the dialog and the drop test accept every format
// QImageReader supports. It is also the answer for kinds that take no picture, so whether a kind
// can be imported must be asked of CanImport.
Format FormatOfKind(quint8 fileId)
{
    return fileId == FileId::Sound ? Format::Wav : Format::Png;
}

void ReplaceFromChosenFile(frmStart& window, quint8 fileId)
{
    // The block is fixed before the dialog opens, so the file goes to the row that was current
    // when the command began.
    const std::optional<qint32> block = CurrentBlock(window.ListOf(fileId));
    if (!block) return;
    const bool sound = FormatOfKind(fileId) == Format::Wav;
    const QString fileName =
        sound ? RecentPlaces::OpenFile(QStringLiteral("Replace from sound"),
                                       QStringLiteral("WAV files (*.wav) |*.wav"))
              : RecentPlaces::OpenFile(QStringLiteral("Replace from picture"), PictureFilter());
    // An empty name means that no file was chosen; the patch then stays as it is.
    if (!fileName.isEmpty()) ReplaceBlockFromFile(window, fileId, *block, fileName);
}

// Asks for a new extra, stores it and then looks at the result. The early returns before SetExtra
// leave the patch alone, so RecordChange finds no change to keep.
void EditExtra(frmStart& window, quint8 fileId)
{
    const std::optional<qint32> block = CurrentBlock(window.ListOf(fileId));
    if (!block) return;
    Patch& patch = window.CurrentPatch();
    const qint32 now = patch.Entry(fileId, *block).Extra;
    QString label =
        QStringLiteral("The extra of %1 in hexadecimal; now %2").arg(BlockName(fileId, *block), Hex(now));
    // For these kinds the extra is also shown as a size, both here and in the status bar, because
    // the bare hexadecimal number is hard to read as width and height.
    if (mBlocks::ExtraCarriesSize(fileId))
        label +=
            QStringLiteral(" (%1). %2 keep their size here: width << 16 | height, so 280030 is width 40, "
                           "height 48.")
                .arg(mBlocks::ExtraSizeText(now), FileTypes[fileId].Name);
    else
        label += QLatin1Char('.');
    const std::optional<qint64> value = AskHexNumber(QStringLiteral("Edit extra"), label);
    if (!value) return;
    // The prompt gives 64 bits, so a number that is too wide can be refused here; the casts below
    // would silently drop its upper bits.
    if (*value > 0xFFFFFFFFLL) {
        ShowFailure(QStringLiteral("The extra has 32 bits; %1 has more.").arg(Hex(*value)));
        return;
    }
    // Going through quint32 keeps all 32 bits: FFFFFFFF is stored as -1, which Hex shows as
    // FFFFFFFF again.
    const Status set = mBlocks::SetExtra(patch, fileId, *block, qint32(quint32(*value)));
    if (!set) {
        ShowFailure(QStringLiteral("The extra cannot be set: %1.").arg(set.reason));
        return;
    }
    QString done = QStringLiteral("%1: extra %2").arg(BlockName(fileId, *block), Hex(*value));
    if (mBlocks::ExtraCarriesSize(fileId))
        done += QStringLiteral(" (%1)").arg(mBlocks::ExtraSizeText(qint32(*value)));
    window.sbStart->showMessage(done);
    // The entry is read again after the change, so the new extra is what gets compared with the
    // block's size. A mismatch only warns; the extra stays set.
    const BlockEntry& entry = patch.Entry(fileId, *block);
    if (const QString problem = mBlocks::ExtraSizeProblem(fileId, entry.Extra, entry.Size);
        !problem.isEmpty())
        ShowWarning(
            QStringLiteral("%1: %2; the clients cannot draw it so.").arg(BlockName(fileId, *block), problem));
}

// The total is the refused files plus the imported ones. With 12 refused and 30 done it says "12
// of 42 files", names ten of them and ends with "and 2 more".
QString RefusedMessage(const mBlockImport::Outcome& outcome)
{
    QStringList lines{QStringLiteral("%1 of %2 files could not be imported:")
                          .arg(outcome.refused.size())
                          .arg(outcome.refused.size() + size_t(outcome.done))};
    for (size_t at = 0; at < outcome.refused.size() && at < kRefusedNamed; ++at)
        lines << mBlockImport::RefusedLine(outcome.refused[at]);
    if (outcome.refused.size() > kRefusedNamed)
        lines << QStringLiteral("and %1 more").arg(outcome.refused.size() - kRefusedNamed);
    return lines.join(QLatin1Char('\n'));
}

void ImportFolder(frmStart& window, quint8 fileId)
{
    const QString folder = RecentPlaces::OpenFolder(QStringLiteral("Import pictures from folder"));
    // Leaves before the wait starts, so a cancelled dialog never greys the window.
    if (folder.isEmpty()) return;
    mWait::Wait_Start(QStringLiteral("Importing ") + FileTypes[fileId].Name +
                      QStringLiteral(". Please wait."));
    const mBlockImport::Outcome outcome =
        mBlockImport::ImportFolder(window.CurrentPatch(), fileId, folder, FormatOfKind(fileId));
    // The wait ends before any message, so the window is enabled again by then, and the text set
    // next is not cleared by frmStart::Wait_Stop.
    mWait::Wait_Stop();
    window.sbStart->showMessage(QStringLiteral("Imported %1 from %2")
                                    .arg(BlockCount(outcome.done), QDir::toNativeSeparators(folder)));
    // A failure that stopped the import is shown in place of the refused files, so the user gets
    // one message and not two.
    if (!outcome.status)
        ShowFailure(QStringLiteral("The import stopped at a failure: %1.").arg(outcome.status.reason));
    else if (!outcome.refused.empty())
        ShowWarning(RefusedMessage(outcome));
}

// An empty caption makes the item a separator. Unlike SetPopupItem this also sets the visibility,
// so it must run after PopupMenu_Create has hidden the items.
void SetItem(QAction* item, const QString& caption, const QString& command, bool shown)
{
    item->setSeparator(caption.isEmpty());
    item->setText(caption);
    item->setData(command);
    item->setCheckable(false);
    item->setEnabled(true);
    item->setVisible(shown);
}

} // namespace

void FillAuthorItems(QAction* separator, QAction* replace, QAction* extra, QAction* folder, quint8 FileID)
{
    const QString id = QString::number(FileID);
    // Every kind with a list page can have its extra edited, so the separator follows this
    // condition and not whether the kind can be imported.
    const bool lists = PageOfKind(FileID) >= 0;
    const bool pictures = mBlockImport::CanImport(FileID, Format::Png);
    const bool sounds = mBlockImport::CanImport(FileID, Format::Wav);
    SetItem(separator, QString(), QString(), lists);
    // One item serves both pictures and sounds, and its command word changes with its caption. For
    // a kind that takes neither it holds the picture text but stays hidden.
    SetItem(replace,
            sounds ? QStringLiteral("Replace from &sound…") : QStringLiteral("Replace from pictu&re…"),
            (sounds ? QStringLiteral("SOUND ") : QStringLiteral("PICTURE ")) + id, pictures || sounds);
    SetItem(extra, QStringLiteral("Edit e&xtra…"), QStringLiteral("EXTRA ") + id, lists);
    SetItem(folder,
            sounds ? QStringLiteral("Import sounds from &folder…")
                   : QStringLiteral("Import pictures from &folder…"),
            QStringLiteral("FOLDER ") + id, pictures || sounds);
}

// Compares with upper-case words, so the caller converts first. The answer also decides whether
// PopupMenu_Run records the command: a new word that changes the patch has to be named here, or it
// cannot be undone and only marks the patch as changed off the stack.
QString UndoAction(const QString& word, int fileId)
{
    const QString name = FileTypes[size_t(quint8(fileId))].Name;
    if (word == QLatin1String("DELETE")) return QStringLiteral("Delete %1 blocks").arg(name);
    if (word == QLatin1String("VERDATA")) return QStringLiteral("Put %1 in verdata").arg(name);
    if (word == QLatin1String("IMPORT")) return QStringLiteral("Import %1 from dat files").arg(name);
    if (word == QLatin1String("PICTURE")) return QStringLiteral("Replace %1 block from picture").arg(name);
    if (word == QLatin1String("SOUND")) return QStringLiteral("Replace %1 block from sound").arg(name);
    if (word == QLatin1String("EXTRA")) return QStringLiteral("Edit %1 extra").arg(name);
    if (word == QLatin1String("FOLDER")) return QStringLiteral("Import %1 from folder").arg(name);
    return {};
}

void RunAuthorCommand(frmStart& window, const QString& command)
{
    const QString word = command.section(QLatin1Char(' '), 0, 0).toUpper();
    const int fileId = command.section(QLatin1Char(' '), 1, 1).toInt();
    // Tested as an int before the casts below, since as a quint8 260 would turn into 4 and reach
    // another kind.
    if (fileId < 0 || fileId >= kFileIdCount) return;
    if (word == QLatin1String("PICTURE") || word == QLatin1String("SOUND"))
        ReplaceFromChosenFile(window, quint8(fileId));
    if (word == QLatin1String("EXTRA")) EditExtra(window, quint8(fileId));
    if (word == QLatin1String("FOLDER")) ImportFolder(window, quint8(fileId));
}

bool TakesDroppedFile(quint8 FileID, const QString& fileName)
{
    // Lower case because Qt lists its formats that way, so "A.PNG" is accepted as png. Only the
    // part after the last dot counts.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // A kind that takes sounds is decided here alone and never gets to the picture test.
    if (mBlockImport::CanImport(FileID, Format::Wav)) return suffix == QLatin1String("wav");
    return mBlockImport::CanImport(FileID, Format::Png) &&
           QImageReader::supportedImageFormats().contains(suffix.toLatin1());
}

// Makes no undo entry itself. Through the popup PopupMenu_Run has already opened the recording;
// another caller that wants undo must wrap the call in RecordChange.
void ReplaceBlockFromFile(frmStart& window, quint8 FileID, qint32 block, const QString& fileName)
{
    const Status replaced =
        mBlockImport::ImportFile(window.CurrentPatch(), FileID, block, fileName, FormatOfKind(FileID),
                                 QStringLiteral("mMenu.ReplaceBlock"));
    if (!replaced) {
        ShowFailure(
            QStringLiteral("%1 cannot be replaced: %2.").arg(BlockName(FileID, block), replaced.reason));
        return;
    }
    window.sbStart->showMessage(
        QStringLiteral("Replaced %1 from %2").arg(BlockName(FileID, block), QFileInfo(fileName).fileName()));
}

} // namespace mMenu
