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
#include "win32/wine_helpers.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WineFiles : public WineCase {
 protected:
  fs::path NewRunDir(const std::string& tag) {
    return FreshRunDir(world_->base() / "runs" / ("files-" + tag + "-" + GetParam().name),
                       build_ / "QelvoPilot.exe");
  }
  // Waits until every line of `lines` is in the log, each once.
  static void ExpectLines(const fs::path& dir, const std::vector<std::string>& lines) {
    EXPECT_TRUE(WaitUntil([&] {
      const std::vector<std::string> seen = Messages(dir);
      return std::all_of(lines.begin(), lines.end(),
                         [&](const std::string& l) { return Contains(seen, l); });
    }));
    const std::vector<std::string> seen = Messages(dir);
    for (const std::string& line : lines) EXPECT_EQ(Count(seen, line), 1) << line;
  }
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
  EXPECT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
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

INSTANTIATE_TEST_SUITE_P(Bitness, WineFiles, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
