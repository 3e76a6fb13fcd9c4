// Runs of QelvoPilot.exe under Wine, started and ended many times and stopped wherever they are:
// every run's plugin object (with the COM plugin, a thread of its own) goes when the run goes; a
// stop returns within a second even while the worker shows a message box or sits in a plugin call
// that never returns; and the shipped program's look (its manifest, its controls' font) and its
// word on a registration it was not allowed to make.
//
// What Wine cannot show: it grants every registry key to every program, so a registration refused
// for lack of rights is made here from the test plugin's refusal (the registration program then
// fails the same way, but the rights check says "allowed"); it has no HTML engine, so the page
// script's fall-back to eval is tested in the core's tests; and it ignores the manifest's DPI and
// compatibility settings, so only their presence is checked.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "core/clock.h"
#include "core/ini.h"
#include "win32/wine_helpers.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// A whole run that ends by itself within about two seconds: nothing on the screen, no option on.
constexpr const char* kEmptyScenario = R"({ "seed": 1 })";
// The last line of such a run, once per run.
constexpr const char* kRunsLastLine = "当前没有可执行定时活动。。。将继续当前运行程序。。。。。";
constexpr const char* kPrepared = "等待创建游戏连接";
constexpr const char* kStopped = "脚本停止成功。";
constexpr const char* kGaveUp = "插件调用未在停止等待内返回：已放弃该调用，其线程留在后台";

// The Linux processes whose command line holds every one of `parts`.
std::vector<int> ProcessesWith(const std::vector<std::string>& parts) {
  std::vector<int> pids;
  DIR* proc = ::opendir("/proc");
  if (!proc) return pids;
  while (const dirent* e = ::readdir(proc)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    const std::string cmdline = ReadFile(fs::path("/proc") / e->d_name / "cmdline");
    if (std::all_of(parts.begin(), parts.end(),
                    [&](const std::string& p) { return cmdline.find(p) != std::string::npos; }))
      pids.push_back(pid);
  }
  ::closedir(proc);
  return pids;
}

long EntriesIn(const fs::path& dir) {
  std::error_code ec;
  long n = 0;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec)) ++n;
  return ec ? -1 : n;
}

// What one instance holds: threads and handles as Windows counts them in the process, threads and
// open files as Linux counts them in the Wine process that is the program.
struct Holdings {
  long win_threads = -1, win_handles = -1, linux_threads = -1, linux_fds = -1;
};

std::ostream& operator<<(std::ostream& os, const Holdings& h) {
  return os << "threads " << h.win_threads << " (task " << h.linux_threads << "), handles "
            << h.win_handles << ", fds " << h.linux_fds;
}

class WineRuns : public WineCase {
 protected:
  // A fresh run directory holding the program and the scenario of its plugin objects.
  fs::path NewRunDir(const std::string& tag, const std::string& name) {
    const fs::path dir = WineCase::NewRunDir(tag);
    WriteFile(dir / "sim-scenario.json", kEmptyScenario);
    WriteControllerFiles(dir, name, "配置甲", "配置甲");
    return dir;
  }

  // Starts the program in `dir` with the test plugin's switches `env` (name, value) set.
  std::unique_ptr<WineProcess> Launch(const fs::path& dir,
                                      const std::vector<std::pair<const char*, std::string>>& env) {
    // The registered test server may be the DLL of another run folder: the scenario is named.
    ::setenv("QELVO_TEST_SCENARIO", WindowsPath(dir / "sim-scenario.json").c_str(), 1);
    for (const auto& [name, value] : env) ::setenv(name, value.c_str(), 1);
    auto program = WineCase::Launch(dir);
    ::unsetenv("QELVO_TEST_SCENARIO");
    for (const auto& [name, value] : env) ::unsetenv(name);
    return program;
  }

  // The file `tag` of this bitness in the world's folder, removed first.
  fs::path Scratch(const std::string& tag) const {
    const fs::path out = world_->base() / (tag + "-" + GetParam().name + ".txt");
    fs::remove(out);
    return out;
  }

