// How long StopScript takes while the run's worker is in the middle of a 10 s wait: the time from
// the stop request until the worker has ended, the plugin is unbound and the button is back.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/options.h"
#include "app/run_control.h"
#include "sim/sim_plugin.h"

namespace qelvo {
namespace {

class BenchPlatform : public RunPlatform {
 public:
  bool BrowserVisible(int which) override { return which == 1; }
  int64_t BrowserHandle(int) override { return 1; }
  void CleanUpPage(int64_t) override {}
  std::shared_ptr<Plugin> CreatePlugin() override {
    return std::make_shared<sim::SimPlugin>(vclock, std::vector<sim::Thing>{});
  }
  void ShowNormal() override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  void PostToUi(std::function<void()> fn) override { fn(); }
  Clock& clock() override { return real; }
  std::string RunDirectory() override { return "."; }
  VirtualClock vclock{0};
  RealClock real;
};

// Starts runs of `body` and times StopScript once the body is under way.
void TimeStops(benchmark::State& state, void (*body)(Script&, std::atomic<bool>& under_way)) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "qelvo-stop-bench";
  fs::create_directories(dir);
  BenchPlatform platform;
  MainWindow window(dir, platform.real);
  ProfileOptions options(window);
  PluginTable table;
  RunControl control(window, table, platform, options);
  std::atomic<bool> under_way{false};
  control.main_loop = [&](Script& s) { body(s, under_way); };
  for (auto _ : state) {
    state.PauseTiming();
    under_way = false;
    control.StartScript();
    while (!under_way) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.ResumeTiming();
    control.StopScript();
  }
  fs::remove_all(dir);
}

void BM_StopDuringLongDelay(benchmark::State& state) {
  TimeStops(state, [](Script& s, std::atomic<bool>& under_way) {
    under_way = true;
    Delay(s, 10000);
  });
}
BENCHMARK(BM_StopDuringLongDelay)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same with the worker in a search loop that has no limit.
void BM_StopDuringEndlessSearch(benchmark::State& state) {
  TimeStops(state, [](Script& s, std::atomic<bool>& under_way) {
    under_way = true;
    for (;;) FindPic(s, {0, 0, 100, 100}, "任务.bmp", "222222");
  });
}
BENCHMARK(BM_StopDuringEndlessSearch)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
}  // namespace qelvo
