// The ice-fire island: the character must not stand there when it is sent to a boss or into a
// timed event.
#pragma once

#include "script/script.h"

namespace qelvo {

// When the map name reads 冰火岛, leaves by the border small map's leave point, once, and
// returns without checking that the island was really left. Off the island it only looks.
void LeaveIceFireIsland(Script& s);

// Leaves the ice-fire island until its name is gone from the map title, then hands back to the
// task list. Returns without handing back only when the character was not on the island at all.
void LeaveIceFireIslandToTasks(Script& s);

}  // namespace qelvo