  Holdings Hold(const fs::path& dir, const std::string& name) {
    Holdings h;
    const fs::path out = Scratch("counts-" + dir.filename().string());
    if (world_->Run(Tool({"counts", WindowsPath(out), name})) == 0) {
      std::istringstream in(ReadFile(out));
      long pid = 0;
      in >> pid >> h.win_handles >> h.win_threads;
    }
    // The whole path, so that a program of another test run on this machine is never counted;
    // Wine's loader may show the same command line for a moment while it starts a helper, so look
    // again until exactly one process holds it.
    std::vector<int> pids;
    WaitUntil(
        [&] {
          pids = ProcessesWith({WindowsPath(dir / "QelvoPilot.exe")});
          return pids.size() == 1;
        },
        2s, 100ms);
    if (pids.size() == 1) {
      const fs::path proc = fs::path("/proc") / std::to_string(pids[0]);
      h.linux_threads = EntriesIn(proc / "task");
      h.linux_fds = EntriesIn(proc / "fd");
    }
    return h;
  }

  // Presses the button `name` of the only program window and gives the milliseconds the program
  // took to handle it; nullopt when the press did not come back within `patience`.
  std::optional<long> Press(const std::string& name, std::chrono::seconds patience = 30s) {
    const fs::path out = Scratch("press");
    const std::optional<int> rc = world_->Run(Tool({"press", name, WindowsPath(out)}), patience);
    if (rc != 0) return std::nullopt;
    return std::atol(ReadFile(out).c_str());
  }
};

// The most that a count may have grown after hundreds of runs, beyond what one run makes once
// for good (the baseline is taken after one run and its stop): Wine's own helper threads and
// their handles come and go (its thread pool, the desktop's and the wineserver's channels), by a
// few at a time, and each Wine thread holds about four open files (its channels to the
// wineserver). One leaked plugin object per run adds a thread (the object's apartment) and four
// open files per run: nine runs' worth, 9 threads and 36 files, when the next start does not
// release the object of a run that ended by itself.
constexpr long kThreadSlack = 3;
constexpr long kHandleSlack = 12;
constexpr long kFdSlack = 8;

