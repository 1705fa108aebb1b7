/*
 * Unpacks game colours and little-endian numbers into plain integers.
 */
#include "pictures/mConvert.h"

namespace mConvert
{

quint32 Color16ToRGB(qint32 color16)
{
    const quint32 red = ((color16 >> 10) & 31) * 8;
    const quint32 green = ((color16 >> 5) & 31) * 8;
    const quint32 blue = (color16 & 31) * 8;
    // Red lands in the lowest byte: 0x7C00, full red, gives 0x000000F8.
    return red + green * 256 + blue * 65536;
}

qint32 BytesToLong(const char* bytes, int offset, int count)
{
    quint32 value = 0;
    // Starts at the most significant byte.
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return static_cast<qint32>(value);
}

} // namespace mConvert
