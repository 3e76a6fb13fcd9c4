// The border map 蛮荒之地 and its small map at the right edge, whose leave button is also the way
// off the ice-fire island. Many routines outside the boss hunts call LeaveWilderness as a guard.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// True when the map name at the top right of the screen reads `name`.
bool MapNameShows(Script& s, std::string_view name);

// Unfolds the border small map when it shows folded; nothing when it is missing or already
// unfolded.
void UnfoldBorderSmallMap(Script& s);

// When the character stands in the border map, leaves it and hands back to the task list;
// otherwise returns after a short look.
void LeaveWilderness(Script& s);

// Leaves the border map through its small map's leave button and hands back to the task list,
// whether or not the small map was found.
[[noreturn]] void ExitWilderness(Script& s);

}  // namespace qelvo
