#pragma once
#include <QtGlobal>

// Result codes of the patch file classes cMUO and cUOP. They never log;
// their callers decide what a code means to the user.
namespace PatchFileResult
{
constexpr qint32 Success = 0;
constexpr qint32 UnsupportedVersion = 500;
constexpr qint32 CannotOpen = 501;
constexpr qint32 AlreadyOpen = 502; // cOpen while a file is open
constexpr qint32 NoSuchFile = 503;
constexpr qint32 CreateWhileOpen = 504;
constexpr qint32 CannotCreate = 505;
constexpr qint32 CloseFailed = 506;
constexpr qint32 NotOpen = 507; // cClose while no file is open
} // namespace PatchFileResult
