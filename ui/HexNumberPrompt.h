#pragma once
#include <QString>
#include <optional>

// Asks for a number in hexadecimal, as the lists and the hex view show block
// numbers and offsets ("1F4", also "0x1F4"). A cancelled prompt gives none;
// so does a text that is no such number, after a message saying so.
std::optional<qint64> AskHexNumber(const QString& title, const QString& label);
