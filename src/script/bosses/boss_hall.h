// The boss hall: the game's list of bosses, opened from an icon in the top bar, with a tab each
// for faction bosses, Persian envoys, world bosses and border bosses. Each row shows a boss's
// name and, on its right, 可击杀 (killable now), a waiting mark (respawn near) or nothing.
#pragma once

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// Opens the hall unless it is open already (waiting, without limit, until it shows), then picks
// the tab and the boss's row.
void OpenBossHall(Script& s, Point tab, Point row);

// Opens the hall on the tab and scans the list for the first boss that respawns or can be killed.
// `row` is taken so that it fits wherever OpenBossHall does, and not used: the list is scanned.
void OpenBossHallAndFindBoss(Script& s, Point tab, Point row = {});

// Looks down the open tab for a waiting mark or a killable boss, paging once per pass, and clicks
// the first it sees. After five passes without one it closes the hall and hands back.
void FindRespawnedBoss(Script& s);

// Clicks the list point `at` unless the hall says the character's level is too low for that boss;
// then it closes the hall and hands back.
void ClickUnlessLevelTooLow(Script& s, Point at);

// The pop-up pass run after switching hall tabs: claims pending rewards first, then a shorter
// ClearPopups that leaves the hall itself alone.
void SweepBossHallPopups(Script& s);

}  // namespace qelvo
