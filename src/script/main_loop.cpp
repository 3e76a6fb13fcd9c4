#include "script/main_loop.h"

#include "script/bosses/priority.h"
#include "script/farming/main_quest.h"
#include "script/guards/panels.h"
#include "script/tasks/task_list.h"

namespace qelvo {

void MainLoop(Script& s) {
  try {
    if (s.On("选择框_优先检测BOSS")) CheckPriorityBosses(s);
    CloseBossHallPanels(s);
    if (s.On("选择框_主线任务")) RunMainQuest(s);
  } catch (const HandBackSignal&) {
    // A boss trip or the main quest handed back: go on with the task list.
    s.NoteHandBack();
  }
  RunTaskList(s);
}

}  // namespace qelvo
