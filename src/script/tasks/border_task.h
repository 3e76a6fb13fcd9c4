// The border task with its lottery, and the crusade.
#pragma once

#include "script/script.h"

namespace qelvo {

// Follows one stretch of border kills of the entry found at (x, y), claims what the entry offers
// on the way, and goes on with the entry's next step; hands back after 300 looks.
[[noreturn]] void RunBorderTask(Script& s, int x, int y);
// Reads the border entry again and starts its next step; hands back when it is gone.
[[noreturn]] void NextBorderStep(Script& s);
// Waits through the border-task lottery until the game claims it by itself, closes it and hands
// back.
[[noreturn]] void BorderLottery(Script& s);
// Accepts or continues a crusade in its panel, fights it to the end and goes on with the next.
[[noreturn]] void RunCrusade(Script& s);
// Reads the crusade entry again and starts the next crusade; hands back when none is offered.
[[noreturn]] void NextCrusadeStep(Script& s);

}  // namespace qelvo
