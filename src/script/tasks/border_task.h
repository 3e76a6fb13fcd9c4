// The border task, its lottery, and the crusade.
#pragma once

#include "script/script.h"

namespace qelvo {

// Plays the border task whose entry was found at (x, y).
void RunBorderTask(Script& s, int x, int y);
// Draws the border-task lottery.
void BorderLottery(Script& s);
// Plays the crusade task.
void RunCrusade(Script& s);

}  // namespace qelvo
