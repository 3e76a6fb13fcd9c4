// The field bosses (野外首领): eleven bosses over five field maps, listed in the boss hall's
// field-boss tab with a green mark on those that can be killed now. The player orders them in
// eleven slots; slot 1 is hunted without looking at its mark, slots 2 to 11 only when marked.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// Hunts the boss of slot 1, then goes on through slots 2 to 11 and hands back. Returns only when
// slot 1 names no boss.
void HuntFieldBosses(Script& s);

// Fights the field boss `boss` standing in its map, picks up the loot and goes on with slots 2
// to 11, which ends by handing back.
void KillFieldBoss(Script& s, std::string_view boss);

// The boss hunt of the field-boss hours: KillFieldBoss for the boss that "组合框_野外BOSS1" names
// by its index, "0" to "10" exactly; any other value does nothing.
void KillChosenFieldBoss(Script& s);

// Slots 2 to 11, each boss only when its green mark shows; then closes the hall and hands back.
void HuntFieldBossOrder(Script& s);

// One slot of 2 to 11, by its value as the profile holds it ("1" to "11"; "0" is no boss).
void GoToFieldBoss(Script& s, std::string_view slot_value);

// 1 when the hall shows the green mark of `boss`, 0 otherwise (and for a name it does not list).
int IsFieldBossKillable(Script& s, std::string_view boss);

// The fight of a boss of slots 2 to 11: like KillFieldBoss with a shorter limit, and it returns.
void KillOrderedFieldBoss(Script& s, std::string_view boss);

// Opens the boss hall afresh, waiting without limit until it shows, and clicks (x, y), the tab.
void OpenFieldBossHall(Script& s, int x, int y);

// The go buttons of the field-boss tab: the snow mountain's sits 20 px left of the others'.
inline constexpr Point kFieldGoButton{841, 588};
inline constexpr Point kSnowMountainGoButton{821, 588};

// Presses the go button `go` until the name `map` shows at the top right, answering the teleport
// prompt on the way, then closes the hall.
void TravelToFieldBossMap(Script& s, std::string_view map, Point go = kFieldGoButton);

// Closes the boss hall until its title is gone.
void CloseFieldBossHall(Script& s);

}  // namespace qelvo