TEST_P(WineRuns, EveryRunsObjectIsReleasedOverHundredsOfRuns) {
  // Twenty instances side by side, as the controller runs them: 200 runs that end by themselves
  // (10 each, about two seconds a run), then 200 started and stopped (10 each).
  constexpr int kInstances = 20, kRunsEach = 10, kCyclesEach = 10;
  struct Instance {
    std::string name;
    fs::path dir;
    std::unique_ptr<WineProcess> program;
    Holdings before, after_runs, after_cycles;
  };
  std::vector<Instance> instances(kInstances);
  for (int i = 0; i < kInstances; ++i) {
    Instance& in = instances[static_cast<size_t>(i)];
    in.name = "浸泡" + std::to_string(i + 1);
    in.dir = NewRunDir(std::to_string(i + 1), in.name);
    in.program = Launch(in.dir, {});
  }
  for (Instance& in : instances)
    ASSERT_TRUE(WaitUntil([&] { return StartedUp(in.dir); })) << in.name << " did not start";

  // One run that ends by itself, started by the controller: waits for its last line.
  auto run_once = [](const Instance& in, long n) {
    if (!Command(in.dir, in.name, "开始状态", "开始")) return false;
    const bool ended =
        WaitUntil([&] { return Count(Messages(in.dir), kRunsLastLine) >= n; }, 30s, 20ms);
    // The run counts as ended a moment after its lines are in the file.
    std::this_thread::sleep_for(100ms);
    return ended;
  };
  // What every run makes once (the plugin's first object, the log and journal files, Wine's
  // first helpers) is made before the baseline: one run, and the stop that releases it.
  // Each instance on a driver thread of its own, all at once.
  auto on_each = [&](const std::function<void(Instance&, int)>& fn) {
    std::vector<std::thread> drivers;
    for (int i = 0; i < kInstances; ++i)
      drivers.emplace_back([&, i] { fn(instances[static_cast<size_t>(i)], i); });
    for (std::thread& t : drivers) t.join();
  };
  std::vector<int> warmed(kInstances, 0);
  on_each([&](Instance& in, int i) {
    warmed[static_cast<size_t>(i)] =
        run_once(in, 1) && Command(in.dir, in.name, "停止状态", "停止") &&
        WaitUntil([&] { return Contains(Messages(in.dir), kStopped); });
  });
  for (int i = 0; i < kInstances; ++i) ASSERT_TRUE(warmed[static_cast<size_t>(i)]) << i;
  on_each([&](Instance& in, int) { in.before = Hold(in.dir, in.name); });

  const auto started = Steady::now();
  std::vector<int> ran(kInstances, 0);
  on_each([&](Instance& in, int i) {
    for (int r = 0; r < kRunsEach; ++r)
      if (run_once(in, 2 + r)) ++ran[static_cast<size_t>(i)];
  });
  const auto runs_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started).count();
  // The last run's object goes with the stop, as every earlier one went with the next start.
  on_each([&](Instance& in, int) {
    const long stops = Count(Messages(in.dir), kStopped);
    EXPECT_TRUE(Command(in.dir, in.name, "停止状态", "停止"));
    EXPECT_TRUE(WaitUntil([&] { return Count(Messages(in.dir), kStopped) > stops; }));
    in.after_runs = Hold(in.dir, in.name);
  });

  const auto cycles_started = Steady::now();
  std::vector<int> cycled(kInstances, -1);
  on_each([&](Instance& in, int i) {
    const std::optional<int> rc = world_->Run(Tool({"cycle", in.name, std::to_string(kCyclesEach)}),
                                              std::chrono::seconds(120));
    cycled[static_cast<size_t>(i)] = rc.value_or(-1);
  });
  const auto cycles_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - cycles_started).count();
  on_each([&](Instance& in, int) { in.after_cycles = Hold(in.dir, in.name); });

  std::cout << GetParam().name << "-bit: " << kInstances * kRunsEach
            << " runs that ended by themselves in " << runs_ms << " ms, "
            << kInstances * kCyclesEach << " started and stopped in " << cycles_ms << " ms\n";
  Holdings sum_before, sum_runs, sum_cycles;
  auto add = [](Holdings& sum, const Holdings& h) {
    sum.win_threads += h.win_threads;
    sum.win_handles += h.win_handles;
    sum.linux_threads += h.linux_threads;
    sum.linux_fds += h.linux_fds;
  };
  for (Holdings* s : {&sum_before, &sum_runs, &sum_cycles}) *s = Holdings{0, 0, 0, 0};
  for (int i = 0; i < kInstances; ++i) {
    const Instance& in = instances[static_cast<size_t>(i)];
    SCOPED_TRACE(in.name);
    std::cout << "  " << in.name << ": before " << in.before << "; after the runs " << in.after_runs
              << "; after start and stop " << in.after_cycles << "\n";
    add(sum_before, in.before);
    add(sum_runs, in.after_runs);
    add(sum_cycles, in.after_cycles);
    EXPECT_EQ(ran[static_cast<size_t>(i)], kRunsEach);
    EXPECT_EQ(cycled[static_cast<size_t>(i)], 0);
    const std::vector<std::string> messages = Messages(in.dir);
    // One warm-up, the runs and the cycles each prepared a plugin object; every one was stopped.
    EXPECT_EQ(Count(messages, kPrepared), 1 + kRunsEach + kCyclesEach);
    EXPECT_EQ(Count(messages, kRunsLastLine), 1 + kRunsEach);
    EXPECT_EQ(Count(messages, kStopped), 2 + kCyclesEach);
    ASSERT_GE(in.before.win_threads, 1);
    ASSERT_GE(in.before.linux_threads, 1);
    ASSERT_GE(in.before.linux_fds, 1);
    for (const Holdings* after : {&in.after_runs, &in.after_cycles}) {
      EXPECT_LE(after->win_threads, in.before.win_threads + kThreadSlack);
      EXPECT_LE(after->linux_threads, in.before.linux_threads + kThreadSlack);
      // Where Wine counts no handles (GetProcessHandleCount gives 0), the Wine process's open
      // files stand for them.
      if (in.before.win_handles > 0) {
        EXPECT_LE(after->win_handles, in.before.win_handles + kHandleSlack);
      }
      EXPECT_LE(after->linux_fds, in.before.linux_fds + kFdSlack);
    }
  }
  std::cout << "  all " << kInstances << ": before " << sum_before << "; after the runs "
            << sum_runs << "; after start and stop " << sum_cycles << "\n";
  // Over all 400 runs a slow leak (one object in some dozens of runs) shows in the sums: twice one
  // instance's slack, for Wine's helpers coming and going in two instances at once.
  for (const Holdings* after : {&sum_runs, &sum_cycles}) {
    EXPECT_LE(after->win_threads, sum_before.win_threads + 2 * kThreadSlack);
    EXPECT_LE(after->linux_threads, sum_before.linux_threads + 2 * kThreadSlack);
    EXPECT_LE(after->linux_fds, sum_before.linux_fds + 2 * kFdSlack);
  }
  on_each([&](Instance& in, int) { EXPECT_EQ(Destroy(in.dir, in.name, *in.program), 0); });
}

