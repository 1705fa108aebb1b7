/*
 * Reads the number at the start of a text and ignores what follows: "12.5abc" gives 12.5, "abc12"
 * gives 0.
 */
#include "support/Numbers.h"

#include <QRegularExpression>

double LeadingNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}
