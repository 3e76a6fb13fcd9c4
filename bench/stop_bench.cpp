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

void BM_StopDuringLongDelay(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "qelvo-stop-bench";
  fs::create_directories(dir);
  BenchPlatform platform;
  MainWindow window(dir, platform.real);
  ProfileOptions options(window);
  PluginTable table;
  RunControl control(window, table, platform, options);
  std::atomic<bool> waiting{false};
  control.main_loop = [&](Script& s) {
    waiting = true;
    Delay(s, 10000);
  };
  for (auto _ : state) {
    state.PauseTiming();
    waiting = false;
    control.StartScript();
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // well inside the wait
    state.ResumeTiming();
    control.StopScript();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_StopDuringLongDelay)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same with the worker in a search loop that has no limit.
void BM_StopDuringEndlessSearch(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "qelvo-stop-bench2";
  fs::create_directories(dir);
  BenchPlatform platform;
  MainWindow window(dir, platform.real);
  ProfileOptions options(window);
  PluginTable table;
  RunControl control(window, table, platform, options);
  std::atomic<bool> looping{false};
  control.main_loop = [&](Script& s) {
    looping = true;
    for (;;) FindPic(s, {0, 0, 100, 100}, "任务.bmp", "222222");
  };
  for (auto _ : state) {
    state.PauseTiming();
    looping = false;
    control.StartScript();
    while (!looping) std::this_thread::yield();
    state.ResumeTiming();
    control.StopScript();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_StopDuringEndlessSearch)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
}  // namespace qelvo