TEST_P(WineRuns, StopClosesTheMessageBoxOfAFailedBind) {
  const fs::path dir = NewRunDir("box", "弹框");
  auto program = Launch(dir, {{"QELVO_TEST_BIND", "0"}});
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
  // The start button's worker finds the game's window, fails to bind it and shows its message
  // box, which waits for a click that never comes.
  ASSERT_TRUE(Press("按钮_启动"));
  ASSERT_TRUE(WaitUntil([&] { return Contains(Messages(dir), "正在循环检测游戏。。。。。。。"); }));
  const fs::path windows = Scratch("box-windows");
  ASSERT_TRUE(WaitUntil([&] {
    world_->Run(Tool({"enum", WindowsPath(windows), "0", "信息：", "#32770", "3"}));
    const std::string list = ReadFile(windows);
    return !list.empty() && list[0] != '\t';
  })) << "no message box showed";
  const std::optional<long> took = Press("按钮_停止");
  ASSERT_TRUE(took) << "the stop did not come back";
  std::cout << "stop during the bind's message box (" << GetParam().name << "-bit): " << *took
            << " ms\n";
  EXPECT_LT(*took, 1000);
  EXPECT_TRUE(Contains(Messages(dir), kStopped));
  EXPECT_EQ(Destroy(dir, "弹框", *program), 0);
}

TEST_P(WineRuns, StopGivesUpAPluginCallThatNeverReturns) {
  const fs::path dir = NewRunDir("hang", "卡住");
  // Every search for the game's window stays in the plugin for good.
  auto program = Launch(dir, {{"QELVO_TEST_HANG", "EnumWindow"}});
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const long searching = Count(Messages(dir), "正在循环检测游戏。。。。。。。");
    ASSERT_TRUE(Press("按钮_启动"));
    ASSERT_TRUE(WaitUntil(
        [&] { return Count(Messages(dir), "正在循环检测游戏。。。。。。。") > searching; }));
    std::this_thread::sleep_for(600ms);  // past the first wait: the worker is in the call
    const std::optional<long> took = Press("按钮_停止");
    ASSERT_TRUE(took) << "the stop did not come back";
    std::cout << "stop during a plugin call that never returns (" << GetParam().name
              << "-bit, round " << round << "): " << *took << " ms\n";
    EXPECT_LT(*took, 1000);
    ASSERT_TRUE(WaitUntil([&] { return Count(Messages(dir), kStopped) >= round; }));
    const std::vector<std::string> messages = Messages(dir);
    EXPECT_EQ(Count(messages, kGaveUp), round);
    // The line of the given-up call comes between the stop's two lines.
    const auto stopping = std::find(messages.rbegin(), messages.rend(), "脚本正在停止。。请等待");
    ASSERT_NE(stopping, messages.rend());
    ASSERT_GE(std::distance(messages.rbegin(), stopping), 2);
    EXPECT_EQ(*(stopping - 1), kGaveUp);
    EXPECT_EQ(*(stopping - 2), kStopped);
  }
  // The threads left behind in their calls do not keep the program from ending.
  EXPECT_EQ(Destroy(dir, "卡住", *program), 0);
}

