#include "app/command_poll.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app_rig.h"
#include "core/file_replace.h"
#include "core/ini.h"

namespace qelvo {
namespace {

using test::AppRig;
using test::ReadBytes;
using test::WriteGbkIni;

// The five keys with the value that makes each a command, in the order of the checks.
const std::pair<const char*, const char*> kCommands[] = {
    {"隐藏", "隐藏"},     {"显示", "显示"},     {"销毁", "销毁"},
    {"停止状态", "停止"}, {"开始状态", "开始"},
};

const std::vector<std::string> kStartLines = {
    "log 等待创建游戏连接", "log 设置游戏弹窗", "log 等待设置游戏运行路径",
    "log 等待设置脚本运行环境", "log 等待搜索游戏。。。。时间可能长，请耐心等待。。"};

class CommandPoll : public ::testing::Test {
 protected:
  CommandPoll() {
    rig.window.SetCaption("w1");
    rig.window.SetTimerInterval(kLoopTimerMs);
  }
  // The keys that still hold their command, and the timer, as each trace entry happens.
  void WatchPending() {
    rig.snapshot = [this] {
      std::string s = "[";
      for (const auto& [key, value] : kCommands)
        if (IniRead(rig.zh(), "w1", key) == value)
          s += (s.size() > 1 ? " " : "") + std::string(key);
      return s + "] timer=" + std::to_string(rig.window.timer_interval());
    };
  }
  void Tick() { OnLoopTimer(rig.window, rig, rig.run); }

  AppRig rig;
};

struct TickCase {
  const char* name;
  bool running_before;
  const char* section;  // the lines of [w1]
  std::vector<std::string> trace;
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b,
                              const std::string& suffix) {
  for (const std::string& line : b) a.push_back(line + suffix);
  return a;
}

const TickCase kTickCases[] = {
    // Every check runs, in order; hide and show are acknowledged after their move, stop and start
    // before the run is stopped and started, and the destruction never.
    {"AllFiveInTheirOrder", false,
     "隐藏=隐藏\n显示=显示\n销毁=销毁\n停止状态=停止\n"
     "开始状态=开始\n",
     Join(
         {
             "move 1356,723 [隐藏 显示 销毁 停止状态 开始状态] timer=500",
             "move -10,10 [显示 销毁 停止状态 开始状态] timer=500",
             "destroy [销毁 停止状态 开始状态] timer=0",
             "log 脚本正在停止。。请等待 [销毁 开始状态] timer=0",
             "log 脚本停止成功。 [销毁 开始状态] timer=0",
         },
         kStartLines, " [销毁] timer=0")},
    {"HideAndStart", false, "开始状态=开始\n隐藏=隐藏\n",
     Join({"move 1356,723 [隐藏 开始状态] timer=500"}, kStartLines, " [] timer=500")},
    {"StopAndStartStopsFirst", true, "开始状态=开始\n停止状态=停止\n",
     Join(
         {
             "log 脚本正在停止。。请等待 [开始状态] timer=500",
             "log 脚本停止成功。 [开始状态] timer=500",
         },
         kStartLines, " [] timer=500")},
    // Stop without a run: acknowledged, and the stop's two lines.
    {"StopWithoutARun",
     false,
     "停止状态=停止\n",
     {"log 脚本正在停止。。请等待 [] timer=500", "log 脚本停止成功。 [] timer=500"}},
    // A second start while a run goes on is acknowledged and ignored.
    {"StartWhileRunning",
     true,
     "开始状态=开始\n",
     {"log 脚本已在运行中，本次启动已忽略 [] timer=500"}},
};

class CommandPollTicks : public CommandPoll, public ::testing::WithParamInterface<TickCase> {};

TEST_P(CommandPollTicks, OneTickCarriesOutEveryCommandInOrder) {
  const TickCase& c = GetParam();
  if (c.running_before) {
    rig.run.StartScript();
    ASSERT_TRUE(rig.run.Running());
  }
  WriteGbkIni(rig.zh(), std::string("[w1]\n") + c.section);
  WatchPending();
  rig.trace.clear();
  Tick();
  EXPECT_EQ(rig.trace, c.trace);
  // Nothing is left to do but the destruction, which stays.
  rig.snapshot = nullptr;
  rig.trace.clear();
  Tick();
  for (const std::string& line : rig.trace) EXPECT_EQ(line, "destroy");
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandPollTicks, ::testing::ValuesIn(kTickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandPoll, HideThenShowOnLaterTicks) {
  rig.screen_width = 1920;
  rig.screen_height = 1080;
  WriteGbkIni(rig.zh(), "[w1]\n隐藏=隐藏\n");
  Tick();
  EXPECT_EQ(rig.window.left(), 1910);
  EXPECT_EQ(rig.window.top(), 1035);
  EXPECT_EQ(IniRead(rig.zh(), "w1", "隐藏"), "未知");
  Tick();  // acknowledged: carried out once
  IniWrite(rig.zh(), "w1", "显示", "显示");
  Tick();
  EXPECT_EQ(rig.window.left(), -10);
  EXPECT_EQ(rig.window.top(), 10);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"move 1910,1035", "move -10,10"}));
  EXPECT_EQ(IniRead(rig.zh(), "w1", "显示"), "未知");
}

