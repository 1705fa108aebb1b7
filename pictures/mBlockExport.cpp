/*
 * Writes blocks out as PNG or WAV files. Encode turns one block into the bytes of a file by way of
 * mBlockPreview, with Png as the last step for pictures, and Export does this for each block
 * present in the given ranges. A block that cannot be turned into a file is noted with its reason
 * and the walk goes on; a file that cannot be written ends the export. The files of one export may
 * share a single sync, which is why Export finishes with SyncNewFiles.
 */
#include "pictures/mBlockExport.h"
#include "core/BlockRow.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "pictures/mBlockPreview.h"
#include "support/Failure.h"
#include "support/SafeReplace.h"
#include "support/SyncToDisk.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSaveFile>

namespace mBlockExport
{

namespace
{

QString ProcOf(Format format)
{
    return format == Format::Png ? QStringLiteral("mBlockExport.ExportPng")
                                 : QStringLiteral("mBlockExport.ExportWav");
}

// Why the file could not be written, or empty.
QString WriteProblem(const QByteArray& bytes, const QString& fileName)
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing file as it was. The chain stops at the first step that fails, and
    // errorString then tells of that step.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return {};
    return file.errorString();
}

// One file of an export: as the .dat export, a symbolic link in its place is
// replaced, not written through. It is renamed into place complete; its
// bytes reach the disk with the one SyncNewFiles at the end where the
// system can, instead of a wait for every file. Empty, or why it could not
// be written.
QString PutIntoFolder(const QByteArray& bytes, const QString& fileName)
{
    SafeReplace::NewFile file;
    if (!file.Open(fileName, QIODevice::WriteOnly, SafeReplace::NewFile::Links::Replaced))
        return file.ErrorString();
    // A short write counts as a failure and returns before either commit, so an incomplete file is
    // not put in place.
    if (file.Device().write(bytes) != bytes.size()) return file.Device().errorString();
    const bool committed = kOneSyncForManyFiles ? file.CommitUnsynced() : file.Commit();
    return committed ? QString() : file.ErrorString();
}

// What the PNG writer (libpng) says goes into the reason of a picture it
// cannot write, not onto standard error; one writer at a time.
class PngWriterText
{
  public:
    // Qt has one message handler for the whole process; the one it replaces is kept and put back
    // by the destructor. Clearing the list keeps the messages of an earlier picture out of this
    // one's reason.
    PngWriterText() : m_previous(qInstallMessageHandler(Keep)) { s_text.clear(); }
    ~PngWriterText() { qInstallMessageHandler(m_previous); }
    PngWriterText(const PngWriterText&) = delete;
    PngWriterText& operator=(const PngWriterText&) = delete;

    QString Reason(const QImage& picture) const
    {
        const QString reason = QStringLiteral("the %1 x %2 picture cannot be written as PNG")
                                   .arg(picture.width())
                                   .arg(picture.height());
        return s_text.isEmpty() ? reason : reason + QStringLiteral(" (") + s_text.join(QStringLiteral("; ")) + ')';
    }

  private:
    static void Keep(QtMsgType, const QMessageLogContext&, const QString& text) { s_text << text; }

    // Static because the handler is a plain function pointer and has no object to store its texts
    // in.
    static inline QStringList s_text;
    QtMessageHandler m_previous;
};

} // namespace

bool CanExport(int fileId, Format format)
{
    return format == Format::Png ? mBlockPreview::DrawsPictures(fileId) : mBlockPreview::HoldsSounds(fileId);
}

QString FileName(int fileId, qint32 block, Format format)
{
    // FileID 12 with block 0x4001 gives C_4001.png. Going through quint32 writes a negative block
    // as eight hex digits instead of with a minus sign.
    return QString::number(fileId, 16).toUpper() + QLatin1Char('_') +
           QString::number(quint32(block), 16).toUpper() +
           (format == Format::Png ? QStringLiteral(".png") : QStringLiteral(".wav"));
}

Encoded Png(const QImage& picture)
{
    Encoded png;
    QBuffer buffer(&png.bytes);
    // Must exist before save runs, to catch what the writer says, and until Reason has read it;
    // leaving the function puts the old handler back.
    PngWriterText writerText;
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return {{}, writerText.Reason(picture)};
    return png;
}

