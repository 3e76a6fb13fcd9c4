// The pop-ups the game throws up on its own (item prompts, equipment offers, adverts, idle and
// disconnection notices, the faction-war invitation, panels left open) and the routine that
// dismisses them before a search looks at the screen.
#pragma once

#include "script/script.h"

namespace qelvo {

// One pass over every known pop-up in a fixed order, dismissing each one found; a dismissal does
// not end the pass. Safe to call at any time, any number of times.
void ClearPopups(Script& s);

// Folds away the "grow stronger" list at the right edge when it is unfolded.
void CloseStrongerList(Script& s);

}  // namespace qelvo
