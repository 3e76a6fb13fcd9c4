#include "script/tasks/task_list.h"

#include <string_view>

#include "script/bosses/ice_fire_island.h"
#include "script/bosses/wilderness.h"
#include "script/events/timed_events.h"
#include "script/farming/field_farming.h"
#include "script/farming/ice_fire_farming.h"
#include "script/farming/soul_refining.h"
#include "script/guards/checks.h"
#include "script/guards/panels.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"
#include "script/screen.h"
#include "script/tasks/advanced_dungeons.h"
#include "script/tasks/arena.h"
#include "script/tasks/baibing.h"
#include "script/tasks/border_task.h"
#include "script/tasks/rewards.h"
#include "script/tasks/ring_entry.h"
#include "script/tasks/ring_tasks.h"
#include "script/tasks/sign_in.h"
#include "script/tasks/single_dungeons.h"
#include "script/tasks/team_dungeons.h"
#include "script/tasks/worship.h"

namespace qelvo {
namespace {

using tasks::kGreen;                                     // an action that is available
using tasks::kTaskList;                                  // the unfolded task list at the right edge
constexpr std::string_view kTitle = tasks::kTitleColor;  // entry titles and some state words
using guards::kDelta;  // the delta colour of every template search here

// Where a state word of an entry found at (X, Y) is looked for.
enum class Box {
  kEntry,  // the state words under the title
  kWide,   // the border-task lottery word
  kLine,   // the action word on the title's line
};

Region Around(Point e, Box box) {
  switch (box) {
    case Box::kEntry:
      return tasks::EntryBox(e);
    case Box::kWide:
      return tasks::WideEntryBox(e);
    case Box::kLine:
      break;
  }
  return tasks::EntryLine(e);
}

// One state word of an entry: when found, log, click at the word plus the offset (unless the
// check has no click), wait, and start the handler, given the entry's found point.
struct WordCheck {
  Box box;
  std::string_view words;
  std::string_view color;
  std::string_view log;
  bool click;
  Point offset;
  int wait;
  void (*run)(Script&, Point entry);
};

void RunChecks(Script& s, Point entry, const WordCheck* checks, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const WordCheck& c = checks[i];
    FindResult r = FindStrFast(s, Around(entry, c.box), c.words, c.color);
    if (!found(r)) continue;
    s.Log(c.log);
    if (c.click) ClickAt(s, r.x + c.offset.x, r.y + c.offset.y);
    if (c.wait > 0) Delay(s, c.wait);
    c.run(s, entry);
  }
}

template <size_t N>
void RunChecks(Script& s, Point entry, const WordCheck (&checks)[N]) {
  RunChecks(s, entry, checks, N);
}

// The opening of most sections: the discovery line, then a clean screen and a look at the clock.
void Begin(Script& s, std::string_view discovery, bool leave_island_first = false) {
  if (!discovery.empty()) s.Log(discovery);
  if (leave_island_first) LeaveIceFireIslandToTasks(s);
  ClearPopups(s);
  CheckTimedEvents(s);
  Delay(s, 300);
}

constexpr WordCheck kRingChecks[] = {
    {Box::kEntry,
     "环奖励|已完成",
     kTitle,
     "发现环奖励",
     true,
     {75, 5},
     0,
     [](Script& s, Point) { ClaimTaskReward(s); }},
    {Box::kEntry,
     "击退",
     kTitle,
     "开始任务",
     true,
     {45, 5},
     0,
     [](Script& s, Point e) { RunRingTask(s, e.x, e.y); }},
    {Box::kEntry,
     "领取奖励",
     kGreen,
     "开始领取任务奖励",
     true,
     {10, 5},
     0,
     [](Script& s, Point e) { RunRingTask(s, e.x, e.y); }},
};

void RingTasks(Script& s, Point e) {
  Begin(s, "发现任务", true);
  RunChecks(s, e, kRingChecks);
}

constexpr WordCheck kBorderChecks[] = {
    {Box::kEntry,
     "击退",
     kTitle,
     "开始边境任务",
     true,
     {45, 5},
     0,
     [](Script& s, Point e) { RunBorderTask(s, e.x, e.y); }},
    {Box::kWide,
     "可抽奖|抽奖",
     kGreen,
     "可以抽奖",
     true,
     {10, 5},
     800,
     [](Script& s, Point) { BorderLottery(s); }},
    {Box::kEntry,
     "边境任务已完美",
     kTitle,
     "边境任务已经完美完成",
     false,
     {0, 0},
     0,
     [](Script& s, Point) { LeaveWilderness(s); }},
    {Box::kEntry,
     "领取奖励",
     kGreen,
     "准备领取边境任务奖励",
     true,
     {10, 5},
     0,
     [](Script& s, Point) { ClaimTaskReward(s); }},
};

void BorderTask(Script& s, Point e) {
  Begin(s, "发现边境任务");
  RunChecks(s, e, kBorderChecks);
}

constexpr WordCheck kCrusadeChecks[] = {
    {Box::kLine,
     "接取|未完成",
     kGreen,
     "接取讨伐任务",
     true,
     {10, 5},
     0,
     [](Script& s, Point) { RunCrusade(s); }},
};

void Crusade(Script& s, Point e) {
  Begin(s, "发现讨伐任务", true);
  RunChecks(s, e, kCrusadeChecks);
}

void TeamDungeons(Script& s, Point e) {
  Begin(s, "发现组队任务");
  FindResult r = FindStrFast(s, Around(e, Box::kLine), "待通关组队副本", kGreen);
  // The line is written whether or not the word is there.
  s.Log("接取待通关组队副本任务");
  if (!found(r)) return;
  ClickAt(s, r.x + 10, r.y + 5);
  RunTeamDungeons(s, e.x, e.y);
}

constexpr WordCheck kAdvancedChecks[] = {
    {Box::kLine,
     "待通关进阶副本",
     kGreen,
     "接取待通关进阶副本任务",
     true,
     {10, 5},
     0,
     [](Script& s, Point e) { RunAdvancedDungeons(s, e.x, e.y); }},
};

void AdvancedDungeons(Script& s, Point e) {
  Begin(s, "发现进阶任务");
  RunChecks(s, e, kAdvancedChecks);
}

void DailySignIn(Script& s, Point e) {
  s.Log("发现签到任务");
  ClearPopups(s);
  CheckTimedEvents(s);
  // "签到0次" on the line means there is nothing to sign today.
  if (found(FindPic(s, Around(e, Box::kLine), "签到0次.bmp", kDelta))) return;
  ClickAt(s, e.x + 44, e.y + 5);  // the title itself
  SignIn(s);
}

constexpr WordCheck kBaibingChecks[] = {
    {Box::kLine,
     "百兵",
     kGreen,
     "百兵任务",
     true,
     {10, 5},
     0,
     [](Script& s, Point) { RunBaibing(s); }},
};

void Baibing(Script& s, Point e) {
  Begin(s, "发现百兵任务");
  RunChecks(s, e, kBaibingChecks);
}

// The four single dungeons, each a row of the activity hall.
struct SingleDungeonRow {
  std::string_view key;
  Region row;
  std::string_view log;
};

constexpr SingleDungeonRow kSingleDungeons[] = {
    {"选择框_蝠王巢", {156, 194, 649, 284}, "查看可以通关的蝠王巢单人副本"},
    {"选择框_狮王座", {156, 285, 649, 372}, "查看可以通关的狮王座单人副本"},
    {"选择框_鹰王宇", {156, 374, 649, 458}, "查看可以通关的鹰王宇单人副本"},
    {"选择框_龙王宫", {156, 463, 649, 551}, "查看可以通关的龙王宫单人副本"},
};

void NetherPrison(Script& s) {
  constexpr Region kScore{310, 110, 511, 191};
  constexpr std::string_view kBrown = "cd9d51-000000";
  if (!found(FindStrFast(s, kScore, "成绩", kBrown))) return;
  s.Log("冥域水牢");
  Delay(s, 500);
  FindResult times = FindStrFast(s, kScore, "次数", kBrown);
  if (!found(times)) return;
  Delay(s, 300);
  const Region left{times.x, times.y - 4, times.x + 75, times.y + 10};
  if (!found(FindColor(s, left, "00ff00-030303"))) return;
  s.Log("开始通关冥域单人副本任务");
  Delay(s, 300);
  ClickAt(s, 331, 146);
  RunNetherPrison(s);
}

void SingleDungeons(Script& s, Point e) {
  Begin(s, "发现单人任务");
  FindResult r = FindStrFast(s, Around(e, Box::kLine), "待通关单人副本", kGreen);
  if (!found(r)) return;
  s.Log("接取待通关单人副本任务");
  // Until the activity hall opens; stop ends this wait.
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    ClickAt(s, r.x + 10, r.y + 5);
    s.Log("开始通关单人副本任务");
    Delay(s, 500);
  } while (!found(FindPic(s, screen::kTitleStrip, "打开活动大厅.bmp", kDelta)));
  ClearPopups(s);
  if (s.On("选择框_副本优先检测BOSS")) CheckTimedEvents(s);
  ClaimRewardIcons(s, 845, 355);
  ClearPopups(s);
  Delay(s, 300);
  if (s.On("选择框_冥域水牢")) NetherPrison(s);
  Delay(s, 300);
  for (const SingleDungeonRow& d : kSingleDungeons) {
    if (!s.On(d.key)) continue;
    FindResult at = FindPic(s, d.row, "可以通关.bmp", kDelta);
    if (!found(at)) continue;
    s.Log(d.log);
    Delay(s, 200);
    ClickAt(s, at.x + 10, at.y + 5);
    RunSingleDungeon(s);
  }
  ClickAt(s, screen::CloseButton(61));  // close the activity hall
}

