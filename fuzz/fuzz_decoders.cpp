// The block decoders, one block at a time (DecoderInput.h tells how the
// input is split). Besides crashes, reads past the block and allocations
// beyond the picture caps, a decoder that gives both a reason and a
// picture, or neither, stops the run.
#include "fuzz/DecoderInput.h"
#include "pictures/mAnimFrames.h"
#include "pictures/mArtPicture.h"
#include "pictures/mGumpPicture.h"
#include "pictures/mHueRamps.h"
#include "pictures/mLightPicture.h"
#include "pictures/mMultiRows.h"
#include "pictures/mSkillRows.h"
#include "pictures/mSoundWave.h"
#include "pictures/mTexmapPicture.h"
#include "pictures/mTiledataRows.h"

#include <cstdlib>

namespace
{

using DecoderInput::Layout;

// The heads of the RIFF, fmt and data chunks of a WAV file.
constexpr qint64 kWavHeadSize = 44;

void Require(bool holds)
{
    if (!holds) std::abort();
}

void CheckPicture(const DecodedPicture& decoded)
{
    Require(decoded.reason.isEmpty() != decoded.image.isNull());
}

template <class Row> void CheckRows(const DecodedRows<Row>& decoded)
{
    Require(decoded.reason.isEmpty() || decoded.rows.empty());
}

void CheckSound(QByteArrayView block)
{
    const mSoundWave::Sound sound = mSoundWave::Decode(block);
    const mSoundWave::Wave wave = mSoundWave::ToWav(block);
    Require(sound.reason == wave.reason);
    Require(!wave.reason.isEmpty() ||
            wave.bytes.size() == kWavHeadSize + sound.samples * mSoundWave::kBytesPerSample);
}

void CheckFrames(QByteArrayView block)
{
    const mAnimFrames::DecodedFrames decoded = mAnimFrames::Decode(block);
    Require(decoded.reason.isEmpty() != decoded.frames.empty());
}

void CheckHues(QByteArrayView block)
{
    const mHueRamps::DecodedHues decoded = mHueRamps::Decode(block);
    Require(decoded.reason.isEmpty() != decoded.image.isNull());
}

void CheckTiledata(QByteArrayView block, qint32 blockNumber)
{
    if (mTiledataRows::IsStaticGroup(blockNumber))
        CheckRows(mTiledataRows::DecodeStaticGroup(block, blockNumber));
    else
        CheckRows(mTiledataRows::DecodeLandGroup(block, blockNumber));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const DecoderInput::Parts input = DecoderInput::Split(data, size);
    const QByteArrayView block(input.block, qsizetype(input.blockSize));
    switch (input.layout) {
    case Layout::Art:
        CheckPicture(mArtPicture::Decode(block, input.blockNumber));
        break;
    case Layout::Gump:
        CheckPicture(mGumpPicture::Decode(block, input.extra));
        break;
    case Layout::Texmap:
        CheckPicture(mTexmapPicture::Decode(block));
        break;
    case Layout::Light:
        CheckPicture(mLightPicture::Decode(block, input.extra));
        break;
    case Layout::Anim:
        CheckFrames(block);
        break;
    case Layout::Hues:
        CheckHues(block);
        break;
    case Layout::Tiledata:
        CheckTiledata(block, input.blockNumber);
        break;
    case Layout::Skill:
        CheckRows(mSkillRows::Decode(block));
        break;
    case Layout::Multi:
        CheckRows(mMultiRows::Decode(block));
        break;
    case Layout::Sound:
        CheckSound(block);
        break;
    case Layout::Count:
        break;
    }
    return 0;
}
