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

QString DataFileName;
std::unique_ptr<DataFile> DataFileHandle;

namespace mPatch
{

namespace
{
QString g_dataFileFolder;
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
        QFile::remove(DataFileName);
    }
}

} // namespace mPatch
