#pragma once
#include <QtGlobal>

namespace mConvert
{

// A 16-bit game colour (red bits 10-14, green 5-9, blue 0-4; bit 15 carries
// no colour) as a display colour 0x00BBGGRR. Channels are the five bits
// shifted up by three, so the brightest is 248.
quint32 Color16ToRGB(qint32 color16);

// count (1..4) bytes from offset on, least significant first; bytes not read
// are zero, so a count of 2 gives an unsigned 16-bit value. The caller keeps
// offset + count inside the buffer.
qint32 BytesToLong(const char* bytes, int offset, int count);

} // namespace mConvert
