// QelvoPilot.exe under Wine in a folder without its resource folder: one line says what is missing
// and what happens next, and where the list of it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

class WineKit : public WineCase {};

// (The plugin's own line is not provoked here: the shared Wine prefix has the test plugin
// registered by the cases before, so a new folder need not write it.)
TEST_P(WineKit, NoResourceFolderIsOneLineWithTheCountsAndTheList) {
  const fs::path dir =
      FreshRunDir(world_->base() / "runs" / ("kit-" + GetParam().name), build_ / "QelvoPilot.exe");
  IniWrite(dir / "pz.ini", "qbpz", "name", "日常");
  IniWrite(dir / "pz.ini", "qbpz", "当前窗口", "一号");
  auto program = Launch(dir);

  auto starts = [](const std::vector<std::string>& in, const std::string& head) {
    return std::count_if(in.begin(), in.end(),
                         [&](const std::string& l) { return l.starts_with(head); });
  };
  const std::string resources = "资源目录 " + WindowsPath(dir / "zrth") + " 不全：缺 ";
  ASSERT_TRUE(WaitUntil([&] { return starts(Messages(dir), resources) > 0; }))
      << ::testing::PrintToString(Messages(dir));
  const std::vector<std::string> m = Messages(dir);
  EXPECT_EQ(starts(m, resources), 1);
  EXPECT_EQ(starts(m, "图片无法读取"), 0);
  for (const std::string& line : m) {
    if (!line.starts_with(resources)) continue;
    EXPECT_NE(
        line.find("个字（字库 qelvo.txt 不存在），清单见 " + WindowsPath(dir / "缺少的资源.txt") +
                  "；缺的图片和字都找不到，脚本照常运行"),
        std::string::npos)
        << line;
  }
  EXPECT_TRUE(fs::is_regular_file(dir / "缺少的资源.txt"));

  EXPECT_EQ(Destroy(dir, "一号", *program), 0);
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineKit, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
