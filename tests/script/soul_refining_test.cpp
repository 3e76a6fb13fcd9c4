// Soul refining against small simulated screens: the panel, the choice of map and monster, the
// travel until the map name shows, and the farm loop's claims, death and end, with exact traces.
#include "script/farming/soul_refining.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/events/timed_events.h"
#include "script/guards/auto_farm.h"
#include "script/guards/panels.h"
#include "script/guards/position.h"
#include "trace_steps.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

constexpr const char* kStarting = "炼魂程序开始运行。。。。。。";
constexpr const char* kLooking = "寻找炼魂任务中。。。。。。";
constexpr const char* kFarming = "炼魂杀怪中。。。。。。。。。。。。。。。。";

Thing Panel(int x = 500, int y = 40) {
  return Thing::Pic("炼魂图.bmp", x, y, "panel");
}
// The map's short name in the title, drawn so that only searches of similarity 0.9 find it.
Thing Arrived(const std::string& name, int x = 900, int y = 20) {
  Thing t = Thing::Text(name, x, y, "ffffff");
  t.similarity = 0.9;
  return t;
}

// Stops the run at `line`. The stop is seen at the next wait or plugin call, so a pop-up pass
// that follows still writes its opening line.
void StopAt(SceneFixture& f, std::string line) {
  // The line is captured by value because the callback runs after this call has returned.
  // Assigning on_log replaces the callback set before, so a fixture stops at one line only.
  f.on_log = [&f, line](std::string_view m) {
    if (m == line) f.stop().RequestStop();
  };
}

size_t Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

// One farm pass with nothing to claim.
void FarmPass(TraceSteps& w) {
  // The pass waits 500 ms before it looks for the single button and again before the reward
  // dialog, which is why two waits stand together when neither shows.
  w.Popups().Timed().Wait(500).Wait(500).Log(kFarming);
}

TEST(SoulRefiningTest, OpensThePanelTravelsToTheChosenMonsterAndFarms) {
  // The run's own clicks change the screen: opening adds the panel, the monster click adds the map
  // name, and closing removes the panel. Rule points lie one pixel right of and below the Click
  // points, as 522,559 for Click(521, 558).
  SceneFixture f({Thing::Text("是否", 500, 300, "ffffff")},
                 {Rule::OnClick({522, 559, 522, 559}, {}, {Panel()}),
                  Rule::OnClick({587, 592, 587, 592}, {}, {Arrived("十万")}),
                  Rule::OnClick({1002, 70, 1002, 70}, {"panel"})});
  f.SetOption("单选框_十万毒沼", "1");
  f.SetOption("单选框_洪水之祖", "1");
  f.SetOption("单选框_巨型龙蝇", "1");
  StopAt(f, kFarming);
  TraceSteps w;
  w.Popups().Timed().Also(CloseBossHallPanels).Log(kStarting).Click(521, 558).Wait(500);
  w.Log(kLooking).Click(193, 133).Wait(800);
  w.Log("进入炼魂地图中。。。。。。").Popups().Also(CheckBossesDuringEvent).Wait(500).Log(kLooking);
  w.Click(586, 591).Wait(1000);
  w.Wait(1000)
      .Log("点击前往炼魂。。。。。。")
      .Click(468, 405)
      .Log("关闭炼魂")
      .Click(1001, 69)
      .Wait(3000);
  w.Also(WaitUntilStill);
  FarmPass(w);
  w.Log(kPopupsLine);
  EXPECT_THROW(f.Run(SoulRefining), StopSignal);
  EXPECT_EQ(f.trace(), w.trace());
}

