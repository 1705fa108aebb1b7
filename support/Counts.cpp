/*
 * Puts a number before its noun; only exactly 1 takes the singular, so 0 takes the plural.
 */
#include "support/Counts.h"

QString Counted(qint64 count, const QString& one, const QString& many)
{
    const QString noun = count == 1 ? one : many.isEmpty() ? one + QLatin1Char('s') : many;
    return QString::number(count) + QLatin1Char(' ') + noun;
}

QString BlockCount(qint64 count)
{
    return Counted(count, QStringLiteral("block"));
}
