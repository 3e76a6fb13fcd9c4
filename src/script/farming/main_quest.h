// The main quest (主线): followed step by step from the task list while the character's level
// allows it.
#pragma once

#include "script/script.h"

namespace qelvo {

// Clicks the quest's green step again and again until the game says the level is too low.
void RunMainQuest(Script& s);

}  // namespace qelvo
