// The world bosses: hunted when their announcement shows, or sent for from the boss hall.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// True when `boss` names a member of the world-boss family (first column of its table).
bool IsWorldBoss(std::string_view boss);

// Travels to the world boss `boss` when its announcement shows, and fights it.
void HuntWorldBoss(Script& s, std::string_view boss);
// Fights the world boss `boss` once the character stands at it.
void KillWorldBoss(Script& s, std::string_view boss);
// Finds `list_text` in the boss hall's world list and travels there.
void TravelToWorldBoss(Script& s, std::string_view list_text);
// Fights the world boss reached from the boss hall.
void KillWorldBossFromHall(Script& s);

}  // namespace qelvo
