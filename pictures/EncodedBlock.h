#pragma once
// What the block encoders give: the bytes of one block made from a picture
// or a sound, with the extra its layout carries, or the reason in words why
// the picture or sound cannot be such a block.

#include <QByteArray>
#include <QString>
#include <optional>

struct EncodedBlock {
    QByteArray bytes;
    // The extra the layout keeps its size in (gumps, lights); none where
    // the block's own extra carries nothing the bytes decide.
    std::optional<qint32> extra;
    QString reason; // empty when there are bytes
};

inline EncodedBlock Unencodable(const QString& reason)
{
    return {QByteArray(), std::nullopt, reason};
}
