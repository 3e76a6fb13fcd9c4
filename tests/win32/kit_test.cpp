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
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 90s;

bool WaitUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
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

class WineKit : public ::testing::TestWithParam<WinArch> {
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
  WineWorld* world_ = nullptr;
};

// (The plugin's own line is not provoked here: the shared Wine prefix has the test plugin
// registered by the cases before, so a new folder need not write it.)
TEST_P(WineKit, NoResourceFolderIsOneLineWithTheCountsAndTheList) {
  const fs::path dir = world_->base() / "runs" / ("kit-" + GetParam().name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(GetParam().build_dir) / "QelvoPilot.exe", dir / "QelvoPilot.exe");
  IniWrite(dir / "pz.ini", "qbpz", "name", "日常");
  IniWrite(dir / "pz.ini", "qbpz", "当前窗口", "一号");
  WineProcess program({GetParam().loader, WindowsPath(dir / "QelvoPilot.exe")});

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

  IniWrite(dir / "zh.ini", "一号", "销毁", "销毁");
  EXPECT_EQ(program.WaitForExit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineKit,
                         ::testing::Values(WinArch{"64", QELVO_WIN64_DIR, "/usr/lib/wine/wine64"},
                                           WinArch{"32", QELVO_WIN32_DIR, "/usr/lib/wine/wine"}),
                         [](const auto& info) { return "Win" + info.param.name; });

}  // namespace
}  // namespace qelvo::test
