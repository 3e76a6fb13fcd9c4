/*
 * Runs the main quest against a simulated screen and checks how each run ends: by a stop when the
 * quest entry never shows, by a plain return once the level notice shows, or by a hand-back signal
 * when the character is left in the wilderness. The fixture starts with the things on screen, and
 * its rules swap them when a click lands in a given rectangle, which is how a quest moves on.
 * Logs, clicks and the trace are read after the run, also when it ended by an exception.
 */
#include "script/farming/main_quest.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "script/scene_fixture.h"

namespace qelvo {
namespace {

using sim::Rule;
using sim::Thing;
using test::SceneFixture;

// Compares whole lines; one that merely contains `s` is not counted.
long Count(const std::vector<std::string>& v, const std::string& s) {
  return std::count(v.begin(), v.end(), s);
}

TEST(MainQuestTest, WithoutTheQuestEntryItLoopsAndNeverClicks) {
  SceneFixture f;
  // Nothing on this screen ends the loop, so the time limit has to.
  f.limit_ms = 30'000;
  EXPECT_THROW(f.Run(RunMainQuest), StopSignal);
  EXPECT_TRUE(f.clicks().empty());
  EXPECT_EQ(Count(f.logs(), "发现主线任务"), 0);
  // One pass: 1000 ms, the panels, the pop-ups (300 ms), the events (300 ms), the task list and
  // 300 ms.
  std::vector<int64_t> starts;
  for (const auto& r : f.trace())
    if (r.detail == "主线任务循环检测") starts.push_back(r.ms);
  // An assertion, not an expectation: the lines below index the first three passes.
  ASSERT_GE(starts.size(), 3u);
  EXPECT_EQ(starts[0], 1000);
  EXPECT_EQ(starts[2] - starts[1], starts[1] - starts[0]);
  // The fixed waits alone make 1000 + 300 + 300 + 300 = 1900 ms; the other steps can only add to
  // that.
  EXPECT_GE(starts[1] - starts[0], 1900);
}

TEST(MainQuestTest, LevelTooLowEndsTheQuestEvenWithAGreenStepShowing) {
  SceneFixture f({Thing::Text("主线", 880, 230, "ffeebb"),
                  Thing::Text("等级不足", 950, 250, "cc3333"), Thing::Pixel("00ff00", 900, 260)});
  f.Run(RunMainQuest);
  const auto logs = f.logs();
  EXPECT_EQ(Count(logs, "主线任务循环检测"), 1);
  EXPECT_EQ(Count(logs, "发现主线任务"), 1);
  EXPECT_EQ(logs.back(), "主线完毕-跳出");
  EXPECT_TRUE(f.clicks().empty());
}

// The second rule removes nothing, so the green step at (910, 270) still shows beside the level
// notice. That there is no third click proves the notice is looked at first.
TEST(MainQuestTest, TheGreenStepIsClickedAtItsPointUntilTheLevelRunsOut) {
  // Each step of the quest is one click; the second click brings the level notice.
  SceneFixture f(
      {Thing::Text("主线", 880, 230, "ffeebb"), Thing::Pixel("00ff00", 900, 260, "s1")},
      {Rule::OnClick({900, 260, 902, 262}, {"s1"}, {Thing::Pixel("00ff00", 910, 270)}),
       Rule::OnClick({910, 270, 912, 272}, {}, {Thing::Text("等级不足", 950, 250, "cc3333")})});
  f.Run(RunMainQuest);
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"901,261", "911,271"}));
  EXPECT_EQ(Count(f.logs(), "主线任务执行"), 2);
  EXPECT_EQ(f.logs().back(), "主线完毕-跳出");
}

TEST(MainQuestTest, EndingOnTheBorderMapLeavesIt) {
  const std::vector<Thing> quest_done = {Thing::Text("主线", 880, 230, "ffeebb"),
                                         Thing::Text("等级不足", 950, 250, "cc3333")};
  {
    // The border map without its name: the wilderness check only looks.
    std::vector<Thing> screen = quest_done;
    screen.push_back(Thing::Pic("边境地图1.bmp", 900, 300));
    SceneFixture f(screen);
    f.Run(RunMainQuest);
    EXPECT_EQ(f.logs().back(), "主线任务离开边境地图");
  }
  {
    std::vector<Thing> screen = quest_done;
    screen.push_back(Thing::Pic("边境地图.bmp", 900, 300));
    screen.push_back(Thing::Text("蛮荒之地", 950, 10, "ffffff"));
    SceneFixture f(screen);
    // Leaving does not return to the quest here: the signal passes out through RunMainQuest.
    EXPECT_THROW(f.Run(RunMainQuest), HandBackSignal);
    const auto logs = f.logs();
    EXPECT_EQ(Count(logs, "主线任务离开边境地图"), 1);
    EXPECT_EQ(logs.back(), "发现蛮荒之地");
    EXPECT_EQ(f.clicks().back(), "959,534");
  }
}

}  // namespace
}  // namespace qelvo
