// Exact traces of the event handlers, written step by step as the handlers take them: a log line,
// a wait, a click (which takes 230 ms and lands one pixel down and right), a key, an empty pop-up
// pass. Also the scene pieces the handlers look for and a way to run a handler to its hand-back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "scene_fixture.h"
#include "script/guards/popups.h"

namespace qelvo::test {

// What one pop-up pass logs on a screen without pop-ups, and how long it takes.
inline const Trace& EmptyPopupPass() {
  static const Trace pass = [] {
    SceneFixture f;
    return f.Run(ClearPopups);
  }();
  return pass;
}
inline int64_t EmptyPopupPassMs() {
  static const int64_t ms = [] {
    SceneFixture f;
    f.Run(ClearPopups);
    return f.elapsed();
  }();
  return ms;
}

class Steps {
 public:
  explicit Steps(int64_t start = 0) : t_(start) {}

  Steps& Log(std::string message) {
    trace_.push_back(Logged(t_, std::move(message)));
    return *this;
  }
  Steps& Wait(int64_t ms) {
    t_ += ms;
    return *this;
  }
  Steps& Click(int x, int y) {
    trace_.push_back(Clicked(t_ + 120, x + 1, y + 1));
    t_ += 230;
    return *this;
  }
  Steps& Key(int vk) {
    trace_.push_back({t_, "key", std::to_string(vk)});
    return *this;
  }
  Steps& Popups() {
    for (const TraceRecord& r : EmptyPopupPass()) trace_.push_back({t_ + r.ms, r.kind, r.detail});
    t_ += EmptyPopupPassMs();
    return *this;
  }

  const Trace& trace() const { return trace_; }
  int64_t at() const { return t_; }

 private:
  int64_t t_;
  Trace trace_;
};

// Runs a handler; true when it ended by handing back to the task list.
template <typename Routine>
bool HandsBack(SceneFixture& f, Routine&& routine) {
  try {
    f.Run(std::forward<Routine>(routine));
  } catch (const HandBackSignal&) {
    return true;
  }
  return false;
}

// A reaction at a moment of the virtual local clock.
inline sim::Rule AtClock(int64_t local_ms, std::vector<std::string> remove,
                         std::vector<sim::Thing> add = {}) {
  sim::Rule rule;
  rule.when = sim::Rule::When::kClock;
  rule.moment = local_ms;
  rule.remove = std::move(remove);
  rule.add = std::move(add);
  return rule;
}

inline int64_t Today(int hour, int minute, int second = 0) {
  return FromLocalTime(2026, 12, 14, hour, minute, second);
}

}  // namespace qelvo::test
