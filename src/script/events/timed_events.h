// Boss announcements in the chat and the timed events of the day, looked at between the steps of
// every long-running routine.
#pragma once

#include "script/script.h"

namespace qelvo {

// Sends the character to an announced boss or into an open timed event; returns when there is
// nothing to do. A boss trip or event that finishes hands back to the task list.
void CheckTimedEvents(Script& s);

}  // namespace qelvo
