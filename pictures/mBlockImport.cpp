/*
 * Turns authored picture and WAV files into blocks and stores them in a patch, one named file or a
 * whole folder at a time. Both ways take the same path: read the file whole, encode its bytes for
 * the kind, hand the block and its extra to StoreReplacement, then flush the store and recount the
 * kind. Refusals travel as text, and an empty string means there is none. A single import turns a
 * refusal into a failure, while a folder import notes it and goes on with the next file.
 */
#include "pictures/mBlockImport.h"
#include "core/BlockExtras.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "core/Progress.h"
#include "pictures/mArtPicture.h"
#include "pictures/mGumpPicture.h"
#include "pictures/mLightPicture.h"
#include "pictures/mSoundWave.h"
#include "pictures/mTexmapPicture.h"
#include "support/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

namespace mBlockImport
{

namespace
{

bool IsPictureKind(int fileId)
{
    return fileId == FileId::Art || fileId == FileId::Texmaps || fileId == FileId::Gumps ||
           fileId == FileId::Light;
}

// Light is the default case, so an unexpected kind would be encoded as a light; Encode rules those
// out through KindProblem before it calls this.
EncodedBlock EncodePicture(int fileId, qint32 block, const QImage& picture)
{
    switch (fileId) {
    case FileId::Art:
        return mArtPicture::Encode(picture, block);
    case FileId::Texmaps:
        return mTexmapPicture::Encode(picture);
    case FileId::Gumps:
        return mGumpPicture::Encode(picture);
    default:
        return mLightPicture::Encode(picture);
    }
}

// Why the file's bytes could not be read whole, or empty.
QString ReadProblem(const QString& fileName, QByteArray& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    bytes = file.readAll();
    // readAll gives back whatever it got, so a read that broke off shows only in the error state
    // or in a length that differs from the file's.
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size()) return file.errorString();
    return {};
}

// Qt 6.4 reads a 16-bit RGB PNG whose transparent colour is given by a
// tRNS chunk into scrambled pixels, without a word; such a file is refused
// instead of becoming a block of noise.
bool IsMisreadPng(const QByteArray& bytes)
{
    constexpr int kSignature = 8;
    constexpr int kBitDepthAt = kSignature + 8 + 8; // after IHDR's length, type, width and height
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.size() < kBitDepthAt + 2) return false;
    const bool rgb16 = quint8(bytes[kBitDepthAt]) == 16 && quint8(bytes[kBitDepthAt + 1]) == 2;
    // Walks the chunks, each 12 bytes (length, type, checksum) plus its data: IHDR at 8 holds 13
    // bytes, so the next chunk starts at 33. The 64-bit length cannot turn negative, so the
    // position always grows and an oversized length just ends the loop. In a PNG, tRNS stands
    // before the pixel data, so reaching IDAT settles the answer.
    for (qsizetype at = kSignature; rgb16 && at + 8 <= bytes.size();) {
        const qint64 length = qFromBigEndian<quint32>(bytes.constData() + at);
        const QByteArrayView type(bytes.constData() + at + 4, 4);
        if (type == "tRNS") return true;
        if (type == "IDAT") return false;
        at += 12 + length;
    }
    return false;
}

// Goes by the last suffix in any letter case and does not open the file; a name without a suffix
// matches nothing.
bool IsOfFormat(const QFileInfo& file, Format format)
{
    const QByteArray suffix = file.suffix().toLower().toLatin1();
    if (format == Format::Wav) return suffix == "wav";
    return QImageReader::supportedImageFormats().contains(suffix);
}

} // namespace

bool CanImport(int fileId, Format format)
{
    return format == Format::Png ? IsPictureKind(fileId) : fileId == FileId::Sound;
}

QString KindProblem(int fileId, Format format)
{
    if (CanImport(fileId, format)) return {};
    const QString name = FileTypes[size_t(quint8(fileId))].Name;
    return format == Format::Png
               ? QStringLiteral("%1 blocks are not made from pictures; Art, Texmaps, Gumps and Light are")
                     .arg(name)
               : QStringLiteral("%1 blocks are not made from WAV files; Sound blocks are").arg(name);
}

