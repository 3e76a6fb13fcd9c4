// Single dungeons and the nether prison.
#pragma once

#include "script/script.h"

namespace qelvo {

// Clears the single dungeons of the task entry at (x, y).
void RunSingleDungeons(Script& s, int x, int y);
// Plays the nether prison.
void RunNetherPrison(Script& s);
// Plays the single dungeon just entered.
void RunSingleDungeon(Script& s);

}  // namespace qelvo
