// The block decoders, one block at a time (DecoderInput.h tells how the
// input is split), and the viewer's dispatch over them. Besides crashes,
// reads past the block and allocations beyond the picture caps, a decoder
// that gives both a reason and a picture, or neither, stops the run.
#include "core/FileTypes.h"
#include "fuzz/DecoderInput.h"
#include "pictures/mAnimFrames.h"
#include "pictures/mArtPicture.h"
#include "pictures/mBlockPreview.h"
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
    // The same bytes as a WAV file a user gives: a block or a reason; and
    // the block's own WAV file gives its samples back.
    const EncodedBlock fromFile = mSoundWave::FromWav(block, QStringLiteral("fuzz.wav"));
    Require(fromFile.reason.isEmpty() != fromFile.bytes.isEmpty());
    if (wave.reason.isEmpty())
        Require(mSoundWave::FromWav(wave.bytes, QString()).bytes.mid(mSoundWave::kHeaderSize) ==
                wave.bytes.mid(kWavHeadSize));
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

// The kind whose blocks have the layout.
int KindOf(Layout layout)
{
    switch (layout) {
    case Layout::Art:
        return FileId::Art;
    case Layout::Gump:
        return FileId::Gumps;
    case Layout::Texmap:
        return FileId::Texmaps;
    case Layout::Light:
        return FileId::Light;
    case Layout::Anim:
        return FileId::Anim;
    case Layout::Hues:
        return FileId::Hues;
    case Layout::Tiledata:
        return FileId::Tiledata;
    case Layout::Skill:
        return FileId::Skills;
    case Layout::Multi:
        return FileId::Multis;
    case Layout::Sound:
    case Layout::Count:
        break;
    }
    return FileId::Sound;
}

// The viewer's dispatch over the same block: a reason or something to show,
// and an animation's frames on one canvas each, with the sheet Save as PNG
// writes.
void CheckPreview(const DecoderInput::Parts& input, QByteArrayView block)
{
    const mBlockPreview::Preview preview =
        mBlockPreview::Decode(KindOf(input.layout), input.blockNumber, input.extra, block);
    const bool shows = !preview.pictures.empty() || !preview.table.columns.isEmpty() || preview.sound;
    Require(preview.reason.isEmpty() == shows);
    for (const QImage& picture : preview.pictures)
        Require(picture.size() == preview.pictures.front().size());
    if (!preview.pictures.empty()) Require(!mBlockPreview::PictureToSave(preview).isNull());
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
    CheckPreview(input, block);
    return 0;
}
