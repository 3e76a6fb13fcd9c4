// Our engine's frames under Wine: a run of QelvoPilot.exe through the game's pop-ups, played on
// our game window, searches far more often than it captures, and says which capture way its bind
// chose; the journal keeps the engine's cost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ini.h"
#include "win32/wine_helpers.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Every file below `dir` whose name ends so.
std::vector<fs::path> FilesEnding(const fs::path& dir, std::string_view end) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_regular_file() && it->path().filename().string().ends_with(end))
      out.push_back(it->path());
  return out;
}

std::vector<nlohmann::json> JournalLines(const fs::path& dir) {
  std::vector<nlohmann::json> lines;
  for (const fs::path& f : FilesEnding(dir, ".journal.jsonl")) {
    std::istringstream in(ReadFile(f));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

bool LogHas(const fs::path& dir, std::string_view text) {
  for (const fs::path& f : FilesEnding(dir, ".log"))
    if (ReadFile(f).find(text) != std::string::npos) return true;
  return false;
}

// Processor seconds (user + system) of every process whose command line holds `needle` (and,
// with `parent`, that this process started).
double CpuSeconds(std::string_view needle, pid_t parent = 0) {
  double total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmd = ReadFile(e.path() / "cmdline");
    for (char& c : cmd)
      if (c == '\0') c = ' ';
    if (cmd.find(needle) == std::string::npos) continue;
    const std::string stat = ReadFile(e.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; in >> field; ++i) {
      if (i == 4 && parent > 0 && std::stol(field) != parent) break;
      if (i == 14 || i == 15) ticks += std::stod(field);
      if (i == 15) break;
    }
    total += ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return total;
}

class WineFrames : public WineCase {
 protected:
  // A run directory with the program and the controller's files for instance `name`, its
  // profile holding the options of `scenario`.
  fs::path RunDir(const std::string& tag, const std::string& name, const char* scenario,
                  bool own_engine) {
    // QELVO_WINE_BENCH_PROGRAM names another build's QelvoPilot.exe to measure side by side.
    const char* other = std::getenv("QELVO_WINE_BENCH_PROGRAM");
    const fs::path dir =
        FreshRunDir(world_->base() / "runs" / ("frames-" + tag + "-" + GetParam().name),
                    other && *other ? fs::path(other) : build_ / "QelvoPilot.exe");
    WriteControllerFiles(dir, name, "配置甲", "配置甲");
    if (own_engine) IniWrite(dir / "qelvo-pilot.ini", "识别", "引擎", "自带");
    const auto options = nlohmann::json::parse(scenario)["options"];
    for (const auto& [key, value] : options.items())
      IniWrite(dir / Utf8Path("配置甲.ini"), "运行配置", key, value.get<std::string>());
    std::ofstream(dir / "scenario.json", std::ios::binary) << scenario;
    return dir;
  }
  // Only where asked for: QELVO_WINE_BENCH=1 (they take a minute or two).
  static bool Benchmarking() {
    const char* v = std::getenv("QELVO_WINE_BENCH");
    return v && std::string(v) == "1";
  }
};

TEST_P(WineFrames, ARunSearchesFiveTimesOrMoreForEachFrameItCaptures) {
  const fs::path dir = world_->base() / "runs" / ("frames-" + GetParam().name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(build_ / "QelvoPilot.exe", dir / "QelvoPilot.exe");
  const std::string name = "窗口八";
  IniWrite(dir / "pz.ini", "qbpz", "name", "配置甲");
  IniWrite(dir / "pz.ini", "qbpz", "当前窗口", name);
  IniWrite(dir / "zh.ini", name, "配置", "配置甲");
  IniWrite(dir / "zh.ini", name, "启动方式", "手动启动");
  IniWrite(dir / "qelvo-pilot.ini", "识别", "引擎", "自带");
  const auto options = nlohmann::json::parse(kPopupsScenario)["options"];
  for (const auto& [key, value] : options.items())
    IniWrite(dir / Utf8Path("配置甲.ini"), "运行配置", key, value.get<std::string>());
  const fs::path scenario = dir / "popups.json";
  std::ofstream(scenario, std::ios::binary) << kPopupsScenario;

  WineProcess program(Wine({WindowsPath(dir / "QelvoPilot.exe")}));
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
  ASSERT_EQ(world_->Run(Tool({"press", "按钮_启动"})), 0);
  ASSERT_TRUE(WaitUntil([&] { return LogHas(dir, "正在循环检测游戏"); }));
  const fs::path inputs = dir / "inputs.txt";
  WineProcess game(Wine({WindowsPath(build_ / "qelvo-gamewindow.exe"), WindowsPath(scenario),
                         WindowsPath(dir / "zrth"), "--overlay", "--inputs", WindowsPath(inputs)}));
  // The run ends by itself once the pop-ups are gone and the task list has nothing more.
  nlohmann::json run;
  ASSERT_TRUE(WaitUntil([&] {
    for (const nlohmann::json& j : JournalLines(dir))
      if (j["event"] == "cost" && j["scope"] == "run") run = j;
    return !run.is_null();
  })) << "no run cost in the journal";

  // The bind chose a way and said so: under Wine the game window (a child of another process's
  // window) is reached on the screen only.
  EXPECT_TRUE(LogHas(dir, "截图方式：screen，每帧 ")) << ReadFile(FilesEnding(dir, ".log").at(0));
  const int64_t searches = run["searches"], frames = run["frames"];
  std::cout << "run through the pop-ups (" << GetParam().name << "-bit): " << searches
            << " searches, " << frames << " frames, capture " << run["capture_us"]
            << " us (slowest " << run["capture_max_us"] << "), search " << run["search_us"]
            << " us (slowest " << run["search_max_us"] << ")\n";
  EXPECT_GT(searches, 20);
  EXPECT_GT(frames, 0);
  EXPECT_LE(frames * 5, searches);
  EXPECT_GT(run["capture_us"].get<int64_t>(), 0);
  // The hours' lines add up to the run's.
  int64_t hour_searches = 0;
  for (const nlohmann::json& j : JournalLines(dir))
    if (j["event"] == "cost" && j["scope"] == "hour") hour_searches += j["searches"].get<int64_t>();
  EXPECT_EQ(hour_searches, searches);

  IniWrite(dir / "zh.ini", name, "销毁", "销毁");
  EXPECT_EQ(program.WaitForExit(30s), 0);
}

// The benchmark program beside the game window: a ClearPopups pass through the program's own
// frame source and engine against an in-memory frame, and the ways to look at a file.
TEST_P(WineFrames, BenchmarkPopupsPassAndFileLooks) {
  if (!Benchmarking()) GTEST_SKIP() << "QELVO_WINE_BENCH=1 runs it";
  const fs::path dir = RunDir("bench", "窗口九", kFarmingScenario, true);
  WineProcess program(Wine({WindowsPath(dir / "QelvoPilot.exe")}));
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
  const fs::path inputs = dir / "inputs.txt";
  WineProcess game(
      Wine({WindowsPath(build_ / "qelvo-gamewindow.exe"), WindowsPath(dir / "scenario.json"),
            WindowsPath(dir / "zrth"), "--overlay", "--inputs", WindowsPath(inputs)}));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(inputs); }));
  std::this_thread::sleep_for(1s);
  const fs::path out = dir / "bench.txt";
  const std::string bench = WindowsPath(build_ / "qelvo-frames-bench.exe");
  const std::string command = GetParam().loader + " '" + bench + "' popups '" +
                              WindowsPath(dir / "zrth") + "' 60 > '" + out.string() +
                              "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  fs::create_directories(dir / "looks");
  const std::string looks = GetParam().loader + " '" + bench + "' stamps '" +
                            WindowsPath(dir / "looks") + "' >> '" + out.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(looks.c_str()), 0);
  std::cout << ReadFile(out);
  IniWrite(dir / "zh.ini", "窗口九", "销毁", "销毁");
  EXPECT_EQ(program.WaitForExit(30s), 0);
}

