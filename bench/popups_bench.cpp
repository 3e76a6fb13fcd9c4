// How long one pass of the pop-up guard takes in the simulator: the real time of its 47 searches
// and the bookkeeping around them (its waits are virtual and cost nothing here).
#include <benchmark/benchmark.h>

#include "quiet_script.h"
#include "script/guards/popups.h"
#include "sim/sim_plugin.h"

namespace qelvo {
namespace {

void RunPasses(benchmark::State& state, std::vector<sim::Thing> screen) {
  VirtualClock clock(0);
  bench::QuietScript run(std::make_shared<sim::SimPlugin>(clock, screen), clock);
  for (auto _ : state) ClearPopups(run.s);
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
