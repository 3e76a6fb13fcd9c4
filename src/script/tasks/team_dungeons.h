// Team dungeons: dungeons of the activity hall cleared by a party of players.
#pragma once

#include "script/script.h"

namespace qelvo {

// Opens the activity hall from the task entry at (x, y), collects its rewards and tries each
// dungeon the player enabled. Returns when none of them could be started.
void RunTeamDungeons(Script& s, int x, int y);
// Starts the dungeon of a hall row when the row shows it can be cleared.
void TryTeamDungeonRow(Script& s, int x1, int y1, int x2, int y2);
// Joins or creates a party, waits until it is full and inside, fights and leaves.
[[noreturn]] void RunTeamDungeonInstance(Script& s);
// Creates a party room that starts by itself when full.
void CreateTeamRoom(Script& s);
// Attacks the pending formation target of one row of the dungeon's target list.
void AttackPendingFormation(Script& s, int x1, int y1, int x2, int y2);
// Reads the team-dungeon entry again and starts the next dungeon; hands back when none is left.
[[noreturn]] void NextTeamDungeonStep(Script& s);

}  // namespace qelvo
