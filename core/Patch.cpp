#include "core/Patch.h"
#include "core/BlockStore.h"
#include "core/Progress.h"
#include "pictures/mRadarCol.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "support/UserInterface.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstring>
#include <unistd.h>
#endif

QString DataFileName;
std::unique_ptr<DataFile> DataFileHandle;

namespace mPatch
{

namespace
{
QString g_dataFileFolder;

#ifdef Q_OS_UNIX
// The data file's name as the signal handler can use it: unlink is safe
// inside a handler, QFile is not.
char g_dataFilePath[4096];

void RemoveDataFileAndEnd(int signalNumber)
{
    if (g_dataFilePath[0] != '\0')
        unlink(g_dataFilePath);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}
#endif

void RememberForTermination(const QString& fileName)
{
#ifdef Q_OS_UNIX
    const QByteArray encoded = QFile::encodeName(fileName);
    const size_t length = qMin(size_t(encoded.size()), sizeof(g_dataFilePath) - 1);
    memcpy(g_dataFilePath, encoded.constData(), length);
    g_dataFilePath[length] = '\0';
#else
    (void)fileName;
#endif
}
} // namespace

void RemoveDataFileOnTermination()
{
#ifdef Q_OS_UNIX
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signalNumber, RemoveDataFileAndEnd);
#endif
}

void SetDataFileFolder(const QString& folder)
{
    g_dataFileFolder = folder;
}

QString DataFileFolder()
{
    return g_dataFileFolder.isEmpty() ? QDir::tempPath() : g_dataFileFolder;
}

QString NewDataFileName()
{
    QString name;
    for (int letter = 0; letter < 8; ++letter)
        name += QChar('a' + QRandomGenerator::global()->bounded(25));
    return name + QStringLiteral(".dat");
}

void InitPatch()
{
    CreatePatchStructures();
    DataFileName = QDir(DataFileFolder()).filePath(NewDataFileName());
    QString reason;
    DataFileHandle = Datafile_Create(DataFileName, &reason);
    if (DataFileHandle)
        RememberForTermination(DataFileName);
    if (!DataFileHandle) {
        Error().Log(QStringLiteral("mPatch.InitPatch"),
                    QStringLiteral("cannot create %1: %2").arg(DataFileName, reason));
        ShowMessage(
            QStringLiteral("The data file %1 cannot be created (%2). The patch cannot hold any blocks.")
                .arg(QDir::toNativeSeparators(DataFileName), reason));
    }
    mWait::Wait_Start(QStringLiteral("Loading radar colors"));
    mRadarCol::LoadRadarCol();
    mWait::Wait_Stop();
}

void ReleasePatch()
{
    if (DataFileHandle) {
        Datafile_Close(DataFileHandle.get());
        DataFileHandle.reset();
        RememberForTermination(QString());
        QFile::remove(DataFileName);
    }
}

} // namespace mPatch
