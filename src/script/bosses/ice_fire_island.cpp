#include "script/bosses/ice_fire_island.h"

#include "script/bosses/wilderness.h"
#include "script/screen.h"

namespace qelvo {

namespace {

// One look at the map name; on the island, one press of the leave button. True when pressed.
bool LeaveOnce(Script& s) {
  Delay(s, 300);
  if (!MapNameShows(s, "冰火岛")) return false;
  s.Log("发现冰火岛");
  UnfoldBorderSmallMap(s);
  // Pressed even when the small map could not be unfolded.
  ClickAt(s, screen::kSmallMapLeave);
  Delay(s, 3000);
  return true;
}

}  // namespace

void LeaveIceFireIsland(Script& s) {
  LeaveOnce(s);
}

void LeaveIceFireIslandToTasks(Script& s) {
  if (!LeaveOnce(s)) return;
  while (LeaveOnce(s)) {
  }
  // Off the island now: after leaving it, the task list starts afresh.
  HandBack(s);
}

}  // namespace qelvo
