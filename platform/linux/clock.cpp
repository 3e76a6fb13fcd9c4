/*
 * Keeps a virtual clock level with real time: each reading, and each sleep that runs its full
 * length, moves it forward by whatever it lags behind the steady clock.
 */
#include "clock.h"

namespace qelvo {

using Steady = std::chrono::steady_clock;

PacedClock::PacedClock(int64_t start) : VirtualClock(start), origin_(Steady::now()) {}

int64_t PacedClock::NowLocalMs() {
  Sync();
  return VirtualClock::NowLocalMs();
}

void PacedClock::Sleep(int64_t ms, const StopToken& stop) {
  stop.ThrowIfStopped();
  if (ms > 0 && !stop.SleepFor(ms)) throw StopSignal{};
  Sync();
}

void PacedClock::Sync() {
  // Held over measuring and advancing, so two threads cannot both add the same lag.
  std::lock_guard<std::mutex> lock(mu_);
  const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - origin_);
  const int64_t behind = StartLocalMs() + real.count() - VirtualClock::NowLocalMs();
  if (behind > 0) Advance(behind);
}

thread_local int64_t StampClock::last_ = 0;

}  // namespace qelvo
