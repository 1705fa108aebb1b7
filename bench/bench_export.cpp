// What export-image is measured against (see run_export.sh): the same
// land tiles drawn by the same decoders and written with QImage::save, one
// file after the other, nothing synced. Also the patch of large blocks that
// run_listing.sh lists.
//
//   bench_export make PATCH.muo COUNT    a patch of COUNT land tiles
//   bench_export qimage PATCH.muo DIR    each Art block as DIR/4_N.png
//   bench_export large PATCH.muo COUNT   a patch of COUNT gumps of 256 KB
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "pictures/mBlockExport.h"
#include "pictures/mBlockPreview.h"
#include "support/Services.h"
#include "tests/BlockEncoders.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <cstdio>

namespace
{

bool Make(Patch& patch, const QString& muo, int count)
{
    for (int block = 0; block < count; ++block) {
        // Tiles that differ, so that no two PNG files are alike.
        const QByteArray tile = BlockEncoders::LandTile(BlockEncoders::Pattern(44, 44, 1 + block % 7));
        patch.StoreBlock(FileId::Art, block, 0, tile.constData(), qint32(tile.size()));
    }
    patch.Recount();
    return mPatch::SaveMUO(patch, muo).ok;
}

bool MakeLarge(Patch& patch, const QString& muo, int count)
{
    const QByteArray gump(256 << 10, '\x11');
    for (int block = 0; block < count; ++block)
        patch.StoreBlock(FileId::Gumps, block, 256 << 16 | 256, gump.constData(), qint32(gump.size()));
    patch.Recount();
    return mPatch::SaveMUO(patch, muo).ok;
}

bool SaveWithQImage(Patch& patch, const QString& muo, const QString& folder)
{
    if (!mPatch::LoadMUO(patch, muo, 0, 255, 0, INT32_MAX).ok || !QDir().mkpath(folder)) return false;
    bool saved = true;
    QByteArray bytes;
    patch.ForEachPresent(FileId::Art, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
        if (!saved || !patch.ReadBlock(FileId::Art, block, bytes)) return;
        const QImage picture =
            mBlockPreview::PictureToSave(mBlockPreview::Decode(FileId::Art, block, entry.Extra, bytes));
        const QString name = mBlockExport::FileName(FileId::Art, block, mBlockExport::Format::Png);
        saved = picture.save(QDir(folder).filePath(name), "PNG");
    });
    return saved;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList modes{QStringLiteral("make"), QStringLiteral("qimage"), QStringLiteral("large")};
    if (args.size() != 4 || !modes.contains(args[1])) {
        std::fprintf(stderr, "usage: bench_export make|large PATCH.muo COUNT | qimage PATCH.muo DIR\n");
        return 2;
    }
    CreateServices(QDir::tempPath() + QLatin1Char('/'));
    Patch patch;
    if (!patch.InitPatch()) return 1;
    const bool done = args[1] == modes[0]   ? Make(patch, args[2], args[3].toInt())
                      : args[1] == modes[2] ? MakeLarge(patch, args[2], args[3].toInt())
                                            : SaveWithQImage(patch, args[2], args[3]);
    patch.ReleasePatch();
    return done ? 0 : 1;
}