// Values compare exactly. The ini reader trims blanks around a value, as the Windows functions
// do, so only a quoted value keeps a trailing blank.
TEST_F(CommandPoll, OnlyTheExactValueIsACommand) {
  const struct {
    const char* line;
    bool command;
  } rows[] = {
      {"开始状态=\"开始 \"", false}, {"开始状态=\" 开始\"", false}, {"开始状态=开始开始", false},
      {"开始状态=未知", false},      {"开始状态=", false},          {"隐藏=\"隐藏 \"", false},
      {"销毁=销毁 销毁", false},     {"开始状态=开始 ", true},      {"开始状态=\"开始\"", true},
      {"停止状态= \t停止\t ", true},
  };
  for (const auto& row : rows) {
    AppRig fresh;
    fresh.window.SetCaption("w1");
    WriteGbkIni(fresh.zh(), std::string("[w1]\n") + row.line + "\n");
    const std::string before = ReadBytes(fresh.zh());
    OnLoopTimer(fresh.window, fresh, fresh.run);
    EXPECT_EQ(!fresh.trace.empty(), row.command) << row.line;
    // A value that is no command is never acknowledged.
    EXPECT_EQ(ReadBytes(fresh.zh()) == before, !row.command) << row.line;
  }
}

TEST_F(CommandPoll, MissingFileOrSectionIsNoCommand) {
  Tick();
  EXPECT_TRUE(rig.trace.empty());
  EXPECT_FALSE(std::filesystem::exists(rig.zh()));

  // Commands for another instance are not ours.
  WriteGbkIni(rig.zh(), "[w2]\n隐藏=隐藏\n开始状态=开始\n");
  const std::string before = ReadBytes(rig.zh());
  Tick();
  EXPECT_TRUE(rig.trace.empty());
  EXPECT_EQ(ReadBytes(rig.zh()), before);
  EXPECT_EQ(rig.window.timer_interval(), kLoopTimerMs);
}

TEST_F(CommandPoll, TheSectionFollowsTheCurrentCaption) {
  WriteGbkIni(rig.zh(), "[w1]\n隐藏=隐藏\n[w2]\n显示=显示\n");
  rig.window.SetCaption("w2");
  Tick();
  EXPECT_EQ(rig.trace, std::vector<std::string>{"move -10,10"});
  EXPECT_EQ(IniRead(rig.zh(), "w1", "隐藏"), "隐藏");
}

// An empty name (no "当前窗口") or one holding "]" has its section like any other: each command
// is carried out once and acknowledged there. A name no section can have ("a", NUL, "b") is never
// acknowledged, yet each command is carried out once, and again only after its value has gone.
TEST_F(CommandPoll, OddNamesCarryOutEachCommandOnce) {
  rig.screen_width = 1920;
  rig.screen_height = 1080;
  for (const std::string& name : {std::string(""), std::string("w]1"), std::string("a\0b", 3)}) {
    AppRig fresh;
    fresh.screen_width = 1920;
    fresh.screen_height = 1080;
    fresh.window.SetCaption(name);
    WriteGbkIni(fresh.zh(), "[w1]\n[" + name + "]\n隐藏=隐藏\n");
    for (int i = 0; i < 4; ++i) OnLoopTimer(fresh.window, fresh, fresh.run);
    EXPECT_EQ(fresh.trace, std::vector<std::string>{"move 1910,1035"}) << name.size();
    const bool usable = name.find('\0') == std::string::npos;
    EXPECT_EQ(IniRead(fresh.zh(), name, "隐藏"), usable ? "未知" : "隐藏");
    if (!usable) {
      // The value goes and comes back: a new command.
      WriteGbkIni(fresh.zh(), "[w1]\n[" + name + "]\n隐藏=未知\n");
      OnLoopTimer(fresh.window, fresh, fresh.run);
      WriteGbkIni(fresh.zh(), "[w1]\n[" + name + "]\n隐藏=隐藏\n");
      OnLoopTimer(fresh.window, fresh, fresh.run);
      OnLoopTimer(fresh.window, fresh, fresh.run);
      EXPECT_EQ(fresh.trace, (std::vector<std::string>{"move 1910,1035", "move 1910,1035"}));
    }
  }
}