// Processor time of QelvoPilot.exe (and of the X server) per minute of a farming run: with our
// engine on the game window, and with the test COM server playing the same scene.
TEST_P(WineFrames, BenchmarkFarmingMinute) {
  if (!Benchmarking()) GTEST_SKIP() << "QELVO_WINE_BENCH=1 runs it";
  for (bool own : {true, false}) {
    SCOPED_TRACE(own ? "our engine" : "test COM server");
    const std::string name = own ? "窗口十" : "窗口十一";
    const fs::path dir = RunDir(own ? "farm-own" : "farm-com", name, kFarmingScenario, own);
    if (!own) ::setenv("QELVO_TEST_SCENARIO", WindowsPath(dir / "scenario.json").c_str(), 1);
    WineProcess program(Wine({WindowsPath(dir / "QelvoPilot.exe")}));
    ::unsetenv("QELVO_TEST_SCENARIO");
    ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
    // This world's program only: its command line holds the world's own (random) directory, so
    // another run on the machine at the same time is not counted.
    const std::string program_line = WindowsPath(dir / "QelvoPilot.exe");
    const auto x_server_cpu = [] { return CpuSeconds("Xvfb", getpid()); };
    const double per_minute = 60.0 / 20.0;
    if (own) {
      // The program idle, signed in, no run: what it costs without any searching.
      const double idle0 = CpuSeconds(program_line), xi0 = x_server_cpu();
      std::this_thread::sleep_for(20s);
      std::cout << "idle minute (" << GetParam().name << "-bit): QelvoPilot.exe "
                << (CpuSeconds(program_line) - idle0) * per_minute << " s, Xvfb "
                << (x_server_cpu() - xi0) * per_minute << " s\n";
    }
    std::unique_ptr<WineProcess> game;
    if (own) {
      ASSERT_EQ(world_->Run(Tool({"press", "按钮_启动"})), 0);
      ASSERT_TRUE(WaitUntil([&] { return LogHas(dir, "正在循环检测游戏"); }));
      game = std::make_unique<WineProcess>(
          Wine({WindowsPath(build_ / "qelvo-gamewindow.exe"), WindowsPath(dir / "scenario.json"),
                WindowsPath(dir / "zrth"), "--overlay"}));
    } else {
      IniWrite(dir / "zh.ini", name, "开始状态", "开始");
    }
    ASSERT_TRUE(WaitUntil([&] { return LogHas(dir, "去推荐等级挂野外杀怪中"); }))
        << ReadFile(FilesEnding(dir, ".log").at(0));
    constexpr auto kSpan = 30s;
    // This run's program only, and this world's X server.
    const double cpu0 = CpuSeconds(program_line), x0 = x_server_cpu();
    ASSERT_GT(cpu0, 0) << "no process runs " << program_line;
    std::this_thread::sleep_for(kSpan);
    const double cpu1 = CpuSeconds(program_line), x1 = x_server_cpu();
    const double run_per_minute = 60.0 / std::chrono::duration<double>(kSpan).count();
    std::cout << "farming minute (" << GetParam().name << "-bit, "
              << (own ? "our engine" : "test COM server") << "): QelvoPilot.exe "
              << (cpu1 - cpu0) * run_per_minute << " s of processor time, Xvfb "
              << (x1 - x0) * run_per_minute << " s\n";
    IniWrite(dir / "zh.ini", name, "销毁", "销毁");
    EXPECT_EQ(program.WaitForExit(30s), 0);
    for (const nlohmann::json& j : JournalLines(dir))
      if (j["event"] == "cost") std::cout << j.dump() << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineFrames, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
