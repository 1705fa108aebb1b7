#pragma once
// Result codes of the file classes (cMUL, cVerdata, cMUO, cUOP): 0 for
// success, 500 and up for a refusal. The classes never log; each keeps the
// exact reason of its last refusal in ErrorString(), and FileResultText
// names a code for a caller that has nothing better to say.

#include <QString>
#include <QtGlobal>

namespace FileResult
{
constexpr qint32 Success = 0;
constexpr qint32 UnsupportedVersion = 500;
constexpr qint32 CannotOpen = 501;
constexpr qint32 AlreadyOpen = 502; // cOpen while a file is open
constexpr qint32 NoSuchFile = 503;
constexpr qint32 CreateWhileOpen = 504; // cCreate while a file is open
constexpr qint32 CannotCreate = 505;
constexpr qint32 CloseFailed = 506;
constexpr qint32 NotOpen = 507;       // cClose while no file is open
constexpr qint32 NoFixedBlocks = 508; // a MUL of fixed-size blocks opened with fewer than one block
} // namespace FileResult

QString FileResultText(qint32 code);
