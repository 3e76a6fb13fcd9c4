// The skill bar at the bottom of the screen. The game's auto-farm fights on its own; these
// passes add the skills the player has put on the bar and enabled.
#pragma once

#include "script/script.h"

namespace qelvo {

// A wait of 10 to 30 ms, drawn anew from the run's random source each time, so a run with a
// given seed waits the same every time.
void RandomPause(Script& s);

// One pass over the enabled skills: each is pressed by its hot key and clicked on its slot.
// Nothing at all when no skill is enabled.
void CastSkills(Script& s);

// A lighter pass that only clicks the enabled slots (skill 9 has no slot and gets its key).
void ClickSkillBar(Script& s);

// `ClickSkillBar` as the battle events play it: skill 9 gets the back-quote key before its own.
void ClickSkillBarWithBackQuote(Script& s);

}  // namespace qelvo
