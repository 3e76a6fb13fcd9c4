// The three leave steps run before the character is sent to a boss: out of a timed event, out of a
// dungeon, and off the border map with its panels closed.
#pragma once

#include "script/script.h"

namespace qelvo {

void LeaveTimedEvent(Script& s);
void LeaveDungeon(Script& s);
void LeaveBorderMapAndPanels(Script& s);

}  // namespace qelvo
