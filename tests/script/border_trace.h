// Builds the expected trace of a boss routine step by step, keeping the virtual time as the
// routine spends it: a click takes ClickAt's 230 ms and is seen 120 ms in, a pop-up pass over an
// empty screen takes 300 ms.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene_fixture.h"

namespace qelvo::test {

inline constexpr const char* kClearPopupsLine =
    "查看是否有游戏提示弹窗。。如发现脚本将自动处理。。请不要手动干扰、、、";
inline constexpr const char* kSweepLine = "查看中，！！！！！！！！！！！！";
inline constexpr const char* kLeaveMapLine = "离开当前地图";

struct TraceBuilder {
  Trace trace;
  int64_t ms = 0;

  TraceBuilder& Log(const std::string& message) {
    trace.push_back(Logged(ms, message));
    return *this;
  }
  TraceBuilder& Click(int x, int y) {
    trace.push_back(Clicked(ms + 120, x + 1, y + 1));
    ms += 230;
    return *this;
  }
  TraceBuilder& Wait(int64_t d) {
    ms += d;
    return *this;
  }
  TraceBuilder& Key(int vk) {
    trace.push_back({ms, "key", std::to_string(vk)});
    return *this;
  }
  // ClearPopups over a screen with none of its pop-ups.
  TraceBuilder& Popups() { return Log(kClearPopupsLine).Wait(200).Log(kLeaveMapLine).Wait(100); }
  // SweepBossHallPopups over a screen with none of its pop-ups.
  TraceBuilder& Sweep() { return Log(kSweepLine).Wait(200).Log(kLeaveMapLine); }
};

// Tells of every click, so that a test can stop the run where the routine hands over to a
// routine of another area of the game.
class ClickWatchPlugin : public sim::SimPlugin {
 public:
  using SimPlugin::SimPlugin;
  int LeftClick() override {
    const int r = SimPlugin::LeftClick();
    if (on_click) on_click(pointer());
    return r;
  }
  std::function<void(Point)> on_click;
};

inline SceneFixture::PluginMaker WatchingClicks() {
  return [](VirtualClock& clock, std::vector<sim::Thing> screen, std::vector<sim::Rule> rules,
            sim::SimPlugin::Recorder record) {
    return std::make_shared<ClickWatchPlugin>(clock, std::move(screen), std::move(rules),
                                              std::move(record));
  };
}

// Stops the run at the `n`-th ClickAt(x, y), which lands on (x + 1, y + 1); the fixture must
// have been made with WatchingClicks().
inline void StopAtClick(SceneFixture& f, Point at, int n = 1) {
  auto& plugin = static_cast<ClickWatchPlugin&>(f.plugin());
  plugin.on_click = [&f, at, n, count = 0](Point where) mutable {
    if (where.x == at.x + 1 && where.y == at.y + 1 && ++count == n) f.stop().RequestStop();
  };
}

}  // namespace qelvo::test
