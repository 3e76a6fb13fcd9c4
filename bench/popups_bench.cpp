// How long one pass of the pop-up guard takes in the simulator: the real time of its 47 searches
// and the bookkeeping around them (its waits are virtual and cost nothing here).
#include <benchmark/benchmark.h>

#include "script/guards/popups.h"
#include "sim/sim_plugin.h"

namespace qelvo {
namespace {

struct NullLog : LogSink {
  void AppendLog(std::string_view) override {}
};
struct FixedOptions : OptionSource {
  std::string ReadOption(std::string_view) override { return "1"; }
};
struct NoMarks : MarkBoard {
  std::string Caption(std::string_view) override { return ""; }
  void SetCaption(std::string_view, std::string_view) override {}
};

void RunPasses(benchmark::State& state, std::vector<sim::Thing> screen) {
  VirtualClock clock(0);
  PluginTable table;
  auto plugin = std::make_shared<sim::SimPlugin>(clock, screen);
  const int window = table.Add(plugin);
  StopToken stop;
  NullLog log;
  FixedOptions options;
  NoMarks marks;
  Script s(table, window, clock, stop, log, options, marks);
  for (auto _ : state) ClearPopups(s);
  state.counters["virtual_ms_per_pass"] = benchmark::Counter(
      static_cast<double>(clock.ElapsedMs()) / static_cast<double>(state.iterations()));
}

void BM_ClearPopupsEmptyScreen(benchmark::State& state) {
  RunPasses(state, {});
}
BENCHMARK(BM_ClearPopupsEmptyScreen);

// A busy screen: a dozen things, none of them a pop-up, so every search looks at all of them.
void BM_ClearPopupsBusyScreen(benchmark::State& state) {
  std::vector<sim::Thing> screen;
  for (int i = 0; i < 12; ++i) screen.push_back(sim::Thing::Text("等级", 50 * i, 40 * i, "ffffff"));
  RunPasses(state, screen);
}
BENCHMARK(BM_ClearPopupsBusyScreen);

}  // namespace
}  // namespace qelvo
