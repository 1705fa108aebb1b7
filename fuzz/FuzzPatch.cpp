/*
 * Keeps one patch alive for a whole fuzzing run and wraps each input as a read-only device. The
 * constructor installs the interface and the services before it first initialises the store, and
 * the destructor releases the store before it takes the interface away. ForInput initialises the
 * store again and deletes the log, so that an input does not start with what the one before it
 * left.
 */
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

} // namespace

FuzzPatch::FuzzPatch() : m_dir(FolderTemplate()), m_store(m_dir.path())
{
    // The store has already been built from this path, as members are initialised before the body
    // runs.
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
    m_store.InitPatch();
}

std::unique_ptr<QBuffer> FuzzPatch::Input(const std::uint8_t* data, std::size_t size)
{
    auto device = std::make_unique<QBuffer>();
    // The buffer points into the caller's bytes, which must outlive the device.
    device->setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    device->open(QIODevice::ReadOnly);
    return device;
}