TEST(SoulRefiningTest, TakesTheFirstMapThatIsOnAndOnlyItsOwnMonsters) {
  struct Case {
    std::vector<std::string> on;
    std::vector<std::string> clicks;  // after the panel's open click, before its close click
    std::string arrival;
  } cases[] = {
      {{"单选框_十万毒沼", "单选框_雪山顶", "单选框_古城巨蝎", "单选框_天鹰勇士"},
       {"194,134", "331,557"},
       "十万"},
      {{"单选框_雪山顶", "单选框_古城巨蝎", "单选框_拜火圣徒"}, {"194,301", "729,453"}, "雪山"},
      {{"单选框_百兵军墓", "单选框_光明铠士"}, {"194,189", "828,558"}, "百兵"},
      {{"单选框_流焰凶牢", "单选框_岩浆兽", "单选框_狮王"}, {"194,243", "413,449"}, "流焰"},
      {{"单选框_蛮荒之地", "单选框_亡灵长枪兵", "单选框_亡灵战士"}, {"194,357", "331,557"}, "蛮荒"},
      {{"单选框_蛮荒之地", "单选框_洪水侍"}, {}, ""},
      {{"单选框_古城巨蝎"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on.front());
    // The panel is never removed here, so each case ends with the close click, even the last two,
    // where no monster of the chosen map is on or no map is on at all.
    std::vector<Thing> screen = {Panel()};
    if (!c.arrival.empty()) screen.push_back(Arrived(c.arrival));
    SceneFixture f(screen);
    for (const std::string& key : c.on) f.SetOption(key, "1");
    StopAt(f, kFarming);
    EXPECT_THROW(f.Run(SoulRefining), StopSignal);
    std::vector<std::string> want = {"522,559"};
    want.insert(want.end(), c.clicks.begin(), c.clicks.end());
    want.push_back("1002,70");
    EXPECT_EQ(f.clicks(), want);
  }
}

TEST(SoulRefiningTest, ThePanelIsLookedForSixtyTimesAtMostAndTakenAtTheTopEdge) {
  SceneFixture never;
  StopAt(never, kFarming);
  EXPECT_THROW(never.Run(SoulRefining), StopSignal);
  // All 60 looks fail, and the run still goes on to the farm loop, where the stop line ends it;
  // with no panel found there is nothing to close.
  EXPECT_EQ(Count(never.logs(), kStarting), 60u);
  EXPECT_EQ(Count(never.logs(), "关闭炼魂"), 0u);

  // x alone decides that the panel is open; closing it wants both coordinates positive.
  SceneFixture top({Panel(500, 0)});
  StopAt(top, kFarming);
  EXPECT_THROW(top.Run(SoulRefining), StopSignal);
  EXPECT_EQ(Count(top.logs(), kStarting), 1u);
  // At y = 0 the panel ends the search after one look, but the close click is left out, so the
  // opening click is the only one.
  EXPECT_EQ(top.clicks(), std::vector<std::string>{"522,559"});
}

TEST(TravelToSoulMonsterTest, ReopensTheClosedPanelAndClicksUntilTheMapNameShows) {
  // The name shows 1.5 s after the first monster click; at the top edge it still counts.
  SceneFixture f({}, {Rule::OnClick({522, 559, 522, 559}, {}, {Panel()}),
                      Rule::OnClick({729, 453, 729, 453}, {}, {Arrived("蛮荒", 869, 0)}, 1500)});
  // The first round finds no panel and reopens it. Its look for the name comes about 1.1 s after
  // the monster click, too early for a name due at 1.5 s, so a second round clicks the monster
  // again, now without reopening the panel.
  TraceSteps w;
  w.Log("进入炼魂地图中。。。。。。").Popups().Also(CheckBossesDuringEvent).Wait(500).Log(kLooking);
  w.Log("重新打开炼魂地图。。。。。。").Click(521, 558).Wait(2000).Click(728, 452).Wait(1000);
  w.Log("进入炼魂地图中。。。。。。").Popups().Also(CheckBossesDuringEvent).Wait(500).Log(kLooking);
  w.Click(728, 452).Wait(1000);
  EXPECT_EQ(f.Run([](Script& s) { TravelToSoulMonster(s, 728, 452, "蛮荒"); }), w.trace());
}

TEST(TravelToSoulMonsterTest, ThePanelAtTheTopEdgeIsReopened) {
  // Travel wants the panel's y to be positive as well, unlike the opening search, so a panel at y
  // = 0 is opened again. The name is there from the start, which keeps it to one round.
  SceneFixture f({Panel(500, 0), Arrived("雪山")});
  f.Run([](Script& s) { TravelToSoulMonster(s, 330, 556, "雪山"); });
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"522,559", "331,557"}));
}

TEST(SoulRefineLoopTest, ClaimsTheSingleButtonAndTheRewardDialogInOnePass) {
  for (const char* reward : {"领取奖励.bmp", "领取奖励1.bmp", "单倍领取.bmp", "领取帮会奖励.bmp",
                             "领取帮会奖励1.bmp", "领取边境奖励.bmp", "领取边境奖励1.bmp"}) {
    SCOPED_TRACE(reward);
    // Neither button goes away when clicked, so the stop at the farming line is what limits the
    // run to one pass. Both are clicked 10 right and 5 down from where they are found: 630,495
    // gives 640,500.
    SceneFixture f({Thing::Text("单倍", 630, 495, "f3aa55"), Thing::Pic(reward, 297, 233)});
    StopAt(f, kFarming);
    TraceSteps w;
    w.Popups().Timed().Wait(500).Log("点击单倍领取").Click(640, 500);
    w.Wait(500).Log("领取奖励").Click(307, 238).Log(kFarming).Log(kPopupsLine);
    EXPECT_THROW(f.Run(SoulRefineLoop), StopSignal);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

TEST(SoulRefineLoopTest, SwitchesAutoFarmOnAndHandsBackAfterThirtyPasses) {
  const std::vector<Thing> indicator = {Thing::Pic("自动挂机中.bmp", 500, 200)};
  SceneFixture f(indicator);
  TraceSteps w;
  // Passes 1 to 29 end with the farming line. The thirtieth starts auto farm in its place and then
  // hands back.
  for (int pass = 1; pass < 30; ++pass) FarmPass(w);
  w.Popups()
      .Timed()
      .Wait(500)
      .Wait(500)
      .Also(StartAutoFarm, indicator)
      .Log("检测任务开始运行。。。。。。。。。。。。。。。。");
  EXPECT_THROW(f.Run(SoulRefineLoop), HandBackSignal);
  EXPECT_EQ(f.trace(), w.trace());
}

TEST(SoulRefineLoopTest, ADeathStartsSoulRefiningOver) {
  SceneFixture f({Thing::Text("死亡", 689, 389, "996633", "dead")},
                 {Rule::OnClick({535, 356, 535, 356}, {"dead"})});
  StopAt(f, kStarting);
  TraceSteps w;
  // The death is answered after the first wait of the pass, so neither the second wait nor the
  // farming line follows.
  w.Popups().Timed().Wait(500).Log("死亡复活处理").Click(534, 355).Wait(3000);
  w.Popups().Timed().Also(CloseBossHallPanels).Log(kStarting);
  EXPECT_THROW(f.Run(SoulRefineLoop), StopSignal);
  EXPECT_EQ(f.trace(), w.trace());
}

}  // namespace
}  // namespace qelvo::test
