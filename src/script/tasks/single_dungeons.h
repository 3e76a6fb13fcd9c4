// Single dungeons and the nether prison, listed in the activity hall under the task entry "单人".
#pragma once

#include "script/script.h"

namespace qelvo {

// Opens the activity hall from the task entry found at (x, y), collects its rewards and runs the
// nether prison and every enabled single dungeon that can still be cleared.
void RunSingleDungeons(Script& s, int x, int y);
// Enters the nether prison, waits until it is cleared, claims and leaves; then looks at the task
// entry again.
void RunNetherPrison(Script& s);
// Enters the single dungeon whose row was just clicked, waits until it is over, claims and leaves;
// then looks at the task entry again.
void RunSingleDungeon(Script& s);
// Reads the task entry again: while it still offers a dungeon, goes through the hall once more.
// Always hands back.
void NextSingleStep(Script& s);

}  // namespace qelvo
