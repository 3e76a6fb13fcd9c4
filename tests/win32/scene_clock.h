// The clock of a scene played by a Windows test program (the test COM server, the game window):
// it starts at the scenario's moment and follows the real clock from there, advanced by Sync.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/clock.h"

namespace qelvo {

class PacedClock : public VirtualClock {
 public:
  explicit PacedClock(int64_t start)
      : VirtualClock(start), origin_(std::chrono::steady_clock::now()) {}
  void Sync() {
    const int64_t real = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - origin_)
                             .count();
    if (real > ElapsedMs()) Advance(real - ElapsedMs());
  }

 private:
  const std::chrono::steady_clock::time_point origin_;
};

}  // namespace qelvo
