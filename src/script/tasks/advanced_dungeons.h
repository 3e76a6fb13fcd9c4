// Advanced dungeons.
#pragma once

#include "script/script.h"

namespace qelvo {

// Clears the advanced dungeons of the task entry at (x, y).
void RunAdvancedDungeons(Script& s, int x, int y);

}  // namespace qelvo
