// The nether prison and the single dungeons against small simulated screens: exact traces of the
// main paths, the markers that decide a lost run, the pass limits and the hall's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/tasks/single_dungeons.h"
#include "trace_steps.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

constexpr const char* kBossFirst = "选择框_副本优先检测BOSS";
constexpr const char* kPrisonKey = "选择框_冥域水牢";

Thing EnterReady() {
  return Thing::Pixel("991006", 800, 580);
}

Rule AtElapsed(int64_t ms, std::vector<Thing> add, std::vector<std::string> remove = {}) {
  Rule r;
  r.when = Rule::When::kElapsed;
  r.moment = ms;
  r.add = std::move(add);
  r.remove = std::move(remove);
  return r;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The look at the task entry after a run when the entry is gone: the routine hands back.
void NoEntryLeft(TraceSteps& w) {
  w.Popups().Timed().Wait(2000);
}

// ---- the nether prison ----

TEST(NetherPrisonTest, EntersWaitsForTheEndClaimsAndLeaves) {
  // The prison ends five seconds after entering: the first look inside misses its end.
  SceneFixture f(
      {EnterReady(), Thing::Pic("冥域.bmp", 900, 300), Thing::Pic("牢.bmp", 900, 250)},
      {Rule::OnClick({804, 581, 804, 581}, {}, {Thing::Text("自动", 600, 400, "ffffff")}, 5000)});
  TraceSteps w;
  w.Popups().Timed().Wait(500).Log("进入冥域水牢副本").Click(803, 580).Wait(3000);
  w.Popups().Timed().Wait(500).Log("冥域水牢副本中");
  w.Popups().Timed().Wait(500).Log("冥域水牢副本中");
  w.Log("领取冥域水牢副本奖励")
      .Click(682, 405)
      .Wait(1000)
      .Popups()
      .Timed()
      .Wait(1000)
      .Popups()
      .Timed();
  w.Log("退出冥域水牢副本").Wait(6000).Click(959, 539).Wait(3000);
  NoEntryLeft(w);
  EXPECT_THROW(f.Run(RunNetherPrison), HandBackSignal);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(NetherPrisonTest, TheWordMarkerIsLookedForHalfASecondLaterAndTheExitMarkerDecidesTheClick) {
  for (bool exit_marker : {true, false}) {
    SCOPED_TRACE(exit_marker);
    std::vector<Thing> screen = {EnterReady(), Thing::Text("生", 1082, 530, "cd9d51"),
                                 Thing::Text("自动", 835, 465, "ffffff")};
    if (exit_marker) screen.push_back(Thing::Pic("牢.bmp", 1082, 345));
    SceneFixture f(screen);
    TraceSteps w;
    w.Popups().Timed().Wait(500).Log("进入冥域水牢副本").Click(803, 580).Wait(3000);
    w.Popups().Timed().Wait(500).Wait(500).Log("冥域水牢副本中");
    w.Log("领取冥域水牢副本奖励")
        .Click(682, 405)
        .Wait(1000)
        .Popups()
        .Timed()
        .Wait(1000)
        .Popups()
        .Timed();
    w.Log("退出冥域水牢副本").Wait(6000);
    if (exit_marker) w.Click(959, 539).Wait(3000);
    NoEntryLeft(w);
    EXPECT_THROW(f.Run(RunNetherPrison), HandBackSignal);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

TEST(NetherPrisonTest, WithoutMarkersOnlyTheEndWordSavesTheClaim) {
  for (bool over : {true, false}) {
    SCOPED_TRACE(over);
    std::vector<Thing> screen = {EnterReady()};
    if (over) screen.push_back(Thing::Text("自动", 700, 400, "ffffff"));
    SceneFixture f(screen);
    EXPECT_THROW(f.Run(RunNetherPrison), HandBackSignal);
    // Enter, then one look: 500 for the word marker and 1500 before the end word.
    EXPECT_EQ(Has(f.logs(), "领取冥域水牢副本奖励"), over);
    EXPECT_FALSE(Has(f.logs(), "冥域水牢副本中"));
    if (!over) {
      EXPECT_EQ(f.elapsed(), 1100 + 3230 + 1100 + 500 + 1500);
    }
  }
}

TEST(NetherPrisonTest, GivesUpAfter120LooksAtTheEnterButton) {
  // Each look takes 1.1 s; the button that turns red just before the 120th look is still taken.
  SceneFixture late({}, {AtElapsed(120 * 1100 - 1, {EnterReady()})});
  EXPECT_THROW(late.Run(RunNetherPrison), HandBackSignal);
  EXPECT_TRUE(Has(late.logs(), "进入冥域水牢副本"));

  SceneFixture never({}, {AtElapsed(120 * 1100 + 1, {EnterReady()})});
  EXPECT_THROW(never.Run(RunNetherPrison), HandBackSignal);
  EXPECT_EQ(never.logs().back(), "未进入冥域副本中。。。。重新寻找任务中了。。。。。。。。.......");
  EXPECT_EQ(never.elapsed(), 120 * 1100);
  EXPECT_TRUE(never.clicks().empty());
}

// ---- a single dungeon ----

// A dungeon that is over as soon as the fight starts: its exit icon, its close button, the
// refreshed word after claiming, and the leave buttons and confirmation as asked.
std::vector<Thing> FinishedDungeon(bool activity, bool party, bool confirm) {
  std::vector<Thing> screen = {EnterReady(), Thing::Pic("左退出.bmp", 1000, 20),
                               Thing::Text("关闭", 700, 400, "f3aa55")};
  if (activity) screen.push_back(Thing::Pic("退出活动1.bmp", 900, 450));
  if (party) screen.push_back(Thing::Pic("多人退出副本1.bmp", 1000, 600));
  if (confirm) screen.push_back(Thing::Text("确定", 500, 300, "ffffff"));
  return screen;
}
Rule RefreshedAfterClaim() {
  return Rule::OnClick({711, 406, 711, 406}, {}, {Thing::Text("已刷新", 900, 300, "00ff00")});
}

TEST(SingleDungeonTest, EntersFightsClaimsAndLeavesByEveryButtonShown) {
  struct Case {
    bool activity, party, confirm;
  } cases[] = {
      {true, true, true}, {false, false, false}, {true, false, true}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.activity) + std::to_string(c.party) + std::to_string(c.confirm));
    SceneFixture f(FinishedDungeon(c.activity, c.party, c.confirm), {RefreshedAfterClaim()});
    TraceSteps w;
    w.Popups().Wait(500).Log("进入副本").Click(803, 580).Wait(3000);
    w.Popups().Wait(300).Log("副本杀怪中");
    w.Log("领取副本奖励").Click(710, 405).Log("领取副本奖励222");
    w.Popups().Wait(500);
    w.Wait(1000).Popups().Wait(1000).Popups().Wait(500);
    if (c.activity) w.Log("准备退出副本").Click(910, 455);
    w.Wait(500);
    if (c.party) w.Log("准备退出副本").Click(1010, 605);
    w.Wait(800);
    if (c.confirm) w.Log("准备退出副本").Click(467, 402);
    w.Log("退出副本").Click(1045, 27).Wait(3000);
    NoEntryLeft(w);
    EXPECT_THROW(f.Run(RunSingleDungeon), HandBackSignal);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

TEST(SingleDungeonTest, FightsWhileTheExitIconShowsUntilTheCloseButtonAppears) {
  // The close button shows 4.5 s after the enter click: two looks in the fight miss it.
  SceneFixture f(
      {EnterReady(), Thing::Pic("左退出.bmp", 1076, 44)},
      {Rule::OnClick({804, 581, 804, 581}, {}, {Thing::Text("关闭", 442, 175, "f3aa55")}, 4500),
       Rule::OnClick({453, 181, 453, 181}, {}, {Thing::Text("已刷新", 818, 265, "00ff00")})});
  TraceSteps w;
  w.Popups().Wait(500).Log("进入副本").Click(803, 580).Wait(3000);
  w.Popups()
      .Wait(300)
      .Log("副本杀怪中")
      .Popups()
      .Wait(300)
      .Log("副本杀怪中")
      .Popups()
      .Wait(300)
      .Log("副本杀怪中");
  w.Log("领取副本奖励").Click(452, 180).Log("领取副本奖励222");
  EXPECT_THROW(f.Run(RunSingleDungeon), HandBackSignal);
  const Trace& t = f.trace();
  ASSERT_GT(t.size(), w.trace().size());
  EXPECT_EQ(Trace(t.begin(), t.begin() + static_cast<long>(w.trace().size())), w.trace());
}

TEST(SingleDungeonTest, BossesAreLookedAtInsideOnlyWhenThePlayerWantsIt) {
  SceneFixture f(FinishedDungeon(false, false, false), {RefreshedAfterClaim()});
  f.SetOption(kBossFirst, "1");
  TraceSteps w;
  w.Popups().Timed().Wait(500).Log("进入副本").Click(803, 580).Wait(3000);
  w.Popups().Timed().Wait(300).Log("副本杀怪中");
  w.Log("领取副本奖励").Click(710, 405).Log("领取副本奖励222");
  w.Popups().Timed().Wait(500);
  w.Wait(1000).Popups().Timed().Wait(1000).Popups().Timed().Wait(500).Wait(500).Wait(800);
  w.Log("退出副本").Click(1045, 27).Wait(3000);
  NoEntryLeft(w);
  EXPECT_THROW(f.Run(RunSingleDungeon), HandBackSignal);
  EXPECT_EQ(f.trace(), w.trace());
}

TEST(SingleDungeonTest, OutsideTheDungeonTheCloseButtonDecidesBetweenClaimAndLost) {
  for (bool close : {true, false}) {
    SCOPED_TRACE(close);
    std::vector<Thing> screen = {EnterReady()};
    if (close) screen.push_back(Thing::Text("关闭", 1082, 627, "f3aa55"));
    SceneFixture f(screen, {Rule::OnClick({1093, 633, 1093, 633}, {},
                                          {Thing::Text("已刷新", 1088, 469, "00ff00")})});
    EXPECT_THROW(f.Run(RunSingleDungeon), HandBackSignal);
    EXPECT_EQ(Has(f.logs(), "领取副本奖励111"), close);
    EXPECT_EQ(Has(f.logs(), "领取副本奖励222"), close);
    if (!close) {
      EXPECT_EQ(f.logs().back(), "离开当前地图");
      EXPECT_EQ(f.elapsed(), 800 + 3230 + 600 + 1000);
    }
  }
}

// ---- the next look at the task entry ----

TEST(NextSingleStepTest, GoesThroughTheHallAgainWhileTheEntryOffersADungeon) {
  // The hall never opens here, so the run ends at its 80-look limit.
  SceneFixture f({Thing::Text("单人", 880, 230, "ffeebb"),
                  Thing::Text("待通关单人副本", 1084, 246, "00ff00")});
  EXPECT_THROW(f.Run(NextSingleStep), HandBackSignal);
  TraceSteps w;
  w.Popups().Timed().Wait(2000).Log("发现单人任务").Popups().Timed().Wait(1000);
  w.Log("接取待通关单人副本任务").Click(1094, 251).Log("开始通关单人副本任务");
  const Trace& t = f.trace();
  ASSERT_GT(t.size(), w.trace().size());
  EXPECT_EQ(Trace(t.begin(), t.begin() + static_cast<long>(w.trace().size())), w.trace());
  EXPECT_EQ(f.logs().back(), "未开始单人副本。。。。重新寻找任务中了。。。。。。。。.......");
}

TEST(NextSingleStepTest, LooksAgainWhileTheEntryShowsWithoutItsWord) {
  // The green word shows on the entry's line only from the third look on.
  SceneFixture f({Thing::Text("单人", 880, 230, "ffeebb")},
                 {AtElapsed(2 * 4200 + 1, {Thing::Text("待通关单人副本", 880, 226, "00ff00")})});
  f.limit_ms = 20000;
  EXPECT_THROW(f.Run(NextSingleStep), StopSignal);
  std::vector<std::string> logs = f.logs();
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "发现单人任务"), 3);
  EXPECT_TRUE(Has(logs, "接取待通关单人副本任务"));
  EXPECT_TRUE(Has(f.clicks(), "891,232"));
}

// ---- the hall ----

constexpr Point kEntry{880, 230};
Thing EntryWord() {
  return Thing::Text("待通关单人副本", 880, 226, "00ff00");
}
Rule HallOpensOnClick() {
  return Rule::OnClick({891, 232, 891, 232}, {}, {Thing::Pic("打开活动大厅.bmp", 500, 40)});
}
void RunHall(Script& s) {
  RunSingleDungeons(s, kEntry.x, kEntry.y);
}

// From the opening of the hall (1.83 s in) to the look at the rows.
void HallOpened(TraceSteps& w) {
  w.Log("开始通关单人副本任务")
      .Popups()
      .Timed()
      .Wait(500)
      .Log("接取待通关组队副本任务")
      .Click(890, 231)
      .Wait(500);
  w.Popups().Wait(300).Popups().Wait(300);  // the reward icons: none
}

TEST(SingleDungeonsTest, ClosesTheHallAfterEveryEnabledRowAndRunsTheRowsThatCanBeCleared) {
  // Rows 1, 3 and 4 are on, row 2 is off; only rows 2 and 3 can be cleared. Row 3's dungeon is
  // lost as soon as it is entered, which hands back.
  SceneFixture f({EntryWord(), Thing::Pic("可以通关.bmp", 300, 300),
                  Thing::Pic("可以通关.bmp", 300, 380), EnterReady()},
                 {HallOpensOnClick()});
  f.SetOption("选择框_蝠王巢", "1");
  f.SetOption("选择框_狮王座", "0");
  f.SetOption("选择框_鹰王宇", "1");
  f.SetOption("选择框_龙王宫", "1");
  f.SetOption(kPrisonKey, "1");  // but the hall shows no prison row
  TraceSteps w;
  HallOpened(w);
  w.Wait(300).Click(930, 61);
  w.Log("查看可以通关的鹰王宇单人副本").Wait(200).Click(310, 385);
  w.Popups().Wait(500).Log("进入副本").Click(803, 580).Wait(3000).Popups().Wait(300).Wait(1000);
  EXPECT_THROW(f.Run(RunHall), HandBackSignal);
  EXPECT_EQ(f.trace(), w.trace());
}

TEST(SingleDungeonsTest, ReturnsAfterTheLastRowWhenNothingCanBeCleared) {
  SceneFixture f({EntryWord()}, {HallOpensOnClick()});
  for (const char* key : {"选择框_蝠王巢", "选择框_狮王座", "选择框_鹰王宇", "选择框_龙王宫"})
    f.SetOption(key, "1");
  TraceSteps w;
  HallOpened(w);
  w.Wait(300).Click(930, 61).Click(930, 61).Click(930, 61).Click(930, 61);
  EXPECT_EQ(f.Run(RunHall), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(SingleDungeonsTest, ThePrisonIsEnteredOnlyWhenItsCountShowsGreen) {
  struct Case {
    bool record, count, green;
  } cases[] = {{true, true, true}, {true, true, false}, {true, false, true}, {false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record) + std::to_string(c.count) + std::to_string(c.green));
    std::vector<Thing> screen = {EntryWord()};
    if (c.record) screen.push_back(Thing::Text("成绩", 330, 130, "cd9d51"));
    if (c.count) screen.push_back(Thing::Text("次数", 400, 170, "cd9d51"));
    if (c.green) screen.push_back(Thing::Pixel("00ff00", 475, 180));
    SceneFixture f(screen, {HallOpensOnClick()});
    f.SetOption(kPrisonKey, "1");
    TraceSteps w;
    HallOpened(w);
    if (c.record) w.Log("冥域水牢").Wait(500);
    if (c.record && c.count) w.Wait(300);
    if (c.record && c.count && c.green) {
      // The prison never offers its enter button here, so its run gives up and hands back.
      w.Log("开始通关冥域单人副本任务").Wait(300).Click(331, 146);
      EXPECT_THROW(f.Run(RunHall), HandBackSignal);
      const Trace& t = f.trace();
      ASSERT_GT(t.size(), w.trace().size());
      EXPECT_EQ(Trace(t.begin(), t.begin() + static_cast<long>(w.trace().size())), w.trace());
      EXPECT_EQ(f.logs().back(), "未进入冥域副本中。。。。重新寻找任务中了。。。。。。。。.......");
      continue;
    }
    if (c.record && c.count) w.Click(930, 61);
    EXPECT_EQ(f.Run(RunHall), w.trace());
  }
}

TEST(SingleDungeonsTest, TheHallWaitGivesUpAfter80LooksAndAcceptsAHallAtTheTopEdge) {
  SceneFixture never;
  EXPECT_THROW(never.Run(RunHall), HandBackSignal);
  std::vector<std::string> logs = never.logs();
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "接取待通关组队副本任务"), 80);
  EXPECT_EQ(logs.back(), "未开始单人副本。。。。重新寻找任务中了。。。。。。。。.......");
  EXPECT_EQ(never.elapsed(), 80 * 1600);
  EXPECT_TRUE(never.clicks().empty());

  // At y = 0 the hall counts as open, although the task word is not there to click.
  SceneFixture top({Thing::Pic("打开活动大厅.bmp", 400, 0)});
  TraceSteps w;
  w.Log("开始通关单人副本任务").Popups().Timed().Wait(500).Log("接取待通关组队副本任务").Wait(500);
  w.Popups().Wait(300).Popups().Wait(300).Wait(300);
  EXPECT_EQ(top.Run(RunHall), w.trace());
}

}  // namespace
}  // namespace qelvo::test
