#include "script/bosses/ice_fire_island.h"

#include "script/bosses/wilderness.h"

namespace qelvo {

void LeaveIceFireIsland(Script& s) {
  Delay(s, 300);
  if (!MapNameShows(s, "冰火岛")) return;
  s.Log("发现冰火岛");
  UnfoldBorderSmallMap(s);
  // The leave point of the unfolded small map; pressed even when it could not be unfolded.
  ClickAt(s, 931, 535);
  Delay(s, 3000);
}

}  // namespace qelvo
