// Soul refining ("炼魂"): a farming mode that hunts one chosen monster on one chosen map, both
// picked in the game's soul-refining panel.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// Opens the panel, picks the chosen map and monster, travels there and farms with
// `SoulRefineLoop` until it hands back.
void SoulRefining(Script& s);
// Fights, claims rewards and casts skills for up to 30 passes, then switches the game's auto-farm
// on and hands back. A death starts `SoulRefining` over.
void SoulRefineLoop(Script& s);
// Clicks the monster at (x, y) in the panel, reopening the panel when needed, until the map name
// shows `arrival`. No limit.
void TravelToSoulMonster(Script& s, int x, int y, std::string_view arrival);

}  // namespace qelvo
