#pragma once
// set-extra: the extra value of one block, which the index keeps beside it
// (a gump's or light's size: width << 16 | height).

#include "cli/Commands.h"

Command SetExtraCommand();
