// Speed and memory of the file operations on full-size game files, one
// operation per process so that the peak memory is that operation's own:
//
//   bench_files DIR OPERATION
//
// DIR holds the files of gen_gamefiles (map, art, anim, verdata and the
// containers art-uop, gumps-uop, sound-uop, map-uop); the
// program's folder, the data file and the written files go there too.
// OPERATION is one of
//   loadmul-map     LoadMUL of map0.mul (393,216 blocks)
//   loadmul-anim    LoadMUL of anim.mul with anim.idx (148,810 records)
//   savemuo         SaveMUO of the full map and art (loaded first, not timed) to patch.muo
//   loadmuo         LoadMUO of patch.muo (run savemuo first)
//   loadverdata     LoadVerdata of verdata.mul (100,000 entries)
//   exportverdata   ExportVerdata of the map and art over a copy of verdata.mul in DIR/export, one entry per block
//   exportverdata-append  the same appended to the old entries
//   verify          Verify of verdata.mul (100,000 entries)
//   loaduop-art     LoadContainer of artLegacyMUL.uop (0x14000 ids)
//   loaduop-gumps   LoadContainer of gumpartLegacyMUL.uop (0x10000 ids)
//   loaduop-sound   LoadContainer of soundLegacyMUL.uop (0x1000 ids)
//   loaduop-map     LoadContainer of map0LegacyMUL.uop (458,752 blocks)
//
// It prints one line of fields: the wall time of the operation alone, the
// bytes it reads or writes, the resident memory before it and the peak
// while it ran (the peak is reset just before the operation). bench/run_files.sh
// runs every operation and compares it with a plain copy of the same bytes.
#include "BenchSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "gamefiles/mContainers.h"
#include "gamefiles/mMuls.h"
#include "gamefiles/mVerdata.h"
#include "gamefiles/mVerify.h"
#include "support/AppTitle.h"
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
#include <sys/resource.h>

namespace
{

// The folders of the run and the patch the operations work on.
struct Folders {
    QString root;
    Patch* patch;

