// The fight with a field boss once the character stands in its map: the game's auto-farm kept
// off, skill bursts when the boss appears and at the spawn half hours, the boss's red name
// clicked at first sight, revivals, and the loot picked up after its kill notice.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// The differences between slot 1's fight and that of slots 2 to 11.
struct FieldFight {
  int limit;               // iterations before giving up on a boss that never dies
  bool wait_before_halls;  // its 300 ms wait comes before the look for other halls
};
inline constexpr FieldFight kSlotOneFight{119, false};
inline constexpr FieldFight kOrderedFight{59, true};

// Fights `boss` (its kill notice names it) until it dies, the iterations run out, or the
// one-hit option ends the fight after a burst; then picks up the loot.
void FightFieldBoss(Script& s, std::string_view boss, const FieldFight& fight);

}  // namespace qelvo
