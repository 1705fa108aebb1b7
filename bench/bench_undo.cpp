// What undo costs a large change: a patch of a whole map, all art and all
// gumps, the whole map deleted. Against the delete alone, the snapshot of
// every table before it, the comparison after it, and undoing and redoing
// it; and the memory the kept change takes. Medians of alternating runs.
// Run by hand: build/bench/bench_undo [ROUNDS]
#include "BenchSupport.h"
#include "core/BlockCommands.h"
#include "core/Patch.h"
#include "core/PatchSnapshot.h"
#include "support/Services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

void Fill(Patch& patch, int fileId)
{
    const qint32 last = FileTypes[size_t(fileId)].MaxBlock;
    for (qint32 block = 0; block <= last; ++block)
        patch.StoreBlock(fileId, block, block, "x", 1);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(QElapsedTimer& timer)
{
    const double elapsed = timer.nsecsElapsed() / 1e6;
    timer.restart();
    return elapsed;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 9;
    QTemporaryDir folder;
    CreateServices(folder.path() + QLatin1Char('/'));
    Patch patch(folder.path());
    patch.InitPatch();
    for (int fileId : {FileId::Map, FileId::Art, FileId::Gumps})
        Fill(patch, fileId);
    patch.FlushStore();
    patch.Recount();
    const mBlocks::BlockRanges wholeMap{{0, FileTypes[FileId::Map].MaxBlock}};

    std::vector<double> plain, snapshot, compare, undo, redo;
    size_t changed = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        // The delete alone, then restored through undo so that the next
        // run starts from the same patch.
        {
            const PatchSnapshot before(patch);
            timer.start();
            mBlocks::DeleteBlocks(patch, FileId::Map, wholeMap);
            plain.push_back(Ms(timer));
            before.ChangeSince(patch).Undo(patch);
        }
        timer.start();
        const PatchSnapshot before(patch);
        snapshot.push_back(Ms(timer));
        mBlocks::DeleteBlocks(patch, FileId::Map, wholeMap);
        timer.restart();
        const PatchChange change = before.ChangeSince(patch);
        compare.push_back(Ms(timer));
        change.Undo(patch);
        undo.push_back(Ms(timer));
        change.Redo(patch);
        redo.push_back(Ms(timer));
        change.Undo(patch);
        changed = change.Entries.size();
    }
    std::printf("a patch of %lld blocks; the whole map deleted: %zu entries changed\n", patch.PresentBlocks(),
                changed);
    std::printf("kept change: %.1f MB (%zu bytes an entry)\n", changed * sizeof(EntryChange) / 1e6,
                sizeof(EntryChange));
    std::printf("medians of %d rounds: delete alone %.2f ms; snapshot of every table %.2f ms; comparison "
                "after %.2f ms; undo %.2f ms; redo %.2f ms\n",
                rounds, Median(plain), Median(snapshot), Median(compare), Median(undo), Median(redo));
    patch.ReleasePatch();
    return 0;
}
