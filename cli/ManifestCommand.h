#pragma once
// manifest: the JSON manifest of a client folder, for launchers.

#include "cli/Commands.h"

Command ManifestCommand();
