// The game's display shield setting, switched on before a boss hunt.
#pragma once

#include "script/script.h"

namespace qelvo {

// Opens the shield setting and switches it on. Waits, without limit, until the setting shows;
// only the end of the run stops it otherwise.
void EnableShield(Script& s);

}  // namespace qelvo
