// Panels that earlier steps leave open, the world-boss map and the task list at the right edge.
#pragma once

#include "script/script.h"

namespace qelvo {

// Closes the boss hall and the character and treasure panels.
void CloseBossHallPanels(Script& s);

// Leaves the world-boss map by whichever exit button it shows.
void LeaveWorldBossMap(Script& s);

// Unfolds the task list on the right edge of the screen; nothing when it is already unfolded.
void OpenTaskList(Script& s);

}  // namespace qelvo
