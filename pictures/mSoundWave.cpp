/*
 * Describes a sound block, wraps its samples in a WAV file and builds a block from such a file.
 * Decode and ToWav need the whole 40-byte header and share the count of whole samples, so the
 * length shown matches the file written. FromWav walks the file's chunks, checks the format and
 * only then copies the samples behind a new header. The samples are copied unchanged in both
 * directions.
 */
#include "pictures/mSoundWave.h"
#include "pictures/DecoderPixels.h"
#include "support/LittleEndian.h"

#include <vector>

using namespace DecoderPixels;

namespace mSoundWave
{

namespace
{

constexpr int kFmtChunkSize = 16;
constexpr quint16 kPcmFormat = 1;
// RIFF size: what follows it ("WAVE", the fmt chunk, the data chunk's head).
constexpr int kRiffHeadSize = 4 + (8 + kFmtChunkSize) + 8;

QString NoSound(QByteArrayView block)
{
    return TooShort(block, kHeaderSize, QStringLiteral("the header of a sound"));
}

// The block must hold at least the header. Dividing and multiplying back drops an odd last byte:
// 45 bytes leave 5, of which 4 count.
qint64 SampleBytes(QByteArrayView block)
{
    return (block.size() - kHeaderSize) / kBytesPerSample * kBytesPerSample;
}

// Both are views into the WAV bytes, not copies, so a chunk must not outlive them.
struct Chunk {
    QByteArrayView id;
    QByteArrayView body;
};

// The chunks after the RIFF head; a chunk cut by the end of the file is
// kept as far as it goes, as players do.
std::vector<Chunk> ChunksOf(QByteArrayView wav)
{
    std::vector<Chunk> chunks;
    // The walk starts behind "RIFF", the size and "WAVE", 12 bytes in all, and stops when no full
    // 8-byte chunk head is left.
    for (qint64 at = 12; at + 8 <= wav.size();) {
        const qint64 size = le::GetU32(wav.data() + at + 4);
        const qint64 body = qMin(size, wav.size() - at - 8);
        chunks.push_back({wav.sliced(at, 4), wav.sliced(at + 8, body)});
        // Chunks are padded to an even length and the size does not count the pad byte: size 5
        // advances 8 + 5 + 1 = 14. In 64 bits even the largest size cannot wrap; it just ends the
        // loop.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// The names serve only the refusal message; a code without a name is shown as its number.
QString FormatName(quint16 format)
{
    switch (format) {
    case kPcmFormat:
        return QStringLiteral("PCM");
    case 2:
        return QStringLiteral("ADPCM");
    case 3:
        return QStringLiteral("floating-point");
    case 6:
        return QStringLiteral("A-law");
    case 7:
        return QStringLiteral("mu-law");
    case 0x11:
        return QStringLiteral("IMA ADPCM");
    case 0x55:
        return QStringLiteral("MP3");
    case 0xFFFE:
        return QStringLiteral("extensible");
    }
    return QStringLiteral("format %1").arg(format);
}

// Why the fmt chunk is not the game's, or empty.
QString FormatProblem(QByteArrayView fmt)
{
    // A longer chunk is fine, as the fields read below all lie in the first 16 bytes.
    if (fmt.size() < kFmtChunkSize) return QStringLiteral("its fmt chunk is cut short");
    const quint16 format = le::GetU16(fmt.data());
    const quint16 channels = le::GetU16(fmt.data() + 2);
    const quint32 rate = le::GetU32(fmt.data() + 4);
    const quint16 bits = le::GetU16(fmt.data() + 14);
    if (format == kPcmFormat && channels == kChannels && rate == kSampleRate && bits == kBitsPerSample)
        return {};
    return QStringLiteral("it is %1 %2-bit %3 at %4 Hz; the game plays 16-bit mono PCM at 22050 Hz")
        .arg(FormatName(format))
        .arg(bits)
        .arg(channels == 1 ? QStringLiteral("mono") : QStringLiteral("%1 channels").arg(channels))
        .arg(rate);
}

} // namespace

Sound Decode(QByteArrayView block)
{
    if (block.size() < kHeaderSize) return {{}, 0, 0, NoSound(block)};
    const qint64 samples = SampleBytes(block) / kBytesPerSample;
    // Multiplying first keeps the fraction of a second: 11025 samples give 500 ms, where dividing
    // first would give 0.
    return {FieldName(block.data(), kNameSize), samples, samples * 1000 / kSampleRate, {}};
}

Wave ToWav(QByteArrayView block)
{
    if (block.size() < kHeaderSize) return {{}, NoSound(block)};
    const qint64 dataSize = SampleBytes(block);
    QByteArray wav;
    wav.reserve(8 + kRiffHeadSize + dataSize);
    wav.append("RIFF");
    // The RIFF size leaves out the tag and the size field itself: 100 bytes of samples give 36 +
    // 100 = 136 in a file of 144.
    le::AppendI32(wav, qint32(kRiffHeadSize + dataSize));
    wav.append("WAVE");
    wav.append("fmt ");
    le::AppendI32(wav, kFmtChunkSize);
    le::AppendU16(wav, kPcmFormat);
    le::AppendU16(wav, kChannels);
    le::AppendI32(wav, kSampleRate);
    le::AppendI32(wav, kSampleRate * kBytesPerSample);
    le::AppendU16(wav, kBytesPerSample);
    le::AppendU16(wav, kBitsPerSample);
    wav.append("data");
    le::AppendI32(wav, qint32(dataSize));
    // The block's name and the 20 bytes after it are not carried into the file.
    wav.append(block.data() + kHeaderSize, dataSize);
    return {wav, {}};
}

EncodedBlock FromWav(QByteArrayView wav, const QString& name)
{
    // The length is tested first because first and sliced must not reach past the end.
    if (wav.size() < 12 || wav.first(4) != "RIFF" || wav.sliced(8, 4) != "WAVE")
        return Unencodable(QStringLiteral("the file is no WAV file (no RIFF/WAVE head)"));
    QByteArrayView fmt;
    QByteArrayView data;
    bool hasData = false;
    for (const Chunk& chunk : ChunksOf(wav)) {
        if (chunk.id == "fmt " && fmt.isNull()) fmt = chunk.body;
        // The first data chunk wins. A flag marks it, so that an empty chunk still counts as found
        // and gives a block of the header alone.
        if (chunk.id == "data" && !hasData) {
            data = chunk.body;
            hasData = true;
        }
    }
    if (fmt.isNull()) return Unencodable(QStringLiteral("the WAV file has no fmt chunk"));
    if (const QString problem = FormatProblem(fmt); !problem.isEmpty())
        return Unencodable(QStringLiteral("the WAV file cannot be a sound: ") + problem);
    if (!hasData) return Unencodable(QStringLiteral("the WAV file has no data chunk"));
    // The name is cut to 20 bytes and zeros fill the header up to 40, so the unknown field is
    // written as zeros.
    QByteArray block = name.toLatin1().left(kNameSize).leftJustified(kHeaderSize, '\0');
    block.append(data.data(), data.size() / kBytesPerSample * kBytesPerSample);
    return {block, std::nullopt, {}};
}

} // namespace mSoundWave
