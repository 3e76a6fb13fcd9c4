// What the Wine test cases share: files read and written as bytes, waits for the program, the
// messages of its logs, the controller's files and commands, and a fixture that gives each case
// the world, a fresh run directory and the ways to start the program and the test tool.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/wine_world.h"

namespace qelvo::test {

// Every wait for the program is bounded by this unless the case says otherwise (a loaded
// machine starts Wine slowly).
inline constexpr std::chrono::seconds kWinePatience{90};

// A whole short run through the game's pop-ups, pictures and words closed by the clicks on them,
// some after a moment: many searches per pass, few inputs.
inline constexpr const char* kPopupsScenario = R"({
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

// A whole run that goes on for hours: field farming.
inline constexpr const char* kFarmingScenario = R"({
  "seed": 1,
  "options": { "选择框_主线任务": "1", "单选框_野外挂机": "1" },
  "screen": [
    { "text": "主线", "at": [880, 240], "color": "ffeebb" },
    { "text": "等级不足", "at": [950, 250], "color": "cc3333" },
    { "text": "推荐", "at": [900, 280], "color": "ffeebb" },
    { "pic": "自动挂机中.bmp", "at": [400, 200] }
  ]
})";

// The bitnesses of the Windows build each case runs in, and their part of a case's name ("Win64",
// "Win32").
std::vector<WinArch> WineBitnesses();
std::string BitnessName(const ::testing::TestParamInfo<WinArch>& info);

// A file's bytes; nothing for a file that cannot be read (a process of /proc that ended meanwhile
// fails the read, which the stream library reports by throwing).
std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, std::string_view bytes);
// A path from a UTF-8 name.
std::filesystem::path Utf8Path(std::string_view name);

// Looks at `done` every `step` until it holds (true) or `patience` has passed (false).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds patience = kWinePatience,
               std::chrono::milliseconds step = std::chrono::milliseconds(50));

// The lines of the log files the program wrote in `dir` (and, with `below`, in its folders), file
// by file in name order, without CR LF.
std::vector<std::string> LogLines(const std::filesystem::path& dir, bool below = true);
// The message of a log line: what follows the time stamp and the fixed warning; a line without
// them (a raw append) as it is.
std::string MessageOf(const std::string& line);
// The messages of LogLines(dir, below).
std::vector<std::string> Messages(const std::filesystem::path& dir, bool below = true);
int Count(const std::vector<std::string>& lines, const std::string& line);
bool Contains(const std::vector<std::string>& lines, const std::string& line);

// The controller's files for an instance named `name` using profile `profile` of `profiles`
// ("a|b"), started by hand.
void WriteControllerFiles(const std::filesystem::path& dir, const std::string& name,
                          const std::string& profiles, const std::string& profile);
// The instance in `dir` has finished its start-up.
bool StartedUp(const std::filesystem::path& dir);
// Sends `key` = `value` to the instance and waits for its acknowledgement.
bool Command(const std::filesystem::path& dir, const std::string& name, const std::string& key,
             const std::string& value);
// Destroys the instance through the command file and waits for its end; its exit status.
std::optional<int> Destroy(const std::filesystem::path& dir, const std::string& name,
                           WineProcess& program);

// A case run by each bitness of the Windows build; skipped where the world cannot run it, failed
// there when QELVO_WINE_REQUIRED is set (64-bit only: a machine may lack the 32-bit Wine).
class WineCase : public ::testing::TestWithParam<WinArch> {
 protected:
  void SetUp() override;

  // `args` run by this bitness's Wine loader.
  std::vector<std::string> Wine(std::vector<std::string> args) const;
  // The test tool (qelvo-wintool.exe) of this bitness with `args`, under Wine.
  std::vector<std::string> Tool(std::vector<std::string> args) const;
  // The program in `dir` started under Wine.
  std::unique_ptr<WineProcess> Launch(const std::filesystem::path& dir) const;

  // `dir` made afresh (empty) with a copy of `program` as QelvoPilot.exe.
  static std::filesystem::path FreshRunDir(const std::filesystem::path& dir,
                                           const std::filesystem::path& program);
  // A fresh run directory in the world's `folder` named after the test and `tag`, holding this
  // build's program.
  std::filesystem::path NewRunDir(const std::string& tag, const std::string& folder = "runs") const;

  WineWorld* world_ = nullptr;
  std::filesystem::path build_;
};

}  // namespace qelvo::test
