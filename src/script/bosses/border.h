// The border bosses of the two border maps (蛮荒之地 and the ice-fire map): kill one from its row
// of the small map, travel to one from the boss hall, hunt one when its announcement shows.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// True when `boss` names a member of the border families: a name of the first column of the
// border boss table, or the text of its Name column.
bool IsBorderBoss(std::string_view boss);

// Kills the border boss `name` whose small-map row is `row`, clicking the row at `at`.
void KillBorderBoss(Script& s, std::string_view name, Region row, Point at);
// Travels to `boss` when its announcement shows, and fights it.
void HuntBorderBoss(Script& s, std::string_view boss);
// Looks at the border small map again after a kill.
void RecheckBorderBosses(Script& s);
// The family member of `boss`: finds `list_text` in the boss hall's border list and travels.
void TravelToBorderBoss(Script& s, std::string_view boss, std::string_view list_text);
// The family member of `boss` for the other server's border map.
void CheckOtherServerBorderBoss(Script& s, std::string_view boss);

}  // namespace qelvo
