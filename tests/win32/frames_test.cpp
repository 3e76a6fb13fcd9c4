// Our engine's frames under Wine: a run of QelvoPilot.exe through the game's pop-ups, played on
// our game window, searches far more often than it captures, and says which capture way its bind
// chose; the journal keeps the engine's cost.
#include <gtest/gtest.h>

#include <chrono>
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
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr auto kPatience = 90s;

// Pop-ups closed by clicks, some after a moment: many searches per pass, few inputs.
constexpr const char* kPopups = R"({
  "seed": 1,
  "options": { "选择框_日常任务": "1", "选择框_飞鞋": "0", "选择框_势力争夺战": "1" },
  "screen": [
    { "text": "使用", "at": [900, 350], "color": "f3aa55", "id": "use" },
    { "text": "传送", "at": [400, 350], "color": "ca8d45", "id": "teleport" },
    { "pic": "背包.bmp", "at": [500, 20], "id": "bag" },
    { "pic": "小边境地图.bmp", "at": [900, 300] },
    { "text": "争夺", "at": [600, 400], "color": "ca8d45", "id": "war" },
    { "pic": "变强.bmp", "at": [900, 400] },
    { "pic": "打开变强.bmp", "at": [950, 395], "id": "strong" }
  ],
  "rules": [
    { "when": { "click": [900, 340, 930, 370] }, "delay": 200, "remove": ["use"] },
    { "when": { "click": [570, 340, 600, 370] }, "remove": ["teleport"] },
    { "when": { "click": [700, 40, 750, 70] }, "delay": 300, "remove": ["bag"] },
    { "when": { "click": [940, 390, 970, 410] }, "remove": ["strong"] }
  ]
})";

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience) {
  const auto until = Steady::now() + patience;
  while (!done()) {
    if (Steady::now() >= until) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

fs::path Utf8Path(std::string_view name) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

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

class WineFrames : public ::testing::TestWithParam<WinArch> {
 protected:
  void SetUp() override {
    world_ = WineWorld::Get();
    ASSERT_NE(world_, nullptr);
    const std::string problem = world_->ArchProblem(GetParam());
    if (!problem.empty()) {
      if (std::getenv("QELVO_WINE_REQUIRED") && GetParam().name == "64") FAIL() << problem;
      GTEST_SKIP() << problem;
    }
    build_ = GetParam().build_dir;
  }
  std::vector<std::string> Wine(std::vector<std::string> args) {
    args.insert(args.begin(), GetParam().loader);
    return args;
  }
  WineWorld* world_ = nullptr;
  fs::path build_;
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
  const auto options = nlohmann::json::parse(kPopups)["options"];
  for (const auto& [key, value] : options.items())
    IniWrite(dir / Utf8Path("配置甲.ini"), "运行配置", key, value.get<std::string>());
  const fs::path scenario = dir / "popups.json";
  std::ofstream(scenario, std::ios::binary) << kPopups;

  WineProcess program(Wine({WindowsPath(dir / "QelvoPilot.exe")}));
  ASSERT_TRUE(WaitUntil([&] { return IniRead(dir / "pz.ini", "qbpz", "登录进度") == "登陆完成"; }));
  ASSERT_EQ(world_->Run(Wine({WindowsPath(build_ / "qelvo-wintool.exe"), "press", "按钮_启动"})),
            0);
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

INSTANTIATE_TEST_SUITE_P(Bitness, WineFrames,
                         ::testing::Values(WinArch{"64", QELVO_WIN64_DIR, "/usr/lib/wine/wine64"},
                                           WinArch{"32", QELVO_WIN32_DIR, "/usr/lib/wine/wine"}),
                         [](const auto& info) { return "Win" + info.param.name; });

}  // namespace
}  // namespace qelvo::test
