#include "script/tasks/ring_tasks.h"

namespace qelvo {

void ClaimTaskReward(Script&) {
  // Not played yet: the task is left as the game shows it.
}

void RunRingTask(Script&, int, int) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
