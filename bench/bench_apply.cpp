// Speed of applying a small patch (100 art blocks) to a client folder's own
// files, one operation per process:
//
//   bench_apply DIR OPERATION
//
// DIR holds art.mul and artidx.mul of gen_gamefiles; the client folders the
// operations write into are made below it once (DIR/apply-mul: copies of
// the two files; DIR/apply-uop: artLegacyMUL.uop made from them). OPERATION:
//   apply-mul        in place into art.mul and artidx.mul (restored afterwards, not timed)
//   apply-mul-out    the same into DIR/apply-out: complete copies of both files
//   apply-uop        in place into artLegacyMUL.uop, which is rebuilt (restored afterwards)
//   write-patch      the patch's bytes written to a file and synced, and an index
//                    of artidx.mul's size written, synced and renamed into
//                    place: what an in-place apply is measured against
//
// It prints one line: the operation's wall time and the bytes it wrote.
// bench/run_apply.sh compares each operation with its measure.
#include "BenchSupport.h"
#include "ContainerEncoder.h"
#include "core/Patch.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/mApply.h"
#include "gamefiles/mGameFolder.h"
#include "support/Services.h"
#include "support/SyncToDisk.h"
#include "support/UserInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <random>

namespace
{

constexpr qint32 kPatchBlocks = 100;
constexpr qint32 kFirstBlock = 0x4000; // static art, as a shard's new items are

struct Folders {
    QString root;
    Patch* patch;

    QString File(const QString& name) const { return QDir(root).filePath(name); }
    QString Mul() const { return File(QStringLiteral("apply-mul")); }
    QString Uop() const { return File(QStringLiteral("apply-uop")); }
    QString Out() const { return File(QStringLiteral("apply-out")); }
};

bool SaidFalse(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    return false;
}

bool CopyOnce(const QString& from, const QString& to)
{
    return QFileInfo::exists(to) || QFile::copy(from, to);
}

// artLegacyMUL.uop with the art file's blocks, streamed out table by table.
bool MakeContainer(const Folders& folders)
{
    const QString target = QDir(folders.Uop()).filePath(QStringLiteral("artLegacyMUL.uop"));
    if (QFileInfo::exists(target)) return true;
    cMUL art;
    if (art.cOpen(folders.File(QStringLiteral("artidx.mul")), folders.File(QStringLiteral("art.mul")), 0, 0,
                  0) != 0)
        return SaidFalse("cannot read art.mul");
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return SaidFalse("cannot write artLegacyMUL.uop");
    std::vector<ContainerEncoder::Entry> entries;
    for (qint32 block = 0; block < art.BlockCount(); ++block) {
        qint32 extra = 0;
        QByteArray data;
        if (art.cLoad(block, extra, data) > 0)
            entries.push_back({mGameFolder::EntryName(FileId::Art, block), data});
    }
    ContainerEncoder::WriteContainer(entries, {}, [&](const QByteArray& bytes) { out.write(bytes); });
    art.cClose();
    return out.flush() && SyncToDisk(out);
}

bool PrepareFolders(const Folders& folders)
{
    QDir().mkpath(folders.Mul());
    QDir().mkpath(folders.Uop());
    for (const char* name : {"art.mul", "artidx.mul"})
        if (!CopyOnce(folders.File(QLatin1String(name)), QDir(folders.Mul()).filePath(QLatin1String(name))))
            return SaidFalse("cannot copy the art files");
    return MakeContainer(folders);
}

// 100 static art blocks of 1000..3000 bytes, always the same.
qint64 FillPatch(const Folders& folders)
{
    std::mt19937 random(20);
    qint64 bytes = 0;
    for (qint32 i = 0; i < kPatchBlocks; ++i) {
        QByteArray data(1000 + qint32(random() % 2001), Qt::Uninitialized);
        for (char& c : data)
            c = char(random());
        folders.patch->StoreBlock(FileId::Art, kFirstBlock + i * 7, 0, data.constData(), qint32(data.size()));
        bytes += data.size();
    }
    folders.patch->FlushStore();
    return bytes;
}

qint64 SizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

bool Applied(const mApply::Outcome& outcome)
{
    if (!outcome.status) std::fprintf(stderr, "%s\n", qPrintable(outcome.status.reason));
    return bool(outcome.status);
}

bool Restored(const QString& folder)
{
    const mApply::Restored restored = mApply::Restore(folder);
    return (restored.status && restored.anything) || SaidFalse("cannot restore");
}

struct Operation {
    const char* name;
    std::function<bool(const Folders&)> before; // not timed
    std::function<bool(const Folders&)> run;
    std::function<qint64(const Folders&, qint64 patchBytes)> written;
    std::function<bool(const Folders&)> after; // not timed
};

// What any apply must write: the patch's bytes, on disk, and an index that
// points at them, renamed into place, with its folder on disk.
bool WritePatchBytes(const Folders& folders)
{
    const QString name = folders.File(QStringLiteral("patch-bytes.bin"));
    QFile::remove(name);
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray spill;
    folders.patch->ForEachPresent(FileId::Art, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
        file.write(folders.patch->ViewBlock(FileId::Art, block, spill), entry.Size);
    });
    if (!SyncToDisk(file)) return false;
    QFile index(folders.File(QStringLiteral("index.tmp")));
    const QByteArray records(SizeOf(folders.File(QStringLiteral("artidx.mul"))), '\xFF');
    return index.open(QIODevice::WriteOnly) && index.write(records) == records.size() && SyncToDisk(index) &&
           QFile::rename(index.fileName(), folders.File(QStringLiteral("index.mul"))) &&
           SyncFolder(folders.root);
}

