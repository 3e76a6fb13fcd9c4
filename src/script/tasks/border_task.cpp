#include "script/tasks/border_task.h"

namespace qelvo {

void RunBorderTask(Script&, int, int) {
  // Not played yet: the task is left as the game shows it.
}

void BorderLottery(Script&) {
  // Not played yet: the task is left as the game shows it.
}

void RunCrusade(Script&) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
