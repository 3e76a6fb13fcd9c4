// The ring tasks of the day and the rewards of the task list.
#pragma once

#include "script/script.h"

namespace qelvo {

// Claims the reward of a finished task.
void ClaimTaskReward(Script& s);
// Plays the ring task whose entry was found at (x, y).
void RunRingTask(Script& s, int x, int y);

}  // namespace qelvo