void Worship(Script& s, Point e) {
  Begin(s, "", true);
  if (!found(FindPic(s, Around(e, Box::kLine), "剩余3次.bmp|3次.bmp", kDelta))) return;
  s.Log("发现膜拜任务");
  Delay(s, 300);
  FindResult r = FindStrFast(s, Around(e, Box::kLine), "膜拜", kGreen);
  if (!found(r)) return;
  s.Log("膜拜任务");
  ClickAt(s, r.x + 10, r.y + 5);
  RunWorship(s);
}

constexpr WordCheck kArenaChecks[] = {
    {Box::kLine,
     "挑战",
     kGreen,
     "挑战比武任务",
     true,
     {10, 5},
     0,
     [](Script& s, Point) { RunArena(s); }},
};

void Arena(Script& s, Point e) {
  Begin(s, "发现比武任务");
  RunChecks(s, e, kArenaChecks);
}

// The sections of the task list in the order they are read. A section runs when one of its keys
// is on and its entry title shows in the list.
struct Section {
  std::string_view key;
  std::string_view other_key;  // empty: one key only
  std::string_view title;
  void (*run)(Script&, Point entry);
};

constexpr Section kSections[] = {
    {"选择框_日常任务", "选择框_帮会任务", "日常|帮会任务", RingTasks},
    {"选择框_边境任务", "", "边境任务", BorderTask},
    {"选择框_讨伐", "", "讨伐", Crusade},
    {"选择框_组队副本", "", "组队", TeamDungeons},
    {"选择框_进阶副本", "", "进阶", AdvancedDungeons},
    {"选择框_每日签到", "", "签到", DailySignIn},
    {"选择框_百兵任务", "", "百兵", Baibing},
    {"选择框_单人副本", "", "单人", SingleDungeons},
    {"选择框_膜拜", "", "膜拜", Worship},
    {"选择框_比武", "", "比武", Arena},
};

}  // namespace

