// The ring tasks of the day (daily and guild chains) and the reward dialog of a finished task.
#pragma once

#include "script/script.h"

namespace qelvo {

// Waits for the reward dialog of a finished task, answering deaths on the way, claims it and
// hands back. The border task claims its reward the same way.
[[noreturn]] void ClaimTaskReward(Script& s);
// Follows one ring of the task whose entry was found at (x, y) until the game offers the reward,
// claims it and goes on with the next ring. Hands back after 300 looks without the reward.
[[noreturn]] void RunRingTask(Script& s, int x, int y);
// Reads the ring-task entry again after a claim and starts its next step; hands back when the
// entry is gone.
[[noreturn]] void NextRingStep(Script& s);

}  // namespace qelvo
