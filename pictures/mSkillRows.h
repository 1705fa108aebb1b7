#pragma once
// Skills blocks: one skill each.
//
//   use flag 1 | name, single-byte characters, ended by a NUL or the block
//
// A use flag other than 0 gives the skill a button in the skills window.

#include "pictures/DecodedBlock.h"

#include <QByteArrayView>

namespace mSkillRows
{

struct Skill {
    bool hasButton;
    QString name;
};

// One row.
DecodedRows<Skill> Decode(QByteArrayView block);

} // namespace mSkillRows
