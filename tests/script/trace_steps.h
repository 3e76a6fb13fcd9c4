// The expected trace of a routine, written step by step as the routine takes them, each at its
// virtual moment: a log line, a wait, a click (ClickAt lands one pixel right and below, seen 120 ms
// in, and takes 230 ms), a key, an empty pop-up pass, an empty sweep of the boss hall's pop-ups,
// an empty check of the timed events, or another routine spliced in as it runs alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"

namespace qelvo::test {

// What the boss hall's pop-up sweep writes before its pass.
inline constexpr const char* kSweepLine = "查看中，！！！！！！！！！！！！";

class TraceSteps {
 public:
  explicit TraceSteps(int64_t start = 0) : now_(start) {}

  TraceSteps& Log(std::string message) {
    trace_.push_back(Logged(now_, std::move(message)));
    return *this;
  }
  TraceSteps& Wait(int64_t ms) {
    now_ += ms;
    return *this;
  }
  TraceSteps& Click(int x, int y) {
    trace_.push_back(Clicked(now_ + 120, x + 1, y + 1));
    now_ += 230;
    return *this;
  }
  TraceSteps& Key(int vk) {
    trace_.push_back({now_, "key", std::to_string(vk)});
    return *this;
  }
  // ClearPopups over a screen with none of its pop-ups: 300 ms.
  TraceSteps& Popups() { return Log(kPopupsLine).Wait(200).Log(kLeaveMapLine).Wait(100); }
  // SweepBossHallPopups over a screen with none of its pop-ups.
  TraceSteps& Sweep() { return Log(kSweepLine).Wait(200).Log(kLeaveMapLine); }
  // CheckTimedEvents when nothing applies.
  TraceSteps& Timed() {
    trace_ = Then(trace_, NothingTimed(now_));
    now_ += kNothingTimedMs;
    return *this;
  }
  // Another routine as it runs alone on `screen`, spliced in with its own duration.
  TraceSteps& Also(void (*routine)(Script&), std::vector<sim::Thing> screen = {}) {
    SceneFixture alone(std::move(screen));
    for (TraceRecord r : alone.Run(routine)) {
      r.ms += now_;
      trace_.push_back(std::move(r));
    }
    now_ += alone.elapsed();
    return *this;
  }

  const Trace& trace() const { return trace_; }
  int64_t now() const { return now_; }

 private:
  int64_t now_;
  Trace trace_;
};

}  // namespace qelvo::test
