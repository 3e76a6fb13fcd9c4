// The run's clock on Windows: local time from the system, and Delay as the game's script expects
// it: a waitable timer waited on together with the thread's message queue, so the waiting thread
// still serves its window messages, and woken at once by a stop.
#pragma once

#include "core/clock.h"

namespace qelvo {

class WinClock : public Clock {
 public:
  int64_t NowLocalMs() override;
  // Throws StopSignal at once when `stop` is set before or during the wait.
  void Sleep(int64_t ms, const StopToken& stop) override;
};

}  // namespace qelvo
