/*
 * Turns a file class's result code into a short English phrase through one switch, with a fallback
 * that shows the number.
 */
#include "support/FileResult.h"

QString FileResultText(qint32 code)
{
    using namespace FileResult;
    switch (code) {
    case Success:
        return QStringLiteral("success");
    case UnsupportedVersion:
        return QStringLiteral("unsupported version");
    case CannotOpen:
        return QStringLiteral("the file cannot be opened");
    // Both codes mean that a file was open already, so they share one text.
    case AlreadyOpen:
    case CreateWhileOpen:
        return QStringLiteral("a file is already open");
    case NoSuchFile:
        return QStringLiteral("no such file");
    case CannotCreate:
        return QStringLiteral("the file cannot be created");
    case CloseFailed:
        return QStringLiteral("closing failed");
    case NotOpen:
        return QStringLiteral("no file is open");
    case NoFixedBlocks:
        return QStringLiteral("a file of fixed-size blocks needs at least one block");
    }
    // Reached by any code without a case: 42 gives "unknown result 42".
    return QStringLiteral("unknown result %1").arg(code);
}
