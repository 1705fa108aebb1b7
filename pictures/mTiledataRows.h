#pragma once
// Tiledata blocks: one group of 32 tiles. In the patch blocks 0..511 are the
// land groups, 512..1023 the static groups (mMuls).
//
//   land group (836 bytes):    header 4 | 32 x (flags 4 | texture 2 | name 20)
//   static group (1188 bytes): header 4 | 32 x (flags 4 | weight 1 |
//       quality 1 | misc 2 | unknown 1 | quantity 1 | anim 2 | unknown 1 |
//       hue 1 | unknown 1 | value 1 | height 1 | name 20)
//
// Land tile t is entry t mod 32 of group t div 32; the same numbering holds
// for the static items.

#include "pictures/DecodedBlock.h"

#include <QByteArrayView>

namespace mTiledataRows
{

constexpr int kTilesPerGroup = 32;
constexpr int kGroupHeaderSize = 4;
constexpr int kLandEntrySize = 26;
constexpr int kStaticEntrySize = 37;
constexpr int kNameSize = 20;

struct LandTile {
    qint32 tile;
    quint32 flags;
    quint16 texture; // texmap number; 0: none
    QString name;
};

struct StaticTile {
    qint32 item;
    quint32 flags;
    quint8 weight;  // 255: cannot be moved
    quint8 quality; // the layer of a wearable, the light of a light source
    quint16 misc;
    quint8 unknown2;
    quint8 quantity; // the class of a weapon or armour
    quint16 anim;    // the animation body of the item
    quint8 unknown3;
    quint8 hue;
    quint8 unknown4;
    quint8 value;
    quint8 height; // in steps of altitude; of a container, how much it holds
    QString name;
};

bool IsStaticGroup(qint32 blockNumber);

DecodedRows<LandTile> DecodeLandGroup(QByteArrayView block, qint32 blockNumber);
DecodedRows<StaticTile> DecodeStaticGroup(QByteArrayView block, qint32 blockNumber);

} // namespace mTiledataRows