void DispatchTaskList(Script& s) {
  Delay(s, 300);
  ReviveIfDeadInWilds(s);
  ReviveNormally(s);

  s.Log("查看任务列表");
  LeaveWorldBossMap(s);
  CloseStrongerList(s);
  CloseBossHallPanels(s);
  OpenTaskList(s);
  ClearPopups(s);
  CheckTimedEvents(s);

  for (const Section& section : kSections) {
    if (!s.On(section.key) && (section.other_key.empty() || !s.On(section.other_key))) continue;
    FindResult entry = FindStrFast(s, kTaskList, section.title, kTitle);
    if (!found(entry)) continue;
    Journaled(s, ActivityKind::kTask, OptionTitle(section.key), {}, [&] {
      section.run(s, {entry.x, entry.y});
    });
  }

  // A farming mode ends only by handing back, so at most one of them runs in a pass.
  constexpr ActivityKind kFarm = ActivityKind::kFarming;
  if (s.On("单选框_冰火岛挂机")) Journaled(s, kFarm, "冰火岛挂机", {}, [&] { IceFireIsland(s); });
  if (s.On("单选框_野外挂机")) Journaled(s, kFarm, "野外挂机", {}, [&] { FieldFarming(s); });
  if (s.On("单选框_炼魂")) Journaled(s, kFarm, "炼魂", {}, [&] { SoulRefining(s); });
}

void RunTaskList(Script& s, void (*pass)(Script&)) {
  for (;;) {
    try {
      pass(s);
      return;
    } catch (const HandBackSignal&) {
      s.NoteHandBack();
    }
  }
}

}  // namespace qelvo
