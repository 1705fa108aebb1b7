// The time the block decoders take for one block, best of several rounds,
// against the goals a viewer needs to follow the cursor through a list:
// a land tile in under 50 us, a 640 x 480 gump in under 5 ms.
// Run by hand: build/bench/bench_decoders
#include "BenchSupport.h"
#include "pictures/mAnimFrames.h"
#include "pictures/mArtPicture.h"
#include "pictures/mGumpPicture.h"
#include "pictures/mTexmapPicture.h"
#include "tests/BlockEncoders.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace BlockEncoders;

namespace
{

// A benchmark of a block that is not decoded measures nothing.
void RequireDecoded(bool decoded)
{
    if (decoded) return;
    std::fprintf(stderr, "the block was not decoded\n");
    std::exit(1);
}

void Report(const char* what, qsizetype blockBytes, double microseconds, double goal)
{
    std::printf("%-44s %8lld bytes %10.2f us", what, static_cast<long long>(blockBytes), microseconds);
    if (goal > 0) std::printf("   goal < %.0f us: %s", goal, microseconds < goal ? "met" : "MISSED");
    std::printf("\n");
}

void BenchPicture(const char* what, const QByteArray& block, int calls, double goal,
                  const std::function<DecodedPicture(QByteArrayView)>& decode)
{
    Report(what, block.size(),
           BestMicroseconds(calls, [&] { RequireDecoded(decode(block).reason.isEmpty()); }), goal);
}

} // namespace

int main()
{
    BenchPicture("land tile 44 x 44", LandTile(Pattern(44, 44)), 20000, 50, mArtPicture::DecodeLand);
    const auto gump = [](QByteArrayView block) { return mGumpPicture::Decode(block, GumpExtra(640, 480)); };
    BenchPicture("gump 640 x 480, runs of 8 pixels", Gump(FlatStretches(640, 480, 8)), 200, 5000, gump);
    BenchPicture("gump 640 x 480, a run per pixel (worst)", Gump(Pattern(640, 480, 1)), 100, 5000, gump);
    BenchPicture("static art 120 x 200, runs of 6 pixels", StaticArt(Pattern(120, 200, 6)), 2000, 0,
                 mArtPicture::DecodeStatic);
    BenchPicture("texmap 128 x 128", Texmap(Pattern(128, 128)), 2000, 0, mTexmapPicture::Decode);

    std::array<quint16, 256> palette;
    for (int i = 0; i < 256; ++i)
        palette[i] = quint16(i * 0x0081);
    AnimFrame frame{{40, -30}, 80, 110, std::vector<int>(80 * 110)};
    for (std::size_t i = 0; i < frame.indices.size(); ++i)
        frame.indices[i] = i % 11 < 3 ? -1 : int(i % 256);
    const QByteArray anim = Anim(palette, std::vector<AnimFrame>(10, frame));
    Report("anim, 10 frames of 80 x 110", anim.size(),
           BestMicroseconds(500, [&] { RequireDecoded(mAnimFrames::Decode(anim).reason.isEmpty()); }), 0);
    return 0;
}
