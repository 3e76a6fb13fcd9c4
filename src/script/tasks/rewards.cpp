/*
 * Clicks reward icons in the hall's left column until a look finds none; without an icon at the
 * start it returns at once.
 */
#include "script/tasks/rewards.h"

#include "script/events/timed_events.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"

namespace qelvo {

using guards::kDelta;

void ClaimRewardIcons(Script& s, int cx, int cy) {
  constexpr Region kColumn{148, 84, 214, 539};
  Delay(s, 300);
  FindResult icon = FindPic(s, kColumn, "领取奖励图标.bmp", kDelta);
  if (!found(icon)) return;
  s.Log("发现可以领取奖励");
  ClickAt(s, icon.x + 10, icon.y + 15);
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    // The column is searched anew each time, so the click follows an icon that has moved.
    icon = FindPic(s, kColumn, "领取奖励图标.bmp", kDelta);
    if (found(icon)) {
      ClickAt(s, icon.x + 10, icon.y + 15);
      Delay(s, 800);
      ClickAt(s, cx, cy);
    }
  } while (found(icon));
}

}  // namespace qelvo
