// Switching the game's auto-farm on and keeping it on.
#pragma once

#include "script/script.h"

namespace qelvo {

// Warms up with five passes over the skill bar, then presses the auto-farm key until its
// indicator shows. A death on the way is revived; on the ice-fire island the character then walks
// back to the farming point the player chose. Returns once the indicator is on screen.
void StartAutoFarm(Script& s);

}  // namespace qelvo
