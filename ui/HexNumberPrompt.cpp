/*
 * Prompts for a text and reads it as a hexadecimal number of 0 or more, with a warning when it is
 * none.
 */
#include "ui/HexNumberPrompt.h"
#include "support/UserInterface.h"

namespace
{

std::optional<qint64> HexNumber(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) digits.remove(0, 2);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 16);
    // toLongLong accepts signs: "-1F" fails on its value, "+1F" on the check for a plus. "0x1F4"
    // gives 500.
    if (!ok || value < 0 || digits.startsWith(QLatin1Char('+'))) return std::nullopt;
    return value;
}

} // namespace

std::optional<qint64> AskHexNumber(const QString& title, const QString& label)
{
    const QString text = UI().AskText(title, label);
    if (text.isEmpty()) return std::nullopt;
    const std::optional<qint64> value = HexNumber(text);
    if (!value) ShowWarning(QStringLiteral("\"%1\" is no hexadecimal number, such as 1F4.").arg(text));
    return value;
}
