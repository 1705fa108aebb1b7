/*
 * Decodes a block of whichever kind into one Preview value, so that its users need not know the
 * kind's layout. OfBlock fetches the bytes and the extra from the patch and passes them to Decode,
 * which picks the kind's decoder and a small adapter that turns the result into pictures, a table
 * or a sound. A decoder's refusal comes through as the preview's reason, with nothing else filled
 * in. PictureToSave works on a finished Preview and relies on animation frames having been brought
 * to one size here.
 */
#include "pictures/mBlockPreview.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "gamefiles/mHues.h"
#include "pictures/DecoderPixels.h"
#include "pictures/mAnimFrames.h"
#include "pictures/mArtPicture.h"
#include "pictures/mGumpPicture.h"
#include "pictures/mHueRamps.h"
#include "pictures/mLightPicture.h"
#include "pictures/mMultiRows.h"
#include "pictures/mSkillRows.h"
#include "pictures/mTexmapPicture.h"
#include "pictures/mTiledataRows.h"
#include "support/Failure.h"

#include <QRect>
#include <cstring>
#include <memory>

using namespace DecoderPixels;

namespace mBlockPreview
{

namespace
{

// A rough price of one table row in the caches: its decoded fields.
constexpr qint64 kRowCost = 64;

QString Hex(quint32 value)
{
    return QString::number(value, 16).toUpper();
}

Preview NoPreview(const QString& reason)
{
    Preview preview;
    preview.reason = reason;
    return preview;
}

Preview OfPicture(const DecodedPicture& decoded)
{
    Preview preview;
    preview.reason = decoded.reason;
    if (decoded.reason.isEmpty()) preview.pictures.push_back(decoded.image);
    return preview;
}

// Moves the rows into a shared constant vector that the cell function holds on to, so copies of
// the table share one set of rows and outlive the decoder's result. The row index is not checked;
// the caller keeps it below rowCount.
template <class Row, class Cell>
Table MakeTable(const QStringList& columns, std::vector<Row> rows, Cell cellOf)
{
    auto shared = std::make_shared<const std::vector<Row>>(std::move(rows));
    return {columns, int(shared->size()),
            [shared, cellOf](int row, int column) { return cellOf((*shared)[size_t(row)], column); }};
}

// A refused decode leaves the table with no rows and an empty cell function, so reason has to be
// looked at before cell is called.
template <class Row, class Cell>
Preview OfRows(const DecodedRows<Row>& decoded, const QStringList& columns, Cell cellOf)
{
    Preview preview;
    preview.reason = decoded.reason;
    if (decoded.reason.isEmpty()) preview.table = MakeTable(columns, decoded.rows, cellOf);
    return preview;
}

// Where a frame lies around the spot its creature stands on, which is its
// centre x and its centre y below the frame's bottom edge.
QRect AroundStandingSpot(const mAnimFrames::Frame& frame)
{
    // For a frame 40 high with centre (10, 5) the spot is (10, 45) in the frame's own pixels, so
    // the rectangle starts at (-10, -45).
    const QPoint spot(frame.center.x(), frame.center.y() + frame.image.height());
    return QRect(-spot, frame.image.size());
}

// Every frame on a canvas that holds them all, the standing spot in the
// same place, so that playing them does not make the creature jump.
Preview OfFrames(const mAnimFrames::DecodedFrames& decoded)
{
    if (!decoded.reason.isEmpty()) return NoPreview(decoded.reason);
    // Starts null, and uniting with a null rectangle gives the other one back, so the standing
    // spot itself is not forced into the canvas.
    QRect canvas;
    for (const mAnimFrames::Frame& frame : decoded.frames)
        if (!frame.image.isNull()) canvas = canvas.united(AroundStandingSpot(frame));
    // Also the way out when there are no frames at all.
    if (canvas.isEmpty()) return NoPreview(QStringLiteral("the frames have no pixels"));
    if (const QString problem = SizeProblem(canvas.width(), canvas.height()); !problem.isEmpty())
        return NoPreview(QStringLiteral("the frames on one spot: %1").arg(problem));
    // Each frame will take a whole canvas, so small frames with distant centres can need far more
    // than they did alone: two of 10 x 10 whose spots differ by 1000 sideways get canvases 1010
    // wide. The product is taken in 64 bits, before the first canvas is allocated.
    if (qint64(canvas.width()) * canvas.height() * qint64(decoded.frames.size()) > mAnimFrames::kMaxPixels)
        return NoPreview(QStringLiteral("%1 frames of %2 x %3 are more than %4 pixels")
                             .arg(decoded.frames.size())
                             .arg(canvas.width())
                             .arg(canvas.height())
                             .arg(mAnimFrames::kMaxPixels));
    Preview preview;
    for (const mAnimFrames::Frame& frame : decoded.frames) {
        QImage picture = NewPicture(canvas.width(), canvas.height());
        if (picture.isNull()) return NoPreview(NoMemory(canvas.width(), canvas.height()));
        // The copy below covers only the frame's own rectangle, so the rest has to be cleared
        // first. A frame without an image stays blank but keeps its place in the sequence.
        picture.fill(0);
        if (!frame.image.isNull()) {
            // Shifts from coordinates around the spot to canvas pixels: with the canvas starting
            // at x = -30 and the frame at -10, the copy begins at column 20. The canvas contains
            // each frame's rectangle, so the offsets are not negative.
            const QPoint at = AroundStandingSpot(frame).topLeft() - canvas.topLeft();
            for (int y = 0; y < frame.image.height(); ++y)
                std::memcpy(reinterpret_cast<QRgb*>(picture.scanLine(at.y() + y)) + at.x(),
                            frame.image.constScanLine(y), size_t(frame.image.width()) * sizeof(QRgb));
        }
        preview.pictures.push_back(picture);
    }
    return preview;
}

// Hue 0 is no hue: the first entry of the hues file is hue 1.
Preview OfHues(const mHueRamps::DecodedHues& decoded, qint32 block)
{
    if (!decoded.reason.isEmpty()) return NoPreview(decoded.reason);
    // The block number is widened before the multiplication; group 0 begins at hue 1.
    const qint64 firstHue = qint64(block) * mHues::kHuesPerGroup + 1;
    std::vector<std::pair<qint64, mHueRamps::Hue>> hues;
    // The size is read before the entry is added, so the first hue gets firstHue itself and the
    // others follow without gaps.
    for (const mHueRamps::Hue& hue : decoded.hues)
        hues.emplace_back(firstHue + qint64(hues.size()), hue);
    Preview preview;
    preview.pictures.push_back(decoded.image);
    preview.table = MakeTable(QStringList{"Hue", "Name", "Table start", "Table end"}, std::move(hues),
                              [](const std::pair<qint64, mHueRamps::Hue>& row, int column) {
                                  const auto& [number, hue] = row;
                                  switch (column) {
                                  case 0:
                                      return Hex(quint32(number));
                                  case 1:
                                      return hue.name;
                                  case 2:
                                      return QString::number(hue.tableStart);
                                  default:
                                      return QString::number(hue.tableEnd);
                                  }
                              });
    return preview;
}

Preview OfLandTiles(QByteArrayView bytes, qint32 block)
{
    return OfRows(mTiledataRows::DecodeLandGroup(bytes, block), {"Tile", "Name", "Flags", "Texture"},
                  [](const mTiledataRows::LandTile& tile, int column) {
                      switch (column) {
                      case 0:
                          return Hex(quint32(tile.tile));
                      case 1:
                          return tile.name;
                      case 2:
                          return Hex(tile.flags);
                      default:
                          return Hex(tile.texture);
                      }
                  });
}

Preview OfStaticTiles(QByteArrayView bytes, qint32 block)
{
    // The switch follows the order of the column titles, with the last one as the default; a
    // column added to one has to be added to the other at the same position.
    return OfRows(
        mTiledataRows::DecodeStaticGroup(bytes, block),
        {"Item", "Name", "Flags", "Weight", "Height", "Quality", "Quantity", "Value", "Hue", "Anim", "Misc"},
        [](const mTiledataRows::StaticTile& tile, int column) {
            switch (column) {
            case 0:
                return Hex(quint32(tile.item));
            case 1:
                return tile.name;
            case 2:
                return Hex(tile.flags);
            case 3:
                return QString::number(tile.weight);
            case 4:
                return QString::number(tile.height);
            case 5:
                return QString::number(tile.quality);
            case 6:
                return QString::number(tile.quantity);
            case 7:
                return QString::number(tile.value);
            case 8:
                return QString::number(tile.hue);
            case 9:
                return Hex(tile.anim);
            default:
                return QString::number(tile.misc);
            }
        });
}

Preview OfSkill(QByteArrayView bytes)
{
    return OfRows(mSkillRows::Decode(bytes), {"Name", "Button"},
                  [](const mSkillRows::Skill& skill, int column) {
                      if (column == 0) return skill.name;
                      return skill.hasButton ? QStringLiteral("yes") : QStringLiteral("no");
                  });
}

Preview OfMulti(QByteArrayView bytes)
{
    return OfRows(mMultiRows::Decode(bytes), {"Item", "X", "Y", "Z", "Flags"},
                  [](const mMultiRows::Component& component, int column) {
                      switch (column) {
                      case 0:
                          return Hex(component.item);
                      case 1:
                          return QString::number(component.x);
                      case 2:
                          return QString::number(component.y);
                      case 3:
                          return QString::number(component.z);
                      default:
                          return Hex(component.flags);
                      }
                  });
}

Preview OfSound(QByteArrayView bytes)
{
    const mSoundWave::Sound sound = mSoundWave::Decode(bytes);
    if (!sound.reason.isEmpty()) return NoPreview(sound.reason);
    Preview preview;
    preview.sound = sound;
    preview.wav = mSoundWave::ToWav(bytes).bytes;
    return preview;
}

} // namespace

// A kind added here also needs its case in Decode, which otherwise answers that the kind has no
// preview.
bool HasPreview(int fileId)
{
    return DrawsPictures(fileId) || HoldsSounds(fileId) || fileId == FileId::Tiledata ||
           fileId == FileId::Skills || fileId == FileId::Multis;
}

bool DrawsPictures(int fileId)
{
    return fileId == FileId::Art || fileId == FileId::Anim || fileId == FileId::Texmaps ||
           fileId == FileId::Gumps || fileId == FileId::Hues || fileId == FileId::Light;
}

bool HoldsSounds(int fileId)
{
    return fileId == FileId::Sound;
}

// An estimate from pixels, WAV bytes and a flat price per row: a table of 1000 rows counts as
// 64000. The decoded sound and the reason text are left out.
qint64 Preview::Cost() const
{
    qint64 cost = wav.size() + table.rowCount * kRowCost;
    for (const QImage& picture : pictures)
        cost += picture.sizeInBytes();
    return cost;
}

// Only gumps and lights use extra, which holds their size; only art, hues and tiledata use the
// block number, which for hues gives the first hue's number and for tiledata chooses between land
// and static tiles.
Preview Decode(int fileId, qint32 block, qint32 extra, QByteArrayView bytes)
{
    switch (fileId) {
    case FileId::Art:
        return OfPicture(mArtPicture::Decode(bytes, block));
    case FileId::Gumps:
        return OfPicture(mGumpPicture::Decode(bytes, extra));
    case FileId::Texmaps:
        return OfPicture(mTexmapPicture::Decode(bytes));
    case FileId::Light:
        return OfPicture(mLightPicture::Decode(bytes, extra));
    case FileId::Anim:
        return OfFrames(mAnimFrames::Decode(bytes));
    case FileId::Hues:
        return OfHues(mHueRamps::Decode(bytes), block);
    case FileId::Tiledata:
        return mTiledataRows::IsStaticGroup(block) ? OfStaticTiles(bytes, block) : OfLandTiles(bytes, block);
    case FileId::Skills:
        return OfSkill(bytes);
    case FileId::Multis:
        return OfMulti(bytes);
    case FileId::Sound:
        return OfSound(bytes);
    default:
        break;
    }
    // The range is checked before the table is indexed; a number outside it, or a kind with a
    // blank name, is called "these".
    const QString name = fileId >= 0 && fileId < kFileIdCount ? FileTypes[size_t(fileId)].Name : QString();
    return NoPreview(
        QStringLiteral("%1 blocks have no preview").arg(name.isEmpty() ? QStringLiteral("these") : name));
}

Preview OfBlock(Patch& patch, int fileId, qint32 block)
{
    if (!patch.IsStorable(fileId, block) || !patch.Entry(fileId, block).IsPresent())
        return NoPreview(QStringLiteral("the block is not in the patch"));
    const BlockEntry& entry = patch.Entry(fileId, block);
    QByteArray bytes;
    bool read = false;
    // A failure inside gives a status with its reason, while an entry without data, or a ReadBlock
    // that returns false, leaves read false. The status is looked at first because read is false
    // after a failure too.
    const Status status = FailurePath(QStringLiteral("mBlockPreview.OfBlock"), [&] {
        read = entry.HasData() && patch.ReadBlock(fileId, block, bytes);
    });
    if (!status) return NoPreview(QStringLiteral("the block cannot be read: ") + status.reason);
    if (!read) return NoPreview(QStringLiteral("the block has no data"));
    return Decode(fileId, block, entry.Extra, bytes);
}

QImage PictureToSave(const Preview& preview)
{
    if (preview.pictures.size() <= 1) return preview.pictures.empty() ? QImage() : preview.pictures.front();
    // The first frame's size stands for all of them, and the row copies below depend on that;
    // OfFrames ensures it by drawing every frame on the same canvas.
    const QSize cell = preview.pictures.front().size();
    const int frames = int(preview.pictures.size());
    // For 300 frames 5000 wide, 1000000 / 5000 allows 200 columns, and (300 + 199) / 200 rounds
    // the rows up to 2. The inner qMax prevents a division by zero, the outer one keeps a column
    // for a frame wider than the limit.
    const int columns = qMin(frames, qMax(1, kLongestSheetSide / qMax(1, cell.width())));
    const int rows = (frames + columns - 1) / columns;
    QImage sheet = NewPicture(cell.width() * columns, cell.height() * rows);
    if (sheet.isNull()) return sheet;
    if (frames % columns != 0) sheet.fill(0); // the empty cells of the last row
    for (int frame = 0; frame < frames; ++frame) {
        const QImage& picture = preview.pictures[size_t(frame)];
        // With 200 columns of 5000 pixels, frame 250 lands in column 50 of row 1, at left =
        // 250000.
        const int left = frame % columns * cell.width(), top = frame / columns * cell.height();
        for (int y = 0; y < cell.height(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(sheet.scanLine(top + y)) + left, picture.constScanLine(y),
                        size_t(cell.width()) * sizeof(QRgb));
    }
    return sheet;
}

QString SoundSummary(const mSoundWave::Sound& sound)
{
    // Dividing by 1000.0 keeps the fraction, so 1250 milliseconds give 1.250.
    const QString length = QStringLiteral("%1 s, %2 samples of %3-bit mono PCM at %4 Hz")
                               .arg(QString::number(sound.milliseconds / 1000.0, 'f', 3))
                               .arg(sound.samples)
                               .arg(mSoundWave::kBitsPerSample)
                               .arg(mSoundWave::kSampleRate);
    return sound.name.isEmpty() ? length : sound.name + QStringLiteral(": ") + length;
}

} // namespace mBlockPreview
