/*
 * Cuts text at its first zero character; text without one passes unchanged.
 */
#include "support/cRegistery.h"

QString cRegistery::TrimAtNull(const QString& text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}
