#pragma once

#include "script/script.h"

namespace qelvo {

// One run of the script after the game window is bound: the priority boss check, the boss hall
// panels, the main quest, then the task list until it finds nothing more to do.
void MainLoop(Script& s);

}  // namespace qelvo
