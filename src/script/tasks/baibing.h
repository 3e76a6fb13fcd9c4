// The hundred-weapons challenge ("百兵") of the activity hall.
#pragma once

#include "script/script.h"

namespace qelvo {

// Plays one hundred-weapons challenge, resetting it first when the hall offers the reset; then
// looks at the task entry again.
void RunBaibing(Script& s);
// Reads the task entry again: while it still offers a challenge, plays another. Always hands back.
void NextBaibingStep(Script& s);

}  // namespace qelvo
