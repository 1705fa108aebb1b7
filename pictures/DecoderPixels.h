#pragma once
// Helpers the block decoders share: game colours as pixels, the size check
// every picture passes before it is allocated, and names in fixed fields.

#include "pictures/DecodedBlock.h"
#include "pictures/mConvert.h"

#include <QByteArrayView>
#include <cstring>

namespace DecoderPixels
{

// A 16-bit game colour as an opaque pixel.
inline QRgb Opaque(quint16 color16)
{
    const quint32 display = mConvert::Color16ToRGB(color16); // 0x00BBGGRR
    return qRgb(display & 0xFF, (display >> 8) & 0xFF, (display >> 16) & 0xFF);
}

// Art, gumps: colour 0 is where the picture shows what lies behind it.
inline QRgb ZeroTransparent(quint16 color16)
{
    return color16 == 0 ? 0 : Opaque(color16);
}

inline DecodedPicture Refused(const QString& reason)
{
    return {QImage(), reason};
}

// Why a picture of width x height cannot be drawn, or empty.
inline QString SizeProblem(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return QStringLiteral("a %1 x %2 picture has no pixels").arg(width).arg(height);
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        return QStringLiteral("a %1 x %2 picture is larger than the %3 x %3 this viewer draws")
            .arg(width)
            .arg(height)
            .arg(kMaxPictureSide);
    return {};
}

// Gumps and lights keep their size in the extra: width << 16 | height.
struct ExtraSize {
    int width;
    int height;
};

inline ExtraSize SizeOfExtra(qint32 extra)
{
    return {int((quint32(extra) >> 16) & 0xFFFF), int(extra & 0xFFFF)};
}

// The same for a size read from the block's extra.
inline QString ExtraSizeProblem(qint32 extra, qint64 width, qint64 height)
{
    const QString problem = SizeProblem(width, height);
    if (problem.isEmpty()) return {};
    return QStringLiteral("the extra 0x%1: %2").arg(QString::number(quint32(extra), 16).toUpper(), problem);
}

// A picture of a size SizeProblem accepted; null when memory runs out.
inline QImage NewPicture(int width, int height)
{
    return QImage(width, height, QImage::Format_ARGB32);
}

inline QString NoMemory(int width, int height)
{
    return QStringLiteral("no memory for a %1 x %2 picture").arg(width).arg(height);
}

// A name of a fixed field: single-byte characters up to the first NUL.
// Latin-1 stands in for the Western code page the game writes them in.
inline QString FieldName(const char* field, int fieldSize)
{
    const void* nul = std::memchr(field, '\0', fieldSize);
    const int length = nul ? int(static_cast<const char*>(nul) - field) : fieldSize;
    return QString::fromLatin1(field, length);
}

inline QString TooShort(QByteArrayView block, qint64 needed, const QString& what)
{
    return QStringLiteral("%1 needs %2 bytes; the block has %3").arg(what).arg(needed).arg(block.size());
}

} // namespace DecoderPixels