    QString File(const QString& name) const { return QDir(root).filePath(name); }
    QString Program() const { return File(QStringLiteral("program")) + QLatin1Char('/'); }
    QString Data() const { return File(QStringLiteral("data")); }
    QString Export() const { return File(QStringLiteral("export")); }
    QString Muo() const { return File(QStringLiteral("patch.muo")); }
};

qint64 SizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

bool LoadMap(const Folders& folders)
{
    return bool(mMuls::LoadMUL(*folders.patch, folders.File(QStringLiteral("map0.mul")), QString(),
                               FileId::Map, 0, 400000));
}

bool LoadArt(const Folders& folders)
{
    return bool(mMuls::LoadMUL(*folders.patch, folders.File(QStringLiteral("art.mul")),
                               folders.File(QStringLiteral("artidx.mul")), FileId::Art, 0, 400000));
}

bool LoadAnim(const Folders& folders)
{
    return bool(mMuls::LoadMUL(*folders.patch, folders.File(QStringLiteral("anim.mul")),
                               folders.File(QStringLiteral("anim.idx")), FileId::Anim, 0, 400000));
}

bool LoadMapAndArt(const Folders& folders)
{
    return LoadMap(folders) && LoadArt(folders);
}

// The patch to save, and no patch.muo of an earlier run: freeing the old
// file's cached pages when the new one replaces it would count too, and the
// copy it is compared with goes to a new file.
bool PrepareSave(const Folders& folders)
{
    QFile::remove(folders.Muo());
    return LoadMapAndArt(folders);
}

bool SaidFalse(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    return false;
}

// A fresh copy of verdata.mul, on disk before the timing starts, and no
// backup left from an earlier run.
bool PrepareExportFolder(const Folders& folders)
{
    QDir exportFolder(folders.Export());
    if (!exportFolder.removeRecursively() || !QDir().mkpath(folders.Export()))
        return SaidFalse("cannot make the export folder");
    const QString target = exportFolder.filePath(QStringLiteral("verdata.mul"));
    if (!QFile::copy(folders.File(QStringLiteral("verdata.mul")), target))
        return SaidFalse("cannot copy verdata.mul into the export folder");
    QFile copy(target);
    return (copy.open(QIODevice::ReadWrite) && SyncToDisk(copy)) || SaidFalse("cannot sync the copy");
}

bool PrepareExport(const Folders& folders)
{
    return LoadMapAndArt(folders) && PrepareExportFolder(folders);
}

qint64 ExportedSize(const Folders& folders)
{
    return SizeOf(QDir(folders.Export()).filePath(QStringLiteral("verdata.mul")));
}

// A container of the game, all of its blocks.
std::function<bool(const Folders&)> LoadContainer(const char* fileName, quint8 fileId)
{
    return [=](const Folders& f) {
        return bool(mContainers::LoadContainer(*f.patch, f.File(QString::fromLatin1(fileName)), fileId, 0,
                                               FileTypes[fileId].MaxBlock));
    };
}

std::function<qint64(const Folders&)> SizeOfFile(const char* fileName)
{
    return [=](const Folders& f) { return SizeOf(f.File(QString::fromLatin1(fileName))); };
}

struct Operation {
    const char* name;
    const char* direction; // what bytes counts: read or written
    std::function<bool(const Folders&)> prepare;
    std::function<bool(const Folders&)> run;
    std::function<qint64(const Folders&)> bytes;
};

const Operation kOperations[] = {
    {"loadmul-map", "read", nullptr, LoadMap,
     [](const Folders& f) { return SizeOf(f.File(QStringLiteral("map0.mul"))); }},
    {"loadmul-anim", "read", nullptr, LoadAnim,
     [](const Folders& f) {
         return SizeOf(f.File(QStringLiteral("anim.mul"))) + SizeOf(f.File(QStringLiteral("anim.idx")));
     }},
    {"savemuo", "written", PrepareSave,
     [](const Folders& f) { return bool(mPatch::SaveMUO(*f.patch, f.Muo())); },
     [](const Folders& f) { return SizeOf(f.Muo()); }},
    {"loadmuo", "read",
     [](const Folders& f) {
         return QFileInfo::exists(f.Muo()) || SaidFalse("no patch.muo: run savemuo first");
     },
     [](const Folders& f) { return bool(mPatch::LoadMUO(*f.patch, f.Muo(), 0, 255, 0, 400000)); },
     [](const Folders& f) { return SizeOf(f.Muo()); }},
    {"loadverdata", "read", nullptr,
     [](const Folders& f) {
         return bool(
             mVerdata::LoadVerdata(*f.patch, f.File(QStringLiteral("verdata.mul")), 0, 255, 0, 400000));
     },
     [](const Folders& f) { return SizeOf(f.File(QStringLiteral("verdata.mul"))); }},
    {"exportverdata", "written", PrepareExport,
     [](const Folders& f) { return bool(mVerdata::ExportVerdata(*f.patch, f.Export())); }, ExportedSize},
    {"exportverdata-append", "written", PrepareExport,
     [](const Folders& f) {
         return bool(mVerdata::ExportVerdata(*f.patch, f.Export(), {mVerdata::InstallLayout::Appended}));
     },
     ExportedSize},
    {"verify", "read", nullptr,
     [](const Folders& f) { return mVerify::Verify(f.File(QStringLiteral("verdata.mul"))).readable; },
     [](const Folders& f) { return SizeOf(f.File(QStringLiteral("verdata.mul"))); }},
    {"loaduop-art", "read", nullptr, LoadContainer("artLegacyMUL.uop", FileId::Art),
     SizeOfFile("artLegacyMUL.uop")},
    {"loaduop-gumps", "read", nullptr, LoadContainer("gumpartLegacyMUL.uop", FileId::Gumps),
     SizeOfFile("gumpartLegacyMUL.uop")},
    {"loaduop-sound", "read", nullptr, LoadContainer("soundLegacyMUL.uop", FileId::Sound),
     SizeOfFile("soundLegacyMUL.uop")},
    {"loaduop-map", "read", nullptr, LoadContainer("map0LegacyMUL.uop", FileId::Map),
     SizeOfFile("map0LegacyMUL.uop")},
};

// Starts the peak over from the present resident memory (Linux 4.0 on).
// Without it the peak is the whole process's.
bool ResetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

qint64 PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const Operation* FindOperation(const QString& name)
{
    for (const Operation& operation : kOperations)
        if (name == QLatin1String(operation.name)) return &operation;
    return nullptr;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_files DIR OPERATION\noperations:");
    for (const Operation& operation : kOperations)
        std::fprintf(stderr, " %s", operation.name);
    std::fprintf(stderr, "\n");
    return 2;
}

void StartServices(const Folders& folders, BenchInterface& ui)
{
    qputenv("WINEPREFIX", QFile::encodeName(folders.File(QStringLiteral("no-wine"))));
    QDir().mkpath(folders.Program());
    QDir().mkpath(folders.Data());
    InstallUserInterface(&ui);
    CreateServices(folders.Program());
}

int Run(const Operation& operation, const Folders& folders, const BenchInterface& ui)
{
    if (operation.prepare && !operation.prepare(folders)) return 1;
    const qint64 before = ResidentKilobytes();
    const bool peakReset = ResetPeak();
    QElapsedTimer timer;
    timer.start();
    const bool done = operation.run(folders);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 peak = PeakKilobytes();
    std::printf("operation=%s seconds=%.4f bytes=%lld direction=%s rss_before_kb=%lld peak_kb=%lld "
                "peak_of=%s\n",
                operation.name, seconds, operation.bytes(folders), operation.direction, before, peak,
                peakReset ? "operation" : "process");
    if (done && ui.messages == 0) return 0;
    std::fprintf(stderr, "%s did not finish cleanly; see %s\n", operation.name,
                 qPrintable(folders.Program() + AppTitle() + QStringLiteral(".log")));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) return Usage();
    const Operation* operation = FindOperation(QString::fromLocal8Bit(argv[2]));
    if (!operation) return Usage();
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    BenchInterface ui;
    Patch patch(QDir(root).filePath(QStringLiteral("data")));
    const Folders folders{root, &patch};
    StartServices(folders, ui);
    if (!patch.InitPatch()) return 1;
    const int result = Run(*operation, folders, ui);
    patch.ReleasePatch();
    InstallUserInterface(nullptr);
    return result;
}
