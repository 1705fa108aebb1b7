// What the preview of the current row costs while a user moves through a
// block list: first one row's preview as the pane makes it (the block read
// from the data file, decoded, the frames of an animation placed), then the
// main window itself, the cursor moved row by row through a list of all
// 148810 anim blocks and through big gumps, each step painted, with the
// pane shown and hidden. Run by hand: build/bench/bench_preview
// (offscreen unless QT_QPA_PLATFORM says otherwise; the data file, some
// 170 MB, lives in the system's temporary folder).
#include "BenchSupport.h"
#include "core/Patch.h"
#include "pictures/mBlockPreview.h"
#include "support/Services.h"
#include "tests/BlockEncoders.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"
#include "ui/uBlockPreview.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace BlockEncoders;

namespace
{

QByteArray AnimBlock(int frames, int width, int height)
{
    std::array<quint16, 256> palette;
    for (int i = 0; i < 256; ++i)
        palette[i] = quint16(i * 0x0081);
    AnimFrame frame{{width / 2, -height / 4}, width, height, std::vector<int>(std::size_t(width) * height)};
    for (std::size_t i = 0; i < frame.indices.size(); ++i)
        frame.indices[i] = i % 11 < 3 ? -1 : int(i % 256);
    return Anim(palette, std::vector<AnimFrame>(size_t(frames), frame));
}

void Store(Patch& patch, int fileId, qint32 block, const QByteArray& data, qint32 extra = 0)
{
    patch.StoreBlock(fileId, block, extra, data.constData(), qint32(data.size()));
}

void RowPreview(Patch& patch, const char* what, int fileId, qint32 block, const QByteArray& data,
                qint32 extra, int calls)
{
    Store(patch, fileId, block, data, extra);
    patch.FlushStore();
    const double us = BestMicroseconds(calls, [&] {
        if (!mBlockPreview::OfBlock(patch, fileId, block).reason.isEmpty()) {
            std::fprintf(stderr, "%s was not decoded\n", what);
            std::exit(1);
        }
    });
    std::printf("%-40s %8lld bytes %10.1f us\n", what, static_cast<long long>(data.size()), us);
}

void ShowKind(frmStart& window, int fileId)
{
    QTreeWidgetItem* root = window.twMenu->topLevelItem(0);
    for (int child = 0; child < root->childCount(); ++child)
        if (root->child(child)->data(0, mMenu::KeyRole).toString() == mMenu::KindKey(fileId))
            window.twMenu->setCurrentItem(root->child(child));
}

// Moves the cursor down steps rows from row first, letting the window
// paint after each key; milliseconds per step: median and worst.
void MoveThroughList(frmStart& window, int fileId, int first, int steps, const char* what)
{
    ShowKind(window, fileId);
    QTableView* list = window.ListOf(fileId);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(first, 1));
    QApplication::processEvents();
    std::vector<double> times;
    for (int step = 0; step < steps; ++step) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(list, Qt::Key_Down);
        QApplication::processEvents();
        list->viewport()->repaint();
        window.pagePreview->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-52s median %.3f ms, 99th %.3f ms, worst %.3f ms per row\n", what, times[times.size() / 2],
                times[times.size() * 99 / 100], times.back());
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // The pane's switch and the window's placement go to settings of the
    // run's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    CreateServices(folder.path() + QLatin1Char('/'));
    Patch patch;
    patch.InitPatch();

    std::printf("The preview of one row, read from the data file and decoded, best of 5:\n");
    RowPreview(patch, "land tile 44 x 44", FileId::Art, 1, LandTile(Pattern(44, 44)), 0, 20000);
    RowPreview(patch, "static art 120 x 200", FileId::Art, 0x4000, StaticArt(Pattern(120, 200, 6)), 0, 2000);
    RowPreview(patch, "gump 640 x 480, runs of 8 pixels", FileId::Gumps, 1, Gump(FlatStretches(640, 480, 8)),
               GumpExtra(640, 480), 200);
    RowPreview(patch, "gump 640 x 480, a run per pixel", FileId::Gumps, 2, Gump(Pattern(640, 480, 1)),
               GumpExtra(640, 480), 100);
    RowPreview(patch, "anim, 10 frames of 80 x 110", FileId::Anim, 1, AnimBlock(10, 80, 110), 0, 500);
    RowPreview(patch, "texmap 128 x 128", FileId::Texmaps, 1, Texmap(Pattern(128, 128)), 0, 2000);
    RowPreview(patch, "sound, 1 s", FileId::Sound, 1,
               Sound(QStringLiteral("s.wav"), std::vector<qint16>(22050)), 0, 2000);

    // Every anim block small enough for the data file to stay near 100 MB,
    // and gumps as big as the game's largest.
    const QByteArray smallAnim = AnimBlock(2, 12, 10);
    for (qint32 block = 0; block <= FileTypes[FileId::Anim].MaxBlock; ++block)
        Store(patch, FileId::Anim, block, smallAnim);
    const QByteArray bigGump = Gump(FlatStretches(640, 480, 8));
    for (qint32 block = 0; block < 400; ++block)
        Store(patch, FileId::Gumps, block, bigGump, GumpExtra(640, 480));
    patch.Recount();

    frmStart window(patch);
    window.resize(1000, 700);
    window.show();
    mMenu::Pages_Update(window);
    QApplication::processEvents();
    std::printf("\nThe main window, the cursor moved one row at a time, each step painted:\n");
    for (const bool shown : {false, true}) {
        if (window.mnuPreview->isChecked() != shown) window.mnuPreview->trigger();
        const char* pane = shown ? "pane shown" : "pane hidden";
        MoveThroughList(window, FileId::Anim, 0, 1000,
                        qPrintable(QStringLiteral("anim, 148810 rows, from the top, %1").arg(pane)));
        MoveThroughList(window, FileId::Anim, 100000, 1000,
                        qPrintable(QStringLiteral("anim, 148810 rows, from row 100000, %1").arg(pane)));
        MoveThroughList(window, FileId::Gumps, 0, 399,
                        qPrintable(QStringLiteral("gumps 640 x 480, 400 rows, %1").arg(pane)));
    }
    patch.ReleasePatch();
    return 0;
}
