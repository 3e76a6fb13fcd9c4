#include "script/tasks/task_list.h"

namespace qelvo {

void DispatchTaskList(Script&) {
  // The task list is not read yet: a pass finds nothing to do, and the run ends.
}

void RunTaskList(Script& s, void (*pass)(Script&)) {
  for (;;) {
    try {
      pass(s);
      return;
    } catch (const HandBackSignal&) {
      if (s.on_hand_back) s.on_hand_back();
    }
  }
}

}  // namespace qelvo