// An acknowledgement that cannot be written (another program holds "zh.ini" for a tick, or for
// several) is written at a later tick without carrying the command out again; from then on the key
// works as before, and the same command given again is carried out again. The failure is logged
// once, not at every tick.
TEST_F(CommandPoll, AFailedAcknowledgementIsWrittenLaterWithoutCarryingTheCommandOutAgain) {
  // Held through a whole tick's 2 s of tries, or refused outright for four ticks.
  const struct {
    int failing_ticks;
    bool busy;
  } cases[] = {{1, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing_ticks);
    AppRig fresh;
    fresh.screen_width = 1920;
    fresh.screen_height = 1080;
    fresh.window.SetCaption("w1");
    bool held = false;
    SetFileReplacer([&](const std::filesystem::path& target, const std::filesystem::path& with) {
      if (held) return FileReplaced{false, c.busy, "被占用"};
      return SystemReplaceFileWith(target, with);
    });
    std::vector<std::string> notices;
    SetIniNotice([&](std::string_view line) { notices.emplace_back(line); });
    auto tick = [&] { OnLoopTimer(fresh.window, fresh, fresh.run); };
    const std::vector<std::string> stop = {"log 脚本正在停止。。请等待", "log 脚本停止成功。"};

    WriteGbkIni(fresh.zh(), "[w1]\n隐藏=隐藏\n停止状态=停止\n");
    held = true;
    for (int i = 0; i < c.failing_ticks; ++i) tick();
    std::vector<std::string> expected = {"move 1910,1035"};
    expected.insert(expected.end(), stop.begin(), stop.end());
    EXPECT_EQ(fresh.trace, expected);
    EXPECT_EQ(IniRead(fresh.zh(), "w1", "隐藏"), "隐藏");
    EXPECT_EQ(IniRead(fresh.zh(), "w1", "停止状态"), "停止");
    EXPECT_EQ(notices, std::vector<std::string>{std::string("zh.ini 未能写入: 被占用") +
                                                (c.busy ? ", 等待 2 秒无果" : "")});

    held = false;
    tick();
    EXPECT_EQ(fresh.trace, expected);
    EXPECT_EQ(IniRead(fresh.zh(), "w1", "隐藏"), "未知");
    EXPECT_EQ(IniRead(fresh.zh(), "w1", "停止状态"), "未知");
    tick();
    EXPECT_EQ(fresh.trace, expected);

    // The controller gives the same commands again.
    WriteGbkIni(fresh.zh(), "[w1]\n隐藏=隐藏\n停止状态=停止\n");
    tick();
    tick();
    expected.push_back("move 1910,1035");
    expected.insert(expected.end(), stop.begin(), stop.end());
    EXPECT_EQ(fresh.trace, expected);
    EXPECT_EQ(IniRead(fresh.zh(), "w1", "隐藏"), "未知");
    SetFileReplacer(nullptr);
    SetIniNotice(nullptr);
  }
}

// The controller may take a command back (or give another value) before the acknowledgement has
// been written: nothing is left to acknowledge, and the command given again later is carried out.
TEST_F(CommandPoll, ACommandTakenBackBeforeItsAcknowledgementCountsAgainWhenGivenAgain) {
  rig.screen_width = 1920;
  rig.screen_height = 1080;
  bool held = true;
  SetFileReplacer([&](const std::filesystem::path& target, const std::filesystem::path& with) {
    if (held) return FileReplaced{false, false, "被占用"};
    return SystemReplaceFileWith(target, with);
  });
  WriteGbkIni(rig.zh(), "[w1]\n隐藏=隐藏\n");
  Tick();
  WriteGbkIni(rig.zh(), "[w1]\n隐藏=\n");
  Tick();
  held = false;
  Tick();
  EXPECT_EQ(IniRead(rig.zh(), "w1", "隐藏"), "");  // nothing was written over the controller's
  WriteGbkIni(rig.zh(), "[w1]\n隐藏=隐藏\n");
  Tick();
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"move 1910,1035", "move 1910,1035"}));
  EXPECT_EQ(IniRead(rig.zh(), "w1", "隐藏"), "未知");
  SetFileReplacer(nullptr);
}

}  // namespace
}  // namespace qelvo
