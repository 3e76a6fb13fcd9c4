// The boss maps looked at from inside: when the character already stands in a border, faction or
// envoy map, the map's small map shows a killable mark beside each boss row that can be fought now.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// The two border maps and their three rows each.
enum class BorderMap { kWilds, kIceFire };

// How a caller looks for the border small map: the wait before the look, and the delta colour of
// the small-map and fold-arrow templates.
struct SmallMapLook {
  int wait_ms = 500;
  std::string_view delta = "222222";
};

// Unfolds the border small map, kills each enabled boss whose row shows killable (the first row's
// option gates the other two), and presses the small map's leave button. False, having done
// nothing more than the wait and the look, when the small map is not there.
bool RunBorderMapPass(Script& s, BorderMap map, SmallMapLook look);

// The faction branch map of 飞羽帮 and the Persian map of the three envoys: kill each enabled boss
// whose row shows killable, then leave by the small map.
void RunFactionMapPass(Script& s);
void RunEnvoyMapPass(Script& s);

}  // namespace qelvo
