#include "pictures/mRadarCol.h"
#include "pictures/mConvert.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::array<quint32, kRadarColorCount> RadarColors{};

namespace mRadarCol
{

void LoadRadarCol()
{
    RadarColors.fill(0);
    FailurePath(QStringLiteral("mRadarCol.LoadRadarCol"), [] {
        const QString folder = UO().UO2DPath;
        if (!folder.isEmpty() && !QFileInfo(folder).isDir())
            Fail(QStringLiteral("the game's folder %1 does not exist").arg(folder));
        QFile file(folder + QStringLiteral("radarcol.mul"));
        if (!file.exists()) return; // no game installed: the pictures draw black
        if (!file.open(QIODevice::ReadOnly)) Fail(file.errorString());
        QByteArray colors(2 * kRadarColorCount, '\0');
        if (file.read(colors.data(), colors.size()) < 0) Fail(file.errorString());
        for (int i = 0; i < kRadarColorCount; ++i)
            RadarColors[i] = mConvert::Color16ToRGB(le::GetU16(colors.constData() + 2 * i));
    });
}

} // namespace mRadarCol
