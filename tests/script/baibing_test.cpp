// The hundred-weapons challenge against small simulated screens, with exact traces.
#include "script/tasks/baibing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "trace_steps.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// Drives the hundred-weapons challenge on simulated screens and compares its logs, clicks and
// waits with a trace written out step by step. Things make up the screen, and rules change it when
// a click lands, sometimes after a delay. A run that finds no entry left ends in HandBackSignal,
// while an entry that stays without its word keeps the step looking until the time limit raises
// StopSignal. Rule points lie one pixel right of and below the points given to Click, because both
// describe the same click.
TEST(BaibingTest, ChallengesResettingFirstWhenTheHallOffersIt) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    // The challenge is over a second and a half after it starts.
    std::vector<Thing> screen = {Thing::Pic("打开活动大厅1.bmp", 500, 40)};
    std::vector<Rule> rules = {
        Rule::OnClick({846, 578, 846, 578}, {}, {Thing::Text("自动", 827, 476, "ffffff")}, 1500)};
    if (reset) {
      screen.push_back(Thing::Pixel("900f06", 645, 538));
      // The question shows 600 ms after the reset click, so the first look, which comes after the
      // pop-up checks and a 500 ms wait, already finds it.
      rules.push_back(
          Rule::OnClick({656, 544, 656, 544}, {}, {Thing::Text("是否", 495, 362, "ffffff")}, 600));
    }
    SceneFixture f(screen, rules);
    TraceSteps w;
    w.Log("开始百兵任务").Popups().Timed().Wait(500);
    w.Log("打开百兵任务").Wait(500);
    if (reset) {
      w.Log("重置百兵任务").Click(655, 543).Popups().Timed().Wait(500);
      w.Log("重置百兵任务中。。。。。。").Click(470, 404).Click(845, 577);
    } else {
      w.Log("挑战百兵任务").Click(845, 577);
    }
    // The word comes 1500 ms after the click, too late for the first pass; the second finds it.
    w.Popups().Timed().Wait(500).Log("挑战百兵中").Popups().Timed().Wait(500).Log("挑战百兵中");
    w.Click(682, 406).Log("百兵绝杀阵结束了").Wait(3000);
    w.Popups().Timed().Wait(500);  // no task entry left
    EXPECT_THROW(f.Run(RunBaibing), HandBackSignal);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

TEST(BaibingTest, TheHallAtTheTopEdgeCountsAsOpen) {
  SceneFixture f({Thing::Pic("打开活动大厅.bmp", 400, 0), Thing::Text("自动", 536, 346, "ffffff")});
  EXPECT_THROW(f.Run(RunBaibing), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(logs[1], kPopupsLine);
  // Index 7 follows the start line and the six lines of one look, so the hall was found at once; a
  // miss would put another look's first line here.
  EXPECT_EQ(logs[7], "打开百兵任务");
}

TEST(NextBaibingStepTest, ChallengesAgainWhileTheEntryOffersIt) {
  // The entry goes away with the click on its green word: one more challenge, then hand back.
  SceneFixture f(
      {Thing::Text("百兵", 880, 230, "ffeebb", "entry"), Thing::Text("百兵", 1084, 246, "00ff00"),
       Thing::Pic("打开活动大厅.bmp", 500, 40), Thing::Text("自动", 600, 400, "ffffff")},
      {Rule::OnClick({1095, 252, 1095, 252}, {"entry"})});
  TraceSteps w;
  w.Popups()
      .Timed()
      .Wait(500)
      .Log("发现百兵任务")
      .Popups()
      .Timed()
      .Wait(300)
      .Log("百兵任务")
      .Click(1094, 251);
  w.Log("开始百兵任务")
      .Popups()
      .Timed()
      .Wait(500)
      .Log("打开百兵任务")
      .Wait(500)
      .Log("挑战百兵任务")
      .Click(845, 577);
  w.Popups().Timed().Wait(500).Log("挑战百兵中").Click(682, 406).Log("百兵绝杀阵结束了").Wait(3000);
  w.Popups().Timed().Wait(500);
  EXPECT_THROW(f.Run(NextBaibingStep), HandBackSignal);
  EXPECT_EQ(f.trace(), w.trace());
}

TEST(NextBaibingStepTest, AnEntryWithoutItsGreenWordIsLookedAtAgain) {
  SceneFixture f(
      {Thing::Text("百兵", 880, 230, "ffeebb"), Thing::Text("百兵", 1085, 246, "00ff00")});
  // The entry stays, and its word at x 1085 is one pixel too far right to be clicked, so only this
  // limit ends the run.
  f.limit_ms = 10000;
  EXPECT_THROW(f.Run(NextBaibingStep), StopSignal);
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(std::count(logs.begin(), logs.end(), std::string("发现百兵任务")), 5);
  EXPECT_TRUE(f.clicks().empty());
}

}  // namespace
}  // namespace qelvo::test
