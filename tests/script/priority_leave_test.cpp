// The three leave routines run before a boss trip: out of a timed event, out of a dungeon, off the
// border map with its panels closed.
#include "script/bosses/priority_leave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "border_trace.h"
#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

Thing ShieldSetting() {
  return Thing::Text("屏蔽", 750, 100, "ffcd9a");
}

// The end of LeaveTimedEvent: the stronger list and the shield, whose setting shows at once.
void CloseAndShield(TraceSteps& w) {
  w.Wait(100);
  w.Popups().Click(898, 57).Wait(500).Log("屏蔽中。。。。。").Wait(500);
  w.Click(751, 94).Wait(100).Click(861, 89).Wait(100).Click(896, 81);
}

TEST(LeaveTimedEventTest, OutsideAnyEventOnlyClosesTheListAndShields) {
  SceneFixture f({ShieldSetting()});
  f.Run(LeaveTimedEvent);
  TraceSteps w;
  CloseAndShield(w);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(LeaveTimedEventTest, ADeadCharacterIsRevivedNormallyFirst) {
  SceneFixture f(
      {ShieldSetting(), Thing::Text("死亡", 500, 200, "996633"), Thing::Pixel("f3aa55", 534, 300)});
  f.Run(LeaveTimedEvent);
  TraceSteps w;
  w.Log("死亡复活处理").Click(534, 355).Wait(1000);
  CloseAndShield(w);
  EXPECT_EQ(f.trace(), w.trace());
}

TEST(LeaveTimedEventTest, TheCountedBlocksShareFivePasses) {
  // The cult realm and the secret-order map both show; the confirm never comes.
  SceneFixture f({ShieldSetting(), Thing::Text("三峡谷", 900, 20, "ffffff"),
                  Thing::Text("天", 1000, 20, "ffffff")});
  f.Run(LeaveTimedEvent);
  TraceSteps w;
  w.Log("退出限时活动魔教秘境中。。。击杀BOSS首领");
  for (int i = 0; i < 5; ++i) w.Wait(200).Click(881, 319).Wait(200).Click(970, 570).Wait(1000);
  w.Click(473, 404).Wait(3000);
  // No pass left, but the closing click all the same.
  w.Log("退出限时活动密令争夺战中。。。击杀BOSS首领").Click(473, 404).Wait(3000);
  CloseAndShield(w);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(LeaveTimedEventTest, TheDragonLairIsLeftWhenItsExitPromptShows) {
  // The prompt shows a second after the first exit click: the second pass sees it.
  SceneFixture f(
      {ShieldSetting(), Thing::Text("龙", 900, 20, "ffffff")},
      {Rule::OnClick({961, 552, 961, 552}, {}, {Thing::Text("退出", 500, 300, "ffffff")}, 1000)});
  f.Run(LeaveTimedEvent);
  TraceSteps w;
  w.Log("退出限时活动葬龙魔穴。。。击杀BOSS首领");
  for (int i = 0; i < 2; ++i)
    w.Click(1033, 505)
        .Log("葬龙魔穴结束")
        .Wait(600)
        .Click(960, 551)
        .Wait(600)
        .Log("准备退出葬龙魔穴");
  w.Log("退出葬龙魔穴").Click(469, 403).Wait(3000);
  CloseAndShield(w);
  EXPECT_EQ(f.trace(), w.trace());
}

TEST(LeaveTimedEventTest, ThePalaceLogsAtEveryPass) {
  SceneFixture f(
      {ShieldSetting(), Thing::Text("地宫", 950, 20, "ffffff")},
      {Rule::OnClick({960, 461, 960, 461}, {}, {Thing::Text("是否", 500, 300, "ffffff")}, 2000)});
  f.Run(LeaveTimedEvent);
  TraceSteps w;
  for (int i = 0; i < 2; ++i)
    w.Log("退出限时活动楼兰地宫。。。击杀BOSS首领").Click(959, 460).Wait(1000);
  w.Click(473, 404).Wait(3000);
  // The confirm stays on screen for the tail's look.
  w.Click(473, 404).Wait(3000);
  CloseAndShield(w);
  EXPECT_EQ(f.trace(), w.trace());
}

// ---- LeaveDungeon ----

TEST(LeaveDungeonTest, EachExitFoundIsTakenInItsOwnWay) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
    std::vector<Rule> rules;
    TraceSteps want;
  };
  std::vector<Case> cases;
  cases.push_back({"nothing", {}, {}, TraceSteps{}});
  {
    TraceSteps w;
    w.Click(1010, 25).Log("退出副本杀BOSS.").Wait(800);
    cases.push_back({"the left exit", {Thing::Pic("左退出.bmp", 1000, 20)}, {}, w});
  }
  {
    // The colour with its leading blank matches white; the answer clears the dialog, so the
    // wider look of step 11 finds nothing.
    TraceSteps w;
    w.Log("准备退出副本杀BOSS......").Click(467, 402).Wait(3000);
    cases.push_back({"the confirm",
                     {Thing::Text("确定", 500, 300, "ffffff", "ok")},
                     {Rule::OnClick({468, 403, 468, 403}, {"ok"})},
                     w});
  }
  {
    TraceSteps w;
    w.Click(1010, 405)
        .Log("退出比武杀BOSS.............")
        .Wait(4000)
        .Log("比武中。。。。。。。。")
        .Log("退出比武中。。。。杀BOSS。。。。。")
        .Click(662, 500);
    cases.push_back(
        {"the arena",
         {Thing::Pic("退出比武.bmp", 1000, 400), Thing::Text("自动", 700, 500, "ffffff")},
         {},
         w});
  }
  {
    TraceSteps w;
    w.Click(959, 539).Log("退出冥城水牢杀BOSS。。。。");
    cases.push_back({"the nether prison", {Thing::Pic("冥城水牢.bmp", 900, 300)}, {}, w});
  }
  {
    TraceSteps w;
    w.Log("退出拦截飞羽帮副本，，杀BOSS").Wait(300).Click(954, 480).Wait(3000);
    cases.push_back({"the faction interception", {Thing::Pic("组队飞羽帮.bmp", 900, 300)}, {}, w});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f(c.screen, c.rules);
    f.Run(LeaveDungeon);
    c.want.Wait(100);
    EXPECT_EQ(f.trace(), c.want.trace());
    EXPECT_EQ(f.elapsed(), c.want.now());
  }
}

// ---- LeaveBorderMapAndPanels ----

TEST(LeaveBorderMapAndPanelsTest, LeavesTheBorderMapAndClosesThePanels) {
  SceneFixture f({Thing::Text("蛮荒之地", 950, 20, "ffffff"),
                  Thing::Pic("小边境地图4.bmp", 900, 300), Thing::Pic("打开地图4.bmp", 1000, 300),
                  Thing::Pic("点击确定.bmp", 500, 400), Thing::Pic("寄售行.bmp", 500, 20)});
  f.SetOption("选择框_边境掌门师太", "1");
  f.Run(LeaveBorderMapAndPanels);
  TraceSteps w;
  w.Log("关闭已打开").Wait(100).Wait(200);
  // The pass waits 800 here; no row shows killable.
  w.Wait(800).Log("打开边境小地图").Click(1004, 305).Wait(1000).Click(931, 535).Wait(3000);
  // The confirm picture stays, so both of its looks press it.
  w.Log("关闭确定").Click(510, 405).Wait(800).Log("关闭确定").Click(510, 405).Wait(800);
  w.Log("关闭寄售行").Click(930, 63).Wait(800);
  w.Wait(100);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

}  // namespace
}  // namespace qelvo::test
