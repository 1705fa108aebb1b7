#pragma once
// The hues file holds groups of 708 bytes: a 4-byte header and 8 hue
// entries of 88 bytes. verdata.mul keeps a hues block as 1220 bytes: a zero
// header and 8 slots of 152 bytes, each the 88 entry bytes and 64 zeros.
//
//   group  | header 4 | entry 0: 88 | entry 1: 88 | ... | entry 7: 88 |
//   block  | 0 0 0 0  | entry 0: 88, 64 zeros | ... | entry 7: 88, 64 zeros |

#include <QByteArray>

namespace mHues
{

constexpr int kHeaderSize = 4;
constexpr int kHuesPerGroup = 8;
constexpr int kEntrySize = 88;
constexpr int kSlotSize = 152;
constexpr int kGroupSize = kHeaderSize + kHuesPerGroup * kEntrySize; // 708
constexpr int kBlockSize = kHeaderSize + kHuesPerGroup * kSlotSize;  // 1220

// out becomes the verdata form of the first 708 bytes of group. A shorter
// group fails (logged under "mHues.ToVerdataHues"), leaves out as it was
// and returns false.
bool ToVerdataHues(const QByteArray& group, QByteArray& out);

} // namespace mHues
