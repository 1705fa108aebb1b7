#pragma once
#include <QString>

// The leading numeric part of a text, as the game's tools read numbers typed
// by users: leading blanks, a sign, digits and a decimal point; no number
// gives 0.
double LeadingNumber(const QString& text);