EncodedBlock Encode(int fileId, qint32 block, const QByteArray& fileBytes, const QString& fileName,
                    Format format)
{
    if (const QString problem = KindProblem(fileId, format); !problem.isEmpty()) return Unencodable(problem);
    if (format == Format::Wav) return mSoundWave::FromWav(fileBytes, QFileInfo(fileName).fileName());
    // Has to come before loadFromData, which would report success for such a file.
    if (IsMisreadPng(fileBytes))
        return Unencodable(
            QStringLiteral("a 16-bit PNG with a transparent colour is not read correctly here; "
                           "save it with 8 bits a channel or with an alpha channel"));
    QImage picture;
    if (!picture.loadFromData(fileBytes))
        return Unencodable(QStringLiteral("the file is no picture Qt reads"));
    return EncodePicture(fileId, block, picture);
}

Status ImportFile(Patch& patch, int fileId, qint32 block, const QString& fileName, Format format,
                  const QString& proc)
{
    return FailurePath(proc, [&] {
        QByteArray bytes;
        if (const QString problem = ReadProblem(fileName, bytes); !problem.isEmpty())
            Fail(QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(fileName), problem));
        const EncodedBlock encoded = Encode(fileId, block, bytes, fileName, format);
        if (!encoded.reason.isEmpty())
            Fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), encoded.reason));
        mBlocks::StoreReplacement(patch, fileId, block, encoded.bytes, encoded.extra);
        patch.FlushStore();
        patch.Recount(fileId, fileId);
    });
}

Outcome ImportFolder(Patch& patch, int fileId, const QString& folder, Format format)
{
    Outcome outcome;
    outcome.status = FailurePath(QStringLiteral("mBlockImport.ImportFolder"), [&] {
        if (const QString problem = KindProblem(fileId, format); !problem.isEmpty()) Fail(problem);
        const QDir place(folder);
        if (!place.exists()) Fail(QStringLiteral("%1 is no folder").arg(QDir::toNativeSeparators(folder)));
        const QFileInfoList files = place.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        QByteArray bytes;
        qint64 visited = 0;
        for (const QFileInfo& file : files) {
            if (ProgressDue(++visited)) ReportProgress(qint32(visited), qint32(files.size()));
            // Files of other formats are passed over without being counted as refused, though they
            // do count towards the progress.
            if (!IsOfFormat(file, format)) continue;
            const std::optional<qint32> block = mBlocks::BlockOfFileName(fileId, file.fileName());
            QString reason;
            // The chain's order matters: bytes is filled by the second test and used by the third,
            // and encoded stays in scope for the last branch, which is reached only without a
            // reason.
            if (!block)
                reason = QStringLiteral("its name is no block number of %1 (such as 1F4, 0x1F4 or %2_1F4)")
                             .arg(FileTypes[size_t(fileId)].Name, QString::number(fileId, 16).toUpper());
            else if (const QString problem = ReadProblem(file.filePath(), bytes); !problem.isEmpty())
                reason = QStringLiteral("cannot be read: ") + problem;
            else if (const EncodedBlock encoded = Encode(fileId, *block, bytes, file.fileName(), format);
                     !encoded.reason.isEmpty())
                reason = encoded.reason;
            else
                mBlocks::StoreReplacement(patch, fileId, *block, encoded.bytes, encoded.extra);
            // Two names for one block, such as 0x1F4.png and 1F4.png, are both stored and both
            // counted, the later name last.
            if (reason.isEmpty())
                ++outcome.done;
            else
                outcome.refused.push_back({file.fileName(), reason});
        }
        patch.FlushStore();
    });
    // Stands outside the guarded part, so it also runs after a failure, when earlier files may
    // already have been stored.
    patch.Recount(fileId, fileId);
    return outcome;
}

QString RefusedLine(const Refused& refused)
{
    return refused.fileName + QStringLiteral(": ") + refused.reason;
}

} // namespace mBlockImport
