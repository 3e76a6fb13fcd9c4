// The three Persian envoys (波斯三使) in the Persian map.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// True when `boss` names a member of the envoy families (first column of its table).
bool IsEnvoyBoss(std::string_view boss);

// Travels to `boss` when its announcement shows, and fights it.
void HuntEnvoyBoss(Script& s, std::string_view boss);
// The family member of `boss`: finds `list_text` in the boss hall's envoy list and travels.
void TravelToEnvoyBoss(Script& s, std::string_view boss, std::string_view list_text);
// Enters the Persian map of `boss`.
void EnterEnvoyMap(Script& s, std::string_view boss);
// Kills the envoy `name` whose map row is `row`, clicking the row at `at`.
void KillEnvoyBoss(Script& s, Region row, std::string_view name, Point at);
void RecheckEnvoyMap(Script& s);
void PickUpLoot(Script& s);

}  // namespace qelvo
