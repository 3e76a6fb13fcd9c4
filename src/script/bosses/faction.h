// The faction bosses: the five hall masters of 飞羽帮 in the faction branch map.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// True when `boss` names a member of the faction families (first column of its table).
bool IsFactionBoss(std::string_view boss);

// Travels to `boss` when its announcement shows, and fights it.
void HuntFactionBoss(Script& s, std::string_view boss);
// The family member of `boss`: finds `list_text` in the boss hall's faction list and travels.
void TravelToFactionBoss(Script& s, std::string_view boss, std::string_view list_text);
// Enters the faction branch map of `boss`.
void EnterFactionMap(Script& s, std::string_view boss);
// Kills the faction boss `name` whose map row is `row`, clicking the row at `at`.
void KillFactionBoss(Script& s, Region row, std::string_view name, Point at);
void RecheckFactionMap(Script& s);
void RecheckFactionMapAndLeave(Script& s);
// The boss skill pressed while a faction boss or an envoy is fought.
void CastBossSkill(Script& s);

}  // namespace qelvo
