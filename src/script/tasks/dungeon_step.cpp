/*
 * Polls the task list for one entry, clicks its pending word and starts the task's round through
 * the function pointer in DungeonTask. Since run returns void, HandBack covers a round that comes
 * back.
 */
#include "script/tasks/dungeon_step.h"

#include "script/events/timed_events.h"
#include "script/guards/popups.h"
#include "script/tasks/ring_entry.h"

namespace qelvo::tasks {

void NextDungeonStep(Script& s, const DungeonTask& task) {
  bool chosen = false;
  FindResult entry;
  while (!chosen) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 2000);
    entry = FindStrFast(s, kTaskList, task.entry, kTitleColor);
    if (!found(entry)) break;
    s.Log(task.seen_log);
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 1000);
    const FindResult word = FindStrFast(s, EntryLine({entry.x, entry.y}), task.pending, kGreen);
    // The title is there but offers nothing yet, so the list is read again, without a limit.
    if (!found(word)) continue;
    s.Log(task.take_log);
    ClickAt(s, word.x + 10, word.y + 5);
    chosen = true;
  }
  if (chosen) task.run(s, entry.x, entry.y);
  HandBack(s);
}

}  // namespace qelvo::tasks
