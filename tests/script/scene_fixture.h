// A small simulated game for tests of script routines: a Script over a SimPlugin on a virtual
// clock, options and event marks held in maps, and one trace of everything the routine did (log
// lines, clicks, keys), each stamped with the virtual milliseconds since the start.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/plugin_table.h"
#include "core/clock.h"
#include "script/script.h"
#include "sim/pixel_plugin.h"
#include "sim/scene.h"
#include "sim/sim_plugin.h"

namespace qelvo::test {

// One line of the trace, as `qelvo-pilot sim --trace` prints it: "230	click	884,451".
struct TraceRecord {
  int64_t ms = 0;
  std::string kind;    // "log", "click", "key", "keydown", "keyup"
  std::string detail;  // the message, "x,y" of the pointer, or the key code
  bool operator==(const TraceRecord&) const = default;
};
using Trace = std::vector<TraceRecord>;

inline void PrintTo(const TraceRecord& r, std::ostream* os) {
  *os << r.ms << '\t' << r.kind << '\t' << r.detail;
}

inline TraceRecord Logged(int64_t ms, std::string message) {
  return {ms, "log", std::move(message)};
}
// A click as the plugin saw it: ClickAt(x, y) lands on (x + 1, y + 1).
inline TraceRecord Clicked(int64_t ms, int x, int y) {
  return {ms, "click", std::to_string(x) + "," + std::to_string(y)};
}

// The two lines of one pop-up pass (ClearPopups) over a screen without pop-ups, 200 ms apart;
// the pass takes 300 ms. The second is also what other guards write when they leave a map.
inline constexpr const char* kPopupsLine =
    "查看是否有游戏提示弹窗。。如发现脚本将自动处理。。请不要手动干扰、、、";
inline constexpr const char* kLeaveMapLine = "离开当前地图";

class MapOptions : public OptionSource {
 public:
  std::string ReadOption(std::string_view key) override {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
  std::map<std::string, std::string, std::less<>> values;
};

class MapMarks : public MarkBoard {
 public:
  std::string Caption(std::string_view label) override {
    auto it = captions.find(label);
    return it == captions.end() ? std::string() : it->second;
  }
  void SetCaption(std::string_view label, std::string_view caption) override {
    captions[std::string(label)] = std::string(caption);
  }
  std::map<std::string, std::string, std::less<>> captions;
};

class SceneFixture {
 public:
  // Makes the run's plugin; a test may put a SimPlugin of its own making in its place.
  using PluginMaker = std::function<std::shared_ptr<sim::SimPlugin>(
      VirtualClock&, std::vector<sim::Thing>, std::vector<sim::Rule>, sim::SimPlugin::Recorder)>;

  // The scene starts on 2026-12-14 09:00:00, a Monday, unless told otherwise.
  explicit SceneFixture(std::vector<sim::Thing> screen = {}, std::vector<sim::Rule> rules = {},
                        const PluginMaker& make = {},
                        int64_t start_local_ms = FromLocalTime(2026, 12, 14, 9, 0, 0))
      : clock_(start_local_ms),
        plugin_(Make(make, std::move(screen), std::move(rules))),
        window_(table_.Add(plugin_)),
        log_(*this),
        script_(table_, window_, clock_, stop_, log_, options_, marks_) {}
  SceneFixture(const SceneFixture&) = delete;
  SceneFixture& operator=(const SceneFixture&) = delete;

  Script& script() { return script_; }
  sim::SimPlugin& plugin() { return *plugin_; }
  VirtualClock& clock() { return clock_; }
  StopToken& stop() { return stop_; }
  void SetOption(std::string key, std::string value) { options_.values[key] = std::move(value); }
  MapMarks& marks() { return marks_; }

  // Runs `routine` on the script; the trace of everything so far.
  template <typename Routine>
  const Trace& Run(Routine&& routine) {
    routine(script_);
    return trace_;
  }

  const Trace& trace() const { return trace_; }
  int64_t elapsed() const { return clock_.ElapsedMs(); }
  std::vector<std::string> logs() const { return Details("log"); }
  std::vector<std::string> clicks() const { return Details("click"); }

  // Told of every log line after it is traced, e.g. to stop the run.
  std::function<void(std::string_view)> on_log;

  // A routine still logging or clicking after this much virtual time is stopped, so one that
  // never ends fails its test (with a StopSignal) instead of hanging it.
  int64_t limit_ms = 10 * 60 * 1000;

 private:
  class RecordingLog : public LogSink {
   public:
    explicit RecordingLog(SceneFixture& f) : f_(f) {}
    void AppendLog(std::string_view message) override {
      f_.Record("log", std::string(message));
      if (f_.on_log) f_.on_log(message);
    }

   private:
    SceneFixture& f_;
  };

  void Record(std::string kind, std::string detail) {
    trace_.push_back({clock_.ElapsedMs(), std::move(kind), std::move(detail)});
    if (clock_.ElapsedMs() > limit_ms) stop_.RequestStop();
  }

  std::vector<std::string> Details(std::string_view kind) const {
    std::vector<std::string> out;
    for (const TraceRecord& r : trace_)
      if (r.kind == kind) out.push_back(r.detail);
    return out;
  }

  std::shared_ptr<sim::SimPlugin> Make(const PluginMaker& make, std::vector<sim::Thing> screen,
                                       std::vector<sim::Rule> rules) {
    sim::SimPlugin::Recorder record = [this](const std::string& kind, const std::string& detail) {
      Record(kind, detail);
    };
    if (make) return make(clock_, std::move(screen), std::move(rules), std::move(record));
    // The whole suite runs a second time with the scenes drawn as pixels; scenes that put
    // things on each other (on purpose, to test which one a search finds) keep their symbols.
    const char* pixels = std::getenv("QELVO_PIXELS");
    if (pixels && *pixels) {
      auto plugin = std::make_shared<sim::PixelPlugin>(clock_, std::move(screen), std::move(rules),
                                                       std::move(record));
      plugin->AnswerTouchingScenesBySymbols();
      return plugin;
    }
    return std::make_shared<sim::SimPlugin>(clock_, std::move(screen), std::move(rules),
                                            std::move(record));
  }

  // In this order: the plugin records into the trace on the clock, the script uses them all.
  VirtualClock clock_;
  StopToken stop_;
  PluginTable table_;
  Trace trace_;
  std::shared_ptr<sim::SimPlugin> plugin_;
  int window_;
  MapOptions options_;
  MapMarks marks_;
  RecordingLog log_;
  Script script_;
};

}  // namespace qelvo::test
