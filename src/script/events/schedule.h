// The day's timed events: the rows of the schedule, each an event with its window of the clock,
// its option and its done mark.
#pragma once

#include "script/script.h"

namespace qelvo {

// The two walks of the schedule differ only in some log lines. A is taken when the event list's
// green "ended" text shows, B when its score template shows.
enum class SchedulePass { kA, kB };

// Walks every row against one reading of the clock and joins each row whose tests pass. A joined
// event that ends hands back to the task list, so the rest of the walk is then not reached.
void RunSchedulePass(Script& s, SchedulePass pass);

}  // namespace qelvo
