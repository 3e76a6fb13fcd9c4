// The ice-fire island: the character must not stand there when it is sent to a boss or into a
// timed event.
#pragma once

#include "script/script.h"

namespace qelvo {

// When the map name reads 冰火岛, leaves by the border small map's leave point, once, and
// returns without checking that the island was really left. Off the island it only looks.
void LeaveIceFireIsland(Script& s);

}  // namespace qelvo
