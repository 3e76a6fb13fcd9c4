// Team dungeons.
#pragma once

#include "script/script.h"

namespace qelvo {

// Clears the team dungeons of the task entry at (x, y).
void RunTeamDungeons(Script& s, int x, int y);

}  // namespace qelvo
