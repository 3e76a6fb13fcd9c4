// Exact traces of the event handlers, written step by step as the handlers take them: a log line,
// a wait, a click (which takes 230 ms and lands one pixel down and right), a key, an empty pop-up
// pass. Also the scene pieces the handlers look for and a way to run a handler to its hand-back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "scene_fixture.h"
#include "script/guards/popups.h"
#include "trace_steps.h"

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
