#pragma once
// One block of any kind as a viewer shows it: a picture (art, gumps,
// texmaps, lights), the frames of an animation, a table (tiledata, skills,
// multis; hues with their ramps as a picture), or a sound's length and its
// WAV file. A block that cannot be shown brings the decoder's reason
// instead. The main window's preview, the hex view and the exports of the
// lists and the command line all decode through here.

#include "pictures/mSoundWave.h"

#include <QByteArrayView>
#include <QImage>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Patch;

namespace mBlockPreview
{

// Kinds whose blocks this viewer shows at all, those it draws (they export
// as PNG) and the one that holds sounds (it exports as WAV).
bool HasPreview(int fileId);
bool DrawsPictures(int fileId);
bool HoldsSounds(int fileId);

// Rows computed when they are shown: a multi of thousands of components
// costs its decoded components, not a string per cell.
struct Table {
    QStringList columns;
    int rowCount = 0;
    std::function<QString(int row, int column)> cell;
};

struct Preview {
    // One picture, or an animation's frames, all of one size and placed so
    // that the creature stands on the same spot in each.
    std::vector<QImage> pictures;
    Table table;
    std::optional<mSoundWave::Sound> sound;
    QByteArray wav; // the sound as a WAV file
    QString reason; // why the block cannot be shown; empty when it can

    // Memory the preview holds, for the caches that keep a few.
    qint64 Cost() const;
};

Preview Decode(int fileId, qint32 block, qint32 extra, QByteArrayView bytes);
// The block as the patch holds it; one without data has a reason too.
Preview OfBlock(Patch& patch, int fileId, qint32 block);

// PNG readers and writers (libpng among them) refuse a picture wider or
// higher than this unless told otherwise.
constexpr int kLongestSheetSide = 1000000;

// What Save as PNG writes: the picture, or an animation's frames side by
// side, in as many rows as keep the sheet within kLongestSheetSide (256
// frames of 4096 x 1 fill two rows); null when there is no picture.
QImage PictureToSave(const Preview& preview);

// "hit.wav: 1.250 s, 27562 samples of 16-bit mono PCM at 22050 Hz".
QString SoundSummary(const mSoundWave::Sound& sound);

} // namespace mBlockPreview
