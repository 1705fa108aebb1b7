#include "pictures/mSoundWave.h"
#include "pictures/DecoderPixels.h"
#include "support/LittleEndian.h"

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

qint64 SampleBytes(QByteArrayView block)
{
    return (block.size() - kHeaderSize) / kBytesPerSample * kBytesPerSample;
}

} // namespace

Sound Decode(QByteArrayView block)
{
    if (block.size() < kHeaderSize) return {{}, 0, 0, NoSound(block)};
    const qint64 samples = SampleBytes(block) / kBytesPerSample;
    return {FieldName(block.data(), kNameSize), samples, samples * 1000 / kSampleRate, {}};
}

Wave ToWav(QByteArrayView block)
{
    if (block.size() < kHeaderSize) return {{}, NoSound(block)};
    const qint64 dataSize = SampleBytes(block);
    QByteArray wav;
    wav.reserve(8 + kRiffHeadSize + dataSize);
    wav.append("RIFF");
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
    wav.append(block.data() + kHeaderSize, dataSize);
    return {wav, {}};
}

} // namespace mSoundWave
