// For the tests of the boss routines: a plugin that tells of every click, to stop a run where the
// routine hands over to a routine of another area of the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene_fixture.h"
#include "trace_steps.h"

namespace qelvo::test {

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
