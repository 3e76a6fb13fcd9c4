// The arena against small simulated screens: the fight, the re-clicks from the third pass on and
// the two signs of cooling, with exact traces.
#include "script/tasks/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "trace_steps.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// Adds the things at a set moment of simulated time, whatever the script has clicked by then.
Rule AtElapsed(int64_t ms, std::vector<Thing> add) {
  Rule r;
  r.when = Rule::When::kElapsed;
  r.moment = ms;
  r.add = std::move(add);
  return r;
}

// One challenge pass that neither cools nor enters.
void Challenge(TraceSteps& w) {
  // A pass takes 2230 ms: 300 for the popups, 300 for the timed check, 300 + 300 of waiting, 230
  // for the click and 800 after it. The moment set in the re-click test counts on this sum.
  w.Popups().Timed().Wait(300).Wait(300).Click(482, 477).Wait(800);
}

TEST(ArenaTest, ChallengesUntilEnteredThenFightsToTheEnd) {
  // Entered with the first challenge; the fight is over two seconds later.
  SceneFixture f(
      {Thing::Pic("打开比武场.bmp", 500, 40)},
      {Rule::OnClick({483, 478, 483, 478}, {}, {Thing::Pic("退出比武.bmp", 942, 352)}),
       Rule::OnClick({483, 478, 483, 478}, {}, {Thing::Text("自动", 795, 577, "ffffff")}, 2000)});
  // The steps name the point the script aims at; the click lands one pixel right and below, hence
  // 483,478 in the rules. The end sign comes 2000 ms after the click, between the fight's looks at
  // about 1710 and 2510 ms, so two fight lines are logged.
  TraceSteps w;
  w.Log("开始挑战比武任务").Popups().Timed().Wait(500).Log("开始挑战比武");
  Challenge(w);
  w.Log("进入比武中。。。。")
      .Popups()
      .Timed()
      .Wait(200)
      .Log("比武中。。。。。。。。")
      .Popups()
      .Timed()
      .Wait(200)
      .Log("比武中。。。。。。。。");
  w.Log("比武结束").Click(662, 500).Wait(3000);
  EXPECT_THROW(f.Run(RunArena), HandBackSignal);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(ArenaTest, FromTheThirdPassOnTheChallengeIsPressedAgainWhileThePanelShowsFully) {
  // At the top edge the panel counts as open for the first wait but not for the re-click.
  for (Point panel : {Point{500, 40}, Point{400, 0}}) {
    SCOPED_TRACE(panel.y);
    const bool again = panel.y > 0;
    // The opening takes 1100 ms and two passes 2230 each, with 230 more for the re-click. Another
    // 2000 ms falls in the third pass's last wait, which runs from 1430 to 2230, so that pass is
    // the one that enters.
    const int64_t entered = 1100 + 2 * 2230 + (again ? 230 : 0) + 2000;
    SceneFixture f(
        {Thing::Pic("打开比武场.bmp", panel.x, panel.y), Thing::Text("自动", 533, 442, "ffffff")},
        {AtElapsed(entered, {Thing::Pic("退出比武.bmp", 1088, 514)})});
    TraceSteps w;
    w.Log("开始挑战比武任务").Popups().Timed().Wait(500).Log("开始挑战比武");
    Challenge(w);
    Challenge(w);
    if (again) w.Log("重新点击比武中。。。。。。").Click(663, 526);
    Challenge(w);
    // The end sign is on the screen from the start but is heeded only once the arena is entered,
    // so the first look at the fight ends it.
    w.Log("进入比武中。。。。")
        .Popups()
        .Timed()
        .Wait(200)
        .Log("比武中。。。。。。。。")
        .Log("比武结束")
        .Click(662, 500)
        .Wait(3000);
    EXPECT_THROW(f.Run(RunArena), HandBackSignal);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

TEST(ArenaTest, ACoolingArenaIsClosedAndTheTaskListScannedAgain) {
  struct Case {
    Thing sign;
    bool red;
  } cases[] = {{Thing::Pixel("c53333", 339, 543), true},
               {Thing::Text("比武", 391, 369, "ff9900"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.red);
    SceneFixture f({Thing::Pic("打开比武场.bmp", 500, 40), c.sign});
    TraceSteps w;
    w.Log("开始挑战比武任务")
        .Popups()
        .Timed()
        .Wait(500)
        .Log("开始挑战比武")
        .Popups()
        .Timed()
        .Wait(300);
    // The red pixel is seen before the challenge is pressed, so that pass has no challenge click;
    // the word is looked for only after the click and its 800 ms wait.
    if (c.red) {
      w.Log("比武冷却中1").Click(930, 61).Log("关闭比武1");
    } else {
      w.Wait(300).Click(482, 477).Wait(800).Log("比武冷却中2").Click(930, 61).Log("关闭比武2");
    }
    EXPECT_THROW(f.Run(RunArena), HandBackSignal);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

TEST(ArenaTest, ACoolingArenaFarmsByTheSelectedMode) {
  // Another red at another place than in the test above also counts as cooling.
  SceneFixture f({Thing::Pic("打开比武场.bmp", 500, 40), Thing::Pixel("cc3333", 300, 530)});
  f.SetOption("单选框_炼魂", "1");
  const std::string soul_start = "炼魂程序开始运行。。。。。。";
  // Farming would not hand back by itself here, so the run is stopped at the farming mode's first
  // line, and the signal expected is the stop.
  f.on_log = [&](std::string_view m) {
    if (m == soul_start) f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run(RunArena), StopSignal);
  const std::vector<std::string> logs = f.logs();
  const auto closed = std::find(logs.begin(), logs.end(), std::string("关闭比武1"));
  ASSERT_NE(closed, logs.end());
  // Searching from the closing line on proves the order: the arena is closed before farming
  // starts.
  EXPECT_NE(std::find(closed, logs.end(), soul_start), logs.end());
}

}  // namespace
}  // namespace qelvo::test
