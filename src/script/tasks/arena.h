// The arena.
#pragma once

#include "script/script.h"

namespace qelvo {

// Fights the arena challenges.
void RunArena(Script& s);

}  // namespace qelvo
