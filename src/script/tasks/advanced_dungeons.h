// Advanced dungeons: solo dungeons shown three to a page at the bottom of the activity hall.
#pragma once

#include "script/script.h"

namespace qelvo {

// Opens the activity hall from the task entry at (x, y) and tries the slots of its first page,
// then turns the page.
[[noreturn]] void RunAdvancedDungeons(Script& s, int x, int y);
// Starts the slot's dungeon unless it costs ingots or needs a higher level; turns the page when a
// slot the character may play cannot be cleared.
void TryAdvancedSlot(Script& s, int x1, int y1, int x2, int y2, int click_x, int click_y);
// Waits inside a dungeon until it is over, then leaves it and reads the task entry again.
[[noreturn]] void FightAdvancedDungeon(Script& s);
// Reads the advanced-dungeon entry again; hands back when nothing is left to clear.
[[noreturn]] void NextAdvancedStep(Script& s);
// Turns to the next page of slots when there is one and tries them, then closes the hall and
// hands back.
[[noreturn]] void NextAdvancedPage(Script& s);

}  // namespace qelvo