Encoded Encode(int fileId, qint32 block, qint32 extra, QByteArrayView bytes, Format format)
{
    // A caller may come here without the table check Export makes, so the name lookup below
    // narrows the FileID to 0..255 first.
    if (!CanExport(fileId, format))
        return {{},
                QStringLiteral("%1 blocks are no %2")
                    .arg(FileTypes[size_t(quint8(fileId))].Name,
                         format == Format::Png ? QStringLiteral("pictures") : QStringLiteral("sounds"))};
    const mBlockPreview::Preview preview = mBlockPreview::Decode(fileId, block, extra, bytes);
    // The decoder's reason is passed on unchanged and ends up in Export's list of skipped blocks.
    if (!preview.reason.isEmpty()) return {{}, preview.reason};
    if (format == Format::Wav) return {preview.wav, {}};
    const QImage picture = mBlockPreview::PictureToSave(preview);
    if (picture.isNull()) return {{}, QStringLiteral("no memory for the picture")};
    return Png(picture);
}

Status WriteFile(const QByteArray& bytes, const QString& fileName, const QString& proc)
{
    return FailurePath(proc, [&] {
        if (const QString problem = WriteProblem(bytes, fileName); !problem.isEmpty())
            Fail(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), problem));
    });
}

Outcome Export(Patch& patch, int fileId, const mBlocks::BlockRanges& ranges, const QString& folder,
               Format format)
{
    Outcome outcome;
    outcome.status = FailurePath(ProcOf(format), [&] {
        if (!patch.HasBlockTable(fileId)) Fail(QStringLiteral("FileID %1 has no block table").arg(fileId));
        if (!CanExport(fileId, format))
            Fail(QStringLiteral("%1 blocks cannot be written as %2 files")
                     .arg(FileTypes[size_t(fileId)].Name,
                          format == Format::Png ? QStringLiteral("PNG") : QStringLiteral("WAV")));
        // Created only after both checks, so a refused export leaves no new folder behind.
        QDir().mkpath(folder);
        const qint32 maxBlock = FileTypes[size_t(fileId)].MaxBlock;
        // One buffer serves all the blocks of the walk.
        QByteArray bytes;
        qint64 visited = 0;
        for (const auto& [first, last] : ranges)
            patch.ForEachPresent(fileId, first, last, [&](qint32 block, const BlockEntry& entry) {
                // Counts every block visited, across all ranges and whether or not it gives a
                // file, so progress goes on through long stretches of skipped blocks.
                if (ProgressDue(++visited)) ReportProgress(block, maxBlock);
                // An entry without data, or one ReadBlock returns false for, is passed over: it
                // appears neither in done nor in skipped.
                if (entry.Size <= 0 || !patch.ReadBlock(fileId, block, bytes)) return;
                const Encoded file = Encode(fileId, block, entry.Extra, bytes, format);
                if (!file.reason.isEmpty()) {
                    outcome.skipped.push_back({block, file.reason});
                    return;
                }
                const QString name = FileName(fileId, block, format);
                if (const QString problem = PutIntoFolder(file.bytes, QDir(folder).filePath(name));
                    !problem.isEmpty())
                    Fail(QStringLiteral("cannot write %1: %2").arg(name, problem));
                // Reached only once the file is in place; the sync below depends on this count.
                ++outcome.done;
            });
        QString reason;
        // With no file written there is nothing to sync. If the sync fails, the export counts as
        // failed although the files are already in the folder.
        if (outcome.done > 0 && !SyncNewFiles(folder, &reason))
            Fail(QStringLiteral("the files are written, but %1 could not be put on disk: %2")
                     .arg(QDir::toNativeSeparators(folder), reason));
    });
    return outcome;
}

QString SkippedLine(int fileId, const Skipped& skipped)
{
    // The FileID is narrowed to 0..255 here too, as nothing in this function checks it.
    return QStringLiteral("%1 block %2: %3")
        .arg(FileTypes[size_t(quint8(fileId))].Name, mPatch::BlockNumberText(skipped.block), skipped.reason);
}

} // namespace mBlockExport
