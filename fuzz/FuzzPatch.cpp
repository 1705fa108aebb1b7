#include "fuzz/FuzzPatch.h"
#include "support/Services.h"
#include "support/UserInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace
{

class SilentInterface : public UserInterface
{
  public:
    void ShowMessage(const QString& text) override { (void)text; }
};

SilentInterface g_silent;

QString FolderTemplate()
{
    const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/mendkit-fuzz-XXXXXX");
}

// Every loader recounts the kinds it touched, so the counts tell which
// kinds the last input left blocks in. Only those are emptied: refilling
// every table (CreatePatchStructures) would cost more than most loads.
void EmptyStore(Patch& store)
{
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        if (store.Patches[fileId].Count == 0) continue;
        store.ForEachPresent(fileId, 0, INT32_MAX,
                             [&](qint32 block, const BlockEntry&) { store.DeleteBlock(fileId, block); });
    }
    for (int fileId = 0; fileId < kFileIdCount; ++fileId)
        store.InVerdata[fileId] = FileTypes[fileId].InVerdata;
}

} // namespace

FuzzPatch::FuzzPatch() : m_dir(FolderTemplate()), m_store(m_dir.path())
{
    if (!m_dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the fuzz patch: %s\n",
                     qPrintable(m_dir.errorString()));
        std::abort();
    }
    // No game installed: the radar colours stay black and nothing outside
    // the folder is read.
    qputenv("WINEPREFIX", QFile::encodeName(m_dir.filePath(QStringLiteral("no-wine"))));
    InstallUserInterface(&g_silent);
    CreateServices(QDir::toNativeSeparators(m_dir.path()) + QDir::separator());
    m_store.InitPatch();
}

FuzzPatch::~FuzzPatch()
{
    m_store.ReleasePatch();
    InstallUserInterface(nullptr);
}

FuzzPatch& FuzzPatch::ForInput()
{
    static FuzzPatch patch;
    patch.Reset();
    return patch;
}

void FuzzPatch::Reset()
{
    QFile::remove(Error().LogFileName());
    if (m_store.DataFileHandle && m_store.DataFileHandle->Size() > kLargestDataFile)
        m_store.InitPatch();
    else
        EmptyStore(m_store);
}

QString FuzzPatch::WriteInput(const QString& name, const std::uint8_t* data, std::size_t size) const
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write the input to %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}
