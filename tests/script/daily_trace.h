// An expected trace written step by step, as the daily tasks' routines run them: the pop-up pass
// and the timed-event check on an empty screen, waits, log lines and clicks, each at its virtual
// moment.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"

namespace qelvo::test {

inline constexpr const char* kPopupsOpening =
    "查看是否有游戏提示弹窗。。如发现脚本将自动处理。。请不要手动干扰、、、";
inline constexpr const char* kPopupsLeaving = "离开当前地图";

class DailySteps {
 public:
  // One empty ClearPopups: 300 ms.
  DailySteps& Popups() {
    trace_.push_back(Logged(now_, kPopupsOpening));
    trace_.push_back(Logged(now_ + 200, kPopupsLeaving));
    now_ += 300;
    return *this;
  }
  // One empty CheckTimedEvents.
  DailySteps& Timed() {
    trace_ = Then(trace_, NothingTimed(now_));
    now_ += kNothingTimedMs;
    return *this;
  }
  DailySteps& Wait(int64_t ms) {
    now_ += ms;
    return *this;
  }
  DailySteps& Log(std::string message) {
    trace_.push_back(Logged(now_, std::move(message)));
    return *this;
  }
  // ClickAt(x, y): the plugin sees (x + 1, y + 1) 120 ms in; the whole click takes 230 ms.
  DailySteps& Click(int x, int y) {
    trace_.push_back(Clicked(now_ + 120, x + 1, y + 1));
    now_ += 230;
    return *this;
  }
  // Another routine as it runs alone on `screen`, spliced in with its own duration.
  DailySteps& Also(void (*routine)(Script&), std::vector<sim::Thing> screen = {}) {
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
  Trace trace_;
  int64_t now_ = 0;
};

}  // namespace qelvo::test
