/*
 * Reads a skills block as a single row: the first byte is the flag, the remainder the name.
 */
#include "pictures/mSkillRows.h"
#include "pictures/DecoderPixels.h"
#include "support/LittleEndian.h"

using namespace DecoderPixels;

namespace mSkillRows
{

DecodedRows<Skill> Decode(QByteArrayView block)
{
    // The flag byte must exist before it is read; a block of just that byte is accepted, with 0
    // bytes left for the name.
    if (block.isEmpty()) return {{}, QStringLiteral("an empty block holds no skill")};
    const bool hasButton = le::GetU8(block.data()) != 0;
    return {{{hasButton, FieldName(block.data() + 1, int(block.size() - 1))}}, {}};
}

} // namespace mSkillRows
