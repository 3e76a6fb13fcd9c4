// Death and revival. The game shows a death dialog with two revive buttons: on the spot, or
// normal revive at the revival point. A revived character usually stands far from its work, so
// most forms then unfold the small map of the area it works in, from which the caller travels
// back.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// Revives by the player's choice of button, then unfolds the border small map. Nothing at all
// when the death dialog is not there.
void Revive(Script& s);

// Revives by the player's choice of button; no map (the field bosses).
void ReviveNoMap(Script& s);

// Revives on the spot whatever the options say, then unfolds the faction branch map.
void ReviveFactionMap(Script& s);

// Revives on the spot whatever the options say, then unfolds the Persian map.
void RevivePersianMap(Script& s);

// The pieces that other routines check death with inline.

// True when the death dialog is on screen.
bool DeathDialogShows(Script& s);

// When the revive buttons are offered, presses those the player chose: on the spot first, then
// normal revive, each followed by a second's wait. False when the buttons are not there.
bool PressReviveByOptions(Script& s);

// When the death dialog shows: logs the line, presses normal revive without looking for the
// buttons and waits `wait_ms`. True when the character was dead. The task list, the border task,
// the auto-farm start and the farming modes revive so.
bool ReviveNormally(Script& s, int wait_ms = 3000);

// When the death dialog shows: logs `log` and, when the buttons are offered, presses normal
// revive and waits a second. True when the character was dead. Leaving a timed activity and the
// event handlers revive so.
bool ReviveNormallyWhenOffered(Script& s, std::string_view log = "死亡复活处理");

// When the map name area shows the character died in the wilderness, runs `Revive`.
void ReviveIfDeadInWilds(Script& s);

}  // namespace qelvo
