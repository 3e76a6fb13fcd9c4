// QelvoPilot.exe under Wine on the controller's files when they are not what they should be: it
// starts, says in its log what is wrong, in the same words as on Linux, and answers the controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "core/clock.h"
#include "core/ini.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 90s;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// The messages of every log line under `dir` (what follows the time stamp and fixed warning).
std::vector<std::string> Messages(const fs::path& dir) {
  std::string fixed = MainWindow::LogLine(LocalTime{}, "");
  fixed = fixed.substr(fixed.find(']') + 1);
  fixed.resize(fixed.size() - 2);
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".log") continue;
    std::ifstream in(it->path(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t at = line.find(fixed);
      out.push_back(at == std::string::npos ? line : line.substr(at + fixed.size()));
    }
  }
  return out;
}

class WineFiles : public ::testing::TestWithParam<WinArch> {
 protected:
  void SetUp() override {
    world_ = WineWorld::Get();
    ASSERT_NE(world_, nullptr);
    const std::string problem = world_->ArchProblem(GetParam());
    if (!problem.empty()) {
      if (std::getenv("QELVO_WINE_REQUIRED") && GetParam().name == "64") FAIL() << problem;
      GTEST_SKIP() << problem;
    }
  }
  fs::path NewRunDir(const std::string& tag) {
    const fs::path dir = world_->base() / "runs" / ("files-" + tag + "-" + GetParam().name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(GetParam().build_dir) / "QelvoPilot.exe", dir / "QelvoPilot.exe");
    return dir;
  }
  std::unique_ptr<WineProcess> Launch(const fs::path& dir) {
    return std::make_unique<WineProcess>(
        std::vector<std::string>{GetParam().loader, WindowsPath(dir / "QelvoPilot.exe")});
  }
  // Waits until every line of `lines` is in the log, each once.
  static void ExpectLines(const fs::path& dir, const std::vector<std::string>& lines) {
    auto count = [](const std::vector<std::string>& in, const std::string& line) {
      return std::count(in.begin(), in.end(), line);
    };
    EXPECT_TRUE(WaitUntil([&] {
      const std::vector<std::string> seen = Messages(dir);
      return std::all_of(lines.begin(), lines.end(),
                         [&](const std::string& l) { return count(seen, l) > 0; });
    }));
    const std::vector<std::string> seen = Messages(dir);
    for (const std::string& line : lines) EXPECT_EQ(count(seen, line), 1) << line;
  }

  WineWorld* world_ = nullptr;
};

TEST_P(WineFiles, AProfileListThatIsADirectoryLeavesANamelessInstanceThatSaysSo) {
  const fs::path dir = NewRunDir("nameless");
  fs::create_directory(dir / "pz.ini");
  auto program = Launch(dir);
  const std::string bad = " 不是可用的 GBK ini 文件：";
  ExpectLines(dir, {"pz.ini" + bad + "是目录，不是文件",
                    "pz.ini 没有窗口名（[qbpz] 当前窗口）：本实例没有名字，日志写入 logs/unnamed/",
                    "pz.ini 没有配置列表（[qbpz] name）：没有可选的配置，所有选项按未选处理"});
  EXPECT_TRUE(fs::exists(dir / "logs" / "unnamed"));
  // The nameless instance reads the section of no name, "[]".
  IniWrite(dir / "zh.ini", "", "销毁", "销毁");
  EXPECT_EQ(program->WaitForExit(30s), 0);
  EXPECT_TRUE(fs::is_directory(dir / "pz.ini"));
}

TEST_P(WineFiles, AMissingProfileAndACommandFileInUtf16AreNamed) {
  const fs::path dir = NewRunDir("profile");
  IniWrite(dir / "pz.ini", "qbpz", "name", "配置甲|配置乙");
  IniWrite(dir / "pz.ini", "qbpz", "当前窗口", "窗口一");
  IniWrite(dir / "配置甲.ini", "运行配置", "选择框_日常任务", "1");
  {
    std::ofstream out(dir / "zh.ini", std::ios::binary);
    out << std::string("\xFF\xFE[\0w\0]\0", 8);
  }
  // Two days ago's log and journal, closed: the start-up's tidying compresses them.
  RealClock clock;
  const LocalTime before = ToLocalTime(clock.NowLocalMs() - 2 * 86400 * 1000LL);
  char day[16];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", before.year, before.month, before.day);
  const fs::path folder = dir / "logs" / fs::path(u8"窗口一");
  fs::create_directories(folder);
  for (const char* ext : {".log", ".journal.jsonl"}) {
    std::ofstream(folder / (std::string(day) + ext), std::ios::binary) << "closed\n";
  }
  auto program = Launch(dir);
  ExpectLines(dir, {"zh.ini 不是可用的 GBK ini 文件：是 UTF-16 编码（文件头 FF FE），不是 GBK"});
  for (const char* ext : {".log.gz", ".journal.jsonl.gz"}) {
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(folder / (std::string(day) + ext)); }, 30s))
        << ext;
  }
  EXPECT_FALSE(fs::exists(folder / (std::string(day) + ".log")));
  EXPECT_TRUE(WaitUntil([&] { return IniRead(dir / "pz.ini", "qbpz", "登录进度") == "登陆完成"; }));
  // The controller writes its command file anew, choosing the missing profile for the next one.
  fs::remove(dir / "zh.ini");
  IniWrite(dir / "zh.ini", "窗口一", "销毁", "销毁");
  EXPECT_EQ(program->WaitForExit(30s), 0);

  IniWrite(dir / "zh.ini", "窗口一", "销毁", "");
  IniWrite(dir / "zh.ini", "窗口一", "配置", "配置乙");
  fs::remove_all(dir / "logs");
  auto next = Launch(dir);
  ExpectLines(dir, {"找不到配置文件 配置乙.ini：所有选项按未选处理"});
  IniWrite(dir / "zh.ini", "窗口一", "销毁", "销毁");
  EXPECT_EQ(next->WaitForExit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineFiles,
                         ::testing::Values(WinArch{"64", QELVO_WIN64_DIR, "/usr/lib/wine/wine64"},
                                           WinArch{"32", QELVO_WIN32_DIR, "/usr/lib/wine/wine"}),
                         [](const auto& info) { return "Win" + info.param.name; });

}  // namespace
}  // namespace qelvo::test
