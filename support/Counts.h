#pragma once
// A count with its noun, as every message says it: "1 block", "2 blocks",
// "0 blocks".

#include <QString>

// many is the plural where it is not one with an s ("entry", "entries").
QString Counted(qint64 count, const QString& one, const QString& many = QString());
QString BlockCount(qint64 count);
