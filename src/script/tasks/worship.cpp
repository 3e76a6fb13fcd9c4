/*
 * Works through the worship screens in two waits without a pass limit: the first clicks the task
 * entry again until a button's text shows, the second only watches for the dialog's text.
 */
#include "script/tasks/worship.h"

#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/popups.h"

namespace qelvo {

void RunWorship(Script& s) {
  constexpr std::string_view kGreen = "00ff00-030303";
  // The green task entry is clicked again on every look until the panel's button shows.
  FindResult button;
  for (;;) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    button = FindStrFast(s, {567, 207, 744, 324}, "膜拜", "fafaf3-000000");
    if (button.x >= 0 || button.y >= 0) break;
    const FindResult entry = FindStrFast(s, {817, 214, 1077, 422}, "膜拜", kGreen);
    if (found(entry)) {
      s.Log("膜拜任务");
      ClickAt(s, entry.x + 10, entry.y + 5);
    }
  }
  s.Log("膜拜任务111");
  ClickAt(s, button.x + 10, button.y + 5);

  FindResult dialog;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    // Only whether the text shows matters here: the clicks after the loop go to fixed points, not
    // to the match.
    dialog = FindStrFast(s, {234, 146, 389, 289}, "膜拜", kGreen);
  } while (missed(dialog));

  s.Log("膜拜任务");
  ClickAt(s, 362, 493);
  s.Log("完成免费膜拜任务");
  ClickAt(s, 831, 108);
}

}  // namespace qelvo
