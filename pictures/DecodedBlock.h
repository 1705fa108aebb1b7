#pragma once
// What the block decoders give a viewer. Each decoder is a pure function
// over one block's bytes (and its extra or block number where the layout
// needs them): it reads nothing outside the block, allocates no more than
// the picture the block claims, and says in words why it cannot draw a
// block instead of drawing something wrong.

#include <QImage>
#include <QString>
#include <vector>

// No picture of the game comes near 4096 pixels a side; the cap keeps a
// size read from a damaged or hostile block from costing more than 64 MB
// (4096 x 4096 pixels of 4 bytes).
constexpr int kMaxPictureSide = 4096;

struct DecodedPicture {
    QImage image;   // ARGB32, transparent where the block draws nothing
    QString reason; // why there is no picture; empty when there is one
};

template <class Row> struct DecodedRows {
    std::vector<Row> rows;
    QString reason; // why there are no rows; empty when the block was read
};
