// The boss hall: the game's list of bosses, opened from an icon in the top bar, with a tab each
// for faction bosses, Persian envoys, world bosses and border bosses. Each row shows a boss's
// name and, on its right, 可击杀 (killable now), a waiting mark (respawn near) or nothing.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// The hall's name in the title strip: the hall is open.
FindResult FindHallHeader(Script& s);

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

// The first steps of every travel routine of the hall's tabs. Looks for `list_text` in the open
// tab's list; when its row shows 可击杀, writes `killable_log`, when it shows a waiting mark,
// `waiting_log` (an empty line is not written), and clicks the point where that mark was found.
// False, with nothing clicked, when the list has no such row or the row shows neither.
bool ClickHallListMark(Script& s, std::string_view list_text, std::string_view killable_log,
                       std::string_view waiting_log);

// The pop-up pass run after switching hall tabs: claims pending rewards first, then a shorter
// ClearPopups that leaves the hall itself alone.
void SweepBossHallPopups(Script& s);

}  // namespace qelvo
