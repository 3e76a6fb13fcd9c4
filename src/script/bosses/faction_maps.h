// What the boss maps share: the faction branch map and the Persian map have the same
// layout (a small map whose rows show each boss as up or as red respawn digits, a buy dialog for
// the dungeon scroll, the same loot), and every boss map has the same target frame and chat
// notices.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// The whole of an integer text: leading blanks, a sign and the digits that follow; anything else
// (empty or non-numeric text) gives 0.
int TextToInt(std::string_view text);

// The boss's kill notice in the chat.
FindResult FindKillNotice(Script& s, std::string_view name);
// The orange frame of a selected target.
FindResult FindTargetFrame(Script& s);
// No target: Tab selects the nearest one.
void PressTab(Script& s);
// Skill one from the skill bar.
void PressSkillOne(Script& s);
constexpr std::string_view kSkillOneOption = "选择框_BOSS技能1";

// The faction and Persian maps.

FindResult FindMapName(Script& s, std::string_view name);
FindResult FindBuyDialog(Script& s);
FindResult FindPremiumPrompt(Script& s);
// The boss's HP in the map's status panel; counts as there on its x alone.
bool BossHpShows(Script& s);
// A small map row's green dot: the boss is up.
FindResult FindGreenDot(Script& s, Region row);
// The fold-out arrow of the small map, in its place at the right edge.
FindResult FindMapArrow(Script& s, std::string_view delta);
// The fold-out arrow beside a small map found at `map`, pressed when it is there.
bool UnfoldMapAt(Script& s, Point map, std::string_view log);

// Reads a row's red respawn digits, logs them after `prefix` and gives them as a number.
int ReadRespawn(Script& s, Region digits, std::string_view prefix);

FindResult FindLootColours(Script& s);
FindResult FindLootList1(Script& s);
FindResult FindLootList2(Script& s);
FindResult FindLootList3(Script& s);

// The pick-up time of the profile, as a number of X presses.
int PickUpPresses(Script& s);
// `presses` passes of: `log`, the revive of the map when given, X, a short wait.
void PressPickUp(Script& s, int presses, std::string_view log, void (*revive)(Script&));
// X pressed 100 times over two seconds, for loot left on the ground.
void PressPickUpHundred(Script& s);

}  // namespace qelvo