const Operation kOperations[] = {
    {"apply-mul", nullptr, [](const Folders& f) { return Applied(mApply::Apply(*f.patch, f.Mul())); },
     [](const Folders& f, qint64 bytes) { return bytes + SizeOf(QDir(f.Mul()).filePath("artidx.mul")); },
     [](const Folders& f) { return Restored(f.Mul()); }},
    // The last run's output is removed first, as the plain copy it is
    // measured against removes its own: freeing 90 MB takes tens of ms.
    {"apply-mul-out",
     [](const Folders& f) { return QDir(f.Out()).removeRecursively() && SyncFolder(f.root); },
     [](const Folders& f) { return Applied(mApply::Apply(*f.patch, f.Mul(), f.Out())); },
     [](const Folders& f, qint64) {
         return SizeOf(QDir(f.Out()).filePath("art.mul")) + SizeOf(QDir(f.Out()).filePath("artidx.mul"));
     },
     nullptr},
    {"apply-uop", nullptr, [](const Folders& f) { return Applied(mApply::Apply(*f.patch, f.Uop())); },
     [](const Folders& f, qint64) { return SizeOf(QDir(f.Uop()).filePath("artLegacyMUL.uop")); },
     [](const Folders& f) { return Restored(f.Uop()); }},
    {"write-patch", nullptr, WritePatchBytes,
     [](const Folders& f, qint64 bytes) { return bytes + SizeOf(f.File(QStringLiteral("index.mul"))); },
     [](const Folders& f) { return QFile::remove(f.File(QStringLiteral("index.mul"))); }},
};

int Usage()
{
    std::fprintf(stderr, "usage: bench_apply DIR OPERATION\noperations:");
    for (const Operation& operation : kOperations)
        std::fprintf(stderr, " %s", operation.name);
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) return Usage();
    const Operation* operation = nullptr;
    for (const Operation& candidate : kOperations)
        if (QLatin1String(argv[2]) == QLatin1String(candidate.name)) operation = &candidate;
    if (!operation) return Usage();
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    qputenv("WINEPREFIX", QFile::encodeName(QDir(root).filePath(QStringLiteral("no-wine"))));
    BenchInterface ui;
    InstallUserInterface(&ui);
    QDir().mkpath(QDir(root).filePath(QStringLiteral("program")));
    CreateServices(QDir(root).filePath(QStringLiteral("program")) + QLatin1Char('/'));
    Patch patch(QDir(root).filePath(QStringLiteral("program")));
    const Folders folders{root, &patch};
    if (!patch.InitPatch() || !PrepareFolders(folders)) return 1;
    const qint64 patchBytes = FillPatch(folders);
    if (operation->before && !operation->before(folders)) {
        SaidFalse("cannot prepare the operation");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const bool done = operation->run(folders);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("operation=%s seconds=%.4f bytes=%lld\n", operation->name, seconds,
                operation->written(folders, patchBytes));
    const bool cleaned = !operation->after || operation->after(folders);
    patch.ReleasePatch();
    InstallUserInterface(nullptr);
    return done && cleaned && ui.messages == 0 ? 0 : 1;
}
