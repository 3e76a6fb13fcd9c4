// Boss announcements in the chat and the timed events of the day, looked at between the steps of
// every long-running routine.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// Sends the character to an announced boss or into an open timed event; returns when there is
// nothing to do. A boss trip or event that finishes hands back to the task list.
void CheckTimedEvents(Script& s);

// Opens the event panel, waiting without limit until it shows, and hands over to the handler of
// `event`. A name without a handler only opens the panel.
void JoinEvent(Script& s, std::string_view event);

// The boss check of the event handlers while they wait inside an event (no field bosses here).
void CheckBossesDuringEvent(Script& s);

}  // namespace qelvo
