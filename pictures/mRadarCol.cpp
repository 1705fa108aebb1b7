/*
 * Loads the radar colours that the map and statics previews look up. The folder and the file are
 * checked first, and those results are returned directly; the reading runs inside FailurePath,
 * where Fail ends it. The table is blanked before anything else, so no outcome leaves colours of
 * an earlier load behind.
 */
#include "pictures/mRadarCol.h"
#include "core/Patch.h"
#include "pictures/mConvert.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mRadarCol
{

Status LoadRadarCol(Patch& patch)
{
    patch.RadarColors.fill(0);
    const QString proc = QStringLiteral("mRadarCol.LoadRadarCol");
    const QString folder = UO().UO2DPath;
    if (folder.isEmpty()) return Status::Failed(proc, QStringLiteral("the game's folder is not known"));
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (!QFileInfo(folder).isDir())
        return Status::Failed(proc, QStringLiteral("the game's folder %1 (%2) does not exist")
                                        .arg(shownFolder, UO().OriginText()));
    // The name is appended without a separator, so the folder's path must already end in one.
    if (!QFileInfo::exists(folder + QStringLiteral("radarcol.mul")))
        return Status::Failed(proc, QStringLiteral("radarcol.mul is not in the game's folder %1").arg(shownFolder));
    return FailurePath(proc, [&] {
        QFile file(folder + QStringLiteral("radarcol.mul"));
        const QFileInfo info(file.fileName());
        // A pipe would block the open and a device never end the read.
        if (!info.isFile()) Fail(QStringLiteral("%1 is not a regular file").arg(file.fileName()));
        if (!file.open(QIODevice::ReadOnly)) Fail(file.errorString());
        // The zero fill stands in for what a short file lacks: 100 bytes set colours 0..49 and the
        // rest convert from 0. Only a negative read count is a failure.
        QByteArray colors(2 * kRadarColorCount, '\0');
        if (file.read(colors.data(), colors.size()) < 0) Fail(file.errorString());
        for (int i = 0; i < kRadarColorCount; ++i)
            patch.RadarColors[size_t(i)] = mConvert::Color16ToRGB(le::GetU16(colors.constData() + 2 * i));
    });
}

} // namespace mRadarCol
