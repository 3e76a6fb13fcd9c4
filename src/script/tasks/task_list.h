// The task list: the hub every run returns to. A pass revives if needed, clears the screen,
// unfolds the game's task list, reads it entry by entry in a fixed order and starts the handler
// of each enabled task it sees; at its end it starts the chosen farming mode.
#pragma once

#include "script/script.h"

namespace qelvo {

// One pass over the game's task list.
void DispatchTaskList(Script& s);

// Runs passes of `pass` until one returns. A hand-back ends the pass and starts a new one from
// here, so the call stack never grows with the number of tasks done.
void RunTaskList(Script& s, void (*pass)(Script&) = DispatchTaskList);

}  // namespace qelvo
