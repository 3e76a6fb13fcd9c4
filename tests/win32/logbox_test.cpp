// The log box of QelvoPilot.exe under Wine: the box shows every line of the log, in order, while
// the run goes on and once it has stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/ini.h"
#include "win32/wine_helpers.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kName = "窗口十二";

class WineLogBox : public WineCase {
 protected:
  // The lines the log box shows now (read by the test tool from outside), without CR LF; empty
  // when the box cannot be read.
  std::vector<std::string> BoxLines() {
    const fs::path out = world_->base() / ("logbox-" + GetParam().name + ".txt");
    fs::remove(out);
    const std::optional<int> rc = world_->Run(Tool({"logtext", WindowsPath(out)}));
    if (!rc || *rc != 0) return {};
    const std::string text = ReadFile(out);
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = text.find("\r\n", from)) != std::string::npos; from = nl + 2)
      lines.push_back(text.substr(from, nl - from));
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
  }
};

TEST_P(WineLogBox, ShowsEveryLineOfTheRunInOrder) {
  const fs::path dir = NewRunDir("logbox");
  WriteControllerFiles(dir, kName, "配置甲", "配置甲");
  const auto options = nlohmann::json::parse(kFarmingScenario)["options"];
  for (const auto& [key, value] : options.items())
    IniWrite(dir / Utf8Path("配置甲.ini"), "运行配置", key, value.get<std::string>());
  WriteFile(dir / "sim-scenario.json", kFarmingScenario);
  // The registered test server may be the DLL of another run folder: the scenario is named.
  ::setenv("QELVO_TEST_SCENARIO", WindowsPath(dir / "sim-scenario.json").c_str(), 1);
  auto program = Launch(dir);
  ::unsetenv("QELVO_TEST_SCENARIO");
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
  ASSERT_TRUE(Command(dir, kName, "开始状态", "开始"));

  // While the run farms, the box catches up with its lines: the farming line shows there, and
  // what the box shows is the log as far as it goes.
  const std::string farming = "野外挂机杀怪中。。。。。。。。。。。。。。。。";
  std::vector<std::string> box;
  ASSERT_TRUE(WaitUntil(
      [&] {
        box = BoxLines();
        for (const std::string& line : box)
          if (MessageOf(line) == farming) return true;
        return false;
      },
      60s, 200ms))
      << box.size() << " lines in the box, the log's last: "
      << (LogLines(dir).empty() ? std::string() : LogLines(dir).back())
      << "; box's last: " << (box.empty() ? std::string() : box.back());
  // The box and the file each hold the log so far (either may be ahead): where both have a
  // line, it is the same line.
  std::vector<std::string> log = LogLines(dir);
  for (size_t i = 0; i < box.size() && i < log.size(); ++i) ASSERT_EQ(box[i], log[i]) << i;

  // Stopped: the box shows the whole log, line for line.
  ASSERT_TRUE(Command(dir, kName, "停止状态", "停止"));
  ASSERT_TRUE(WaitUntil([&] { return Contains(Messages(dir), "脚本停止成功。"); }));
  box = BoxLines();
  log = LogLines(dir);
  EXPECT_EQ(box, log);
  EXPECT_EQ(Destroy(dir, kName, *program), 0);
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineLogBox, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
