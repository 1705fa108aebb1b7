// What a one-block delete on the map picture costs the window: a patch of a
// whole map, all art and all gumps with every list made, one map block
// marked and deleted as the popup's Delete does, then stored again. Against
// the same delete followed by the full refresh of the tree, both pictures and
// every list that the window used to run after it. Alternating rounds,
// medians, in ms. Run by hand: build/bench/bench_mapdelete [ROUNDS]
#include "core/Patch.h"
#include "support/Services.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"
#include "ui/uScrollPicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

void Fill(Patch& patch, int fileId, const QByteArray& bytes)
{
    const qint32 last = FileTypes[size_t(fileId)].MaxBlock;
    for (qint32 block = 0; block <= last; ++block)
        patch.StoreBlock(fileId, block, 0, bytes.constData(), qint32(bytes.size()));
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Deletes map block 513 (column 1, row 1) as the popup does; the full
// refresh follows when asked for. The block is stored again afterwards.
double DeleteOneBlock(frmStart& window, bool fullRefresh)
{
    Patch& patch = window.CurrentPatch();
    window.pageMap->X1 = window.pageMap->X2 = 1;
    window.pageMap->Y1 = window.pageMap->Y2 = 1;
    QElapsedTimer timer;
    timer.start();
    mMenu::PopupMenu_Run(window, QStringLiteral("DELETE 0"));
    if (fullRefresh) mMenu::Pages_Update(window);
    QApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    const QByteArray block(196, '\x11');
    patch.StoreBlock(FileId::Map, 513, 0, block.constData(), qint32(block.size()));
    patch.Recount(FileId::Map, FileId::Map);
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;
    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    CreateServices(folder.path() + QLatin1Char('/'));
    Patch patch(folder.path());
    patch.InitPatch();
    Fill(patch, FileId::Map, QByteArray(196, '\x11'));
    Fill(patch, FileId::Art, QByteArray("art"));
    Fill(patch, FileId::Gumps, QByteArray("gump"));
    patch.FlushStore();
    patch.Recount();

    frmStart window(patch);
    window.resize(1000, 700);
    window.show();
    for (int fileId : {FileId::Art, FileId::Gumps})
        window.ListOf(fileId);
    mMenu::Pages_Update(window);
    QApplication::processEvents();

    std::vector<double> marked, full;
    for (int round = 0; round < rounds; ++round) {
        const bool markedFirst = round % 2 == 0;
        for (const bool fullRefresh : {!markedFirst, markedFirst})
            (fullRefresh ? full : marked).push_back(DeleteOneBlock(window, fullRefresh));
    }
    std::printf("one map block deleted, %d rounds: %.2f ms (with the full refresh after it: %.2f ms)\n",
                rounds, Median(marked), Median(full));
    return 0;
}
