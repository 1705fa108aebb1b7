// The cost of an empty patch: the memory of the block tables and the time
// InitPatch takes to allocate them. Run by hand: build/bench/bench_store
#include "BenchSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "support/Services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    CreateServices(folder.path() + QLatin1Char('/'));
    Patch patch(folder.path());

    // Taken before the first InitPatch, so that the growth measured further down includes the
    // tables.
    const qint64 before = ResidentKilobytes();
    const int rounds = 20;
    double best = 1e9;
    double first = 0;
    for (int round = 0; round < rounds; ++round) {
        // Releasing comes before the timer starts, so a round times InitPatch alone and has to
        // allocate anew. Since nothing is released after the last round, its tables are still held
        // when the memory is read again.
        patch.ReleasePatch();
        QElapsedTimer timer;
        timer.start();
        patch.InitPatch();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        if (round == 0) first = elapsed;
        best = qMin(best, elapsed);
    }
    const qint64 after = ResidentKilobytes();

    qint64 entries = 0;
    for (const PatchBlocks& table : patch.Patches)
        entries += qint64(table.Blocks.size());
    // This figure counts a MB as 1e6 bytes, the next one as 1024 KB: 100.0 MB of entries would be
    // 95.4 MB there.
    std::printf("entries: %lld (%.1f MB of entries)\n", entries, entries * sizeof(BlockEntry) / 1e6);
    std::printf("resident memory grown by the store: %.1f MB\n", (after - before) / 1024.0);
    std::printf("InitPatch: first %.2f ms (fresh memory), best of %d rounds %.2f ms\n", first, rounds, best);
    patch.ReleasePatch();
    return 0;
}
