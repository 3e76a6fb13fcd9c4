// The arena challenge ("比武").
#pragma once

#include "script/script.h"

namespace qelvo {

// Opens the arena and challenges until the fight starts, plays it to its end and hands back.
// While the arena cools down, farms in the selected mode instead.
void RunArena(Script& s);

}  // namespace qelvo
