// Switching the game's auto-farm on and keeping it on.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

struct FarmPoint {
  std::string_view option;
  Point at;
};

// The island's farming points in the list beside its golden spot, as the player picks them.
inline constexpr FarmPoint kIslandFarmPoints[] = {
    {"单选框_冰火岛挂机1", {866, 448}},
    {"单选框_冰火岛挂机2", {866, 471}},
    {"单选框_冰火岛挂机3", {866, 498}},
};

// Warms up with five passes over the skill bar, then presses the auto-farm key until its
// indicator shows. A death on the way is revived; on the ice-fire island the character then walks
// back to the farming point the player chose. Returns once the indicator is on screen.
void StartAutoFarm(Script& s);

}  // namespace qelvo
