#include "pictures/mLightPicture.h"
#include "pictures/DecoderPixels.h"

#include <algorithm>

using namespace DecoderPixels;

namespace mLightPicture
{

namespace
{

QRgb GreyOf(qint8 intensity)
{
    const int level = std::clamp<int>(intensity, -kMaxIntensity, kMaxIntensity) + kMaxIntensity;
    const int grey = (level * 255 + kMaxIntensity) / (2 * kMaxIntensity);
    return qRgb(grey, grey, grey);
}

} // namespace

DecodedPicture Decode(QByteArrayView block, qint32 extra)
{
    const int width = extra & 0xFFFF;
    const int height = (quint32(extra) >> 16) & 0xFFFF;
    if (const QString problem = ExtraSizeProblem(extra, width, height); !problem.isEmpty())
        return Refused(problem);
    if (block.size() < qint64(width) * height)
        return Refused(TooShort(block, qint64(width) * height,
                                QStringLiteral("a %1 x %2 light").arg(width).arg(height)));
    QImage image = NewPicture(width, height);
    if (image.isNull()) return Refused(NoMemory(width, height));
    const char* intensity = block.data();
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, ++intensity)
            line[x] = GreyOf(static_cast<qint8>(*intensity));
    }
    return {image, {}};
}

} // namespace mLightPicture
