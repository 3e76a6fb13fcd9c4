// The headless instance's clocks.
//
// The instance's clock starts at the scenario's clock and from then on follows the real clock. The
// poll ticks twice a real second and a run's waits take real time; the simulated plugin's rules
// see the same clock ("elapsed" counts from the instance's start).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "core/clock.h"

namespace qelvo {

// Starts at the scenario's moment and then keeps pace with the real clock.
class PacedClock : public VirtualClock {
 public:
  explicit PacedClock(int64_t start);
  int64_t NowLocalMs() override;
  void Sleep(int64_t ms, const StopToken& stop) override;

 private:
  void Sync();
  const std::chrono::steady_clock::time_point origin_;
  std::mutex mu_;
};

// The window's clock. It remembers, per thread, the moment it last told, which is the stamp of
// the log line that AppendLog has just written on that thread.
class StampClock : public Clock {
 public:
  explicit StampClock(Clock& inner) : inner_(inner) {}
  int64_t NowLocalMs() override { return last_ = inner_.NowLocalMs(); }
  void Sleep(int64_t ms, const StopToken& stop) override { inner_.Sleep(ms, stop); }
  static int64_t last() { return last_; }

 private:
  Clock& inner_;
  static thread_local int64_t last_;
};

}  // namespace qelvo