TEST_P(WineRuns, ShipsItsManifestAndAChineseFontOnEveryControl) {
  const fs::path manifest = Scratch("manifest");
  ASSERT_EQ(world_->Run(
                Tool({"manifest", WindowsPath(manifest), WindowsPath(build_ / "QelvoPilot.exe")})),
            0)
      << "no manifest resource";
  const std::string text = ReadFile(manifest);
  for (const char* part : {
           "level=\"asInvoker\"", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "PerMonitorV2",
           "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
       })
    EXPECT_NE(text.find(part), std::string::npos) << part;

  const fs::path dir = NewRunDir("fonts", "字体");
  auto program = Launch(dir, {});
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
  const fs::path fonts = Scratch("fonts");
  ASSERT_EQ(world_->Run(Tool({"fonts", WindowsPath(fonts)})), 0);
  std::string message_face, chosen;
  std::map<std::string, std::string> fonts_of;  // control name -> font handle, where readable
  std::istringstream in(ReadFile(fonts));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> p;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) p.push_back(cell);
    if (p.size() < 2) continue;
    if (p[0] == "message") {
      message_face = p[1];
    } else if (p[0] == "font") {
      chosen = p[1];
    } else {
      fonts_of[p[0]] = p[1];
    }
  }
  // The system's message font where it draws Chinese, as in this prefix, else one of the two
  // Chinese faces. The program publishes the face once every control that shows text answers
  // WM_GETFONT with it: Wine answers no WM_GETFONT sent from another process (the send fails at
  // once), so the tool cannot ask the controls itself.
  ASSERT_FALSE(message_face.empty()) << ReadFile(fonts);
  EXPECT_TRUE(chosen == message_face || chosen == "Microsoft YaHei UI" || chosen == "SimSun")
      << "\"" << chosen << "\", the message font \"" << message_face << "\"";
  RealClock clock;
  const MainWindow model(dir / "model", clock);
  for (const Control& c : model.controls()) {
    if (c.kind == "timer") continue;
    EXPECT_TRUE(fonts_of.count(c.name)) << c.name;
  }
  EXPECT_EQ(Destroy(dir, "字体", *program), 0);
}

TEST_P(WineRuns, ARefusedRegistrationSaysWhyAndOurEnginePlays) {
  world_->Run(Tool({"forget"}));
  const fs::path dir = NewRunDir("refused", "拒绝");
  auto program = Launch(dir, {{"QELVO_TEST_REGISTER", "denied"}});
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
  ASSERT_TRUE(WaitUntil([&] { return Contains(Messages(dir), "插件创建异常"); }));
  const std::vector<std::string> messages = Messages(dir);
  // Wine lets every program write the machine's classes, so the refusal reads as a failed
  // registration function (exit code 5), not as missing rights.
  EXPECT_TRUE(Contains(messages, "插件注册程序失败，退出码 5")) << [&] {
    std::string all;
    for (const std::string& m : messages) all += m + "\n";
    return all;
  }();
  // A run then plays with our own engine.
  ASSERT_TRUE(Command(dir, "拒绝", "开始状态", "开始"));
  EXPECT_TRUE(WaitUntil([&] { return Contains(Messages(dir), "识别引擎：自带（插件无法创建）"); }));
  ASSERT_TRUE(Command(dir, "拒绝", "停止状态", "停止"));
  EXPECT_TRUE(WaitUntil([&] { return Contains(Messages(dir), kStopped); }));
  EXPECT_EQ(Destroy(dir, "拒绝", *program), 0);
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineRuns, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
