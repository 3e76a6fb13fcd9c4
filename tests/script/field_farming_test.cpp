/*
 * Runs FieldFarming and its inner FieldFarmLoop against simulated screens and checks which log
 * lines and clicks result. A scene is a list of Things, plus Rules that remove or add Things when
 * a click lands in a rectangle or a moment of virtual time passes. Each run ends by exception:
 * HandBackSignal when farming gives control back, StopSignal when the time limit cuts it short.
 * The assertions therefore come after EXPECT_THROW and read what the fixture recorded up to the
 * throw. Tests that start at FieldFarmLoop skip the search for the quest and begin with a farming
 * pass.
 */
#include "script/farming/field_farming.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "script/scene_fixture.h"

namespace qelvo {
namespace {

using sim::Rule;
using sim::Thing;
using test::SceneFixture;

// Compares whole lines, so two messages that differ only in their number of trailing dots are
// counted apart. The tests below depend on that.
long Count(const std::vector<std::string>& v, const std::string& s) {
  return std::count(v.begin(), v.end(), s);
}
bool Has(const std::vector<std::string>& v, const std::string& s) {
  return Count(v, s) > 0;
}

constexpr const char* kFarming = "野外挂机杀怪中。。。。。。。。。。。。。。。。";
constexpr const char* kBackToTasks = "任务检测程序开始运行。。。。。。。。。。。。。。。。";
constexpr const char* kStarted = "挂机程序开始运行。。。。。。";

// The auto-farm indicator, so that the start of auto-farm before the hand-back ends at once.
Thing AutoFarmOn() {
  return Thing::Pic("自动挂机中.bmp", 400, 200);
}

TEST(FieldFarmingTest, ARecommendedFieldIsWalkedToAtOnceThenSixtyPassesHandBack) {
  // Both words are on screen from the start, so the first look finds the quest and its field and
  // no quest step has to be clicked.
  SceneFixture f({Thing::Text("主线", 880, 240, "ffeebb"), Thing::Text("推荐", 900, 280, "ffeebb"),
                  AutoFarmOn()});
  EXPECT_THROW(f.Run(FieldFarming), HandBackSignal);
  const auto logs = f.logs();
  EXPECT_EQ(logs.front(), kStarted);
  EXPECT_EQ(Count(logs, "寻找主线任务中。。。。。。"), 1);
  EXPECT_EQ(Count(logs, "去推荐等级挂野外杀怪中。。。。。"), 1);
  // Four dots instead of five: this is the line written when a field is recommended only after the
  // quest was advanced. Its absence shows that the direct path was taken.
  EXPECT_FALSE(Has(logs, "去推荐等级挂野外杀怪中。。。。"));
  EXPECT_EQ(f.clicks().front(), "987,286");  // (x+86, y+5) on 推荐
  EXPECT_EQ(Count(logs, kFarming), 60);
  EXPECT_EQ(logs.back(), kBackToTasks);
  // The restart against getting stuck falls due once within the sixty passes.
  EXPECT_EQ(Count(logs, "防卡重新开始自动挂机。。。。"), 1);
}

TEST(FieldFarmingTest, WithoutTheQuestEntryFortyLooksHandBack) {
  SceneFixture f;
  EXPECT_THROW(f.Run(FieldFarming), HandBackSignal);
  const auto logs = f.logs();
  EXPECT_EQ(Count(logs, "寻找主线任务中。。。。。。"), 40);
  // Giving up raises the same HandBackSignal as a finished farming run, so the last log line is
  // what tells the two endings apart.
  EXPECT_EQ(logs.back(), "重新寻找任务中。。。请等待。。。。。");
  EXPECT_TRUE(f.clicks().empty());
}

TEST(FieldFarmingTest, TheFoldedTaskListAndTheBorderSmallMapAreHandledWhileLooking) {
  // The border small map without its arrow is still left by its button; the task list's arrow
  // unfolds the list, which shows the quest with its field.
  SceneFixture f({Thing::Pic("小边境地图3.bmp", 900, 300, "map"),
                  Thing::Pic("打开地图2.bmp", 1040, 200, "arrow"), AutoFarmOn()},
                 {Rule::OnClick({931, 535, 933, 537}, {"map"}),
                  Rule::OnClick({1044, 205, 1046, 207}, {"arrow"},
                                {Thing::Text("主线", 880, 240, "ffeebb"),
                                 Thing::Text("推荐", 900, 280, "ffeebb")})});
  EXPECT_THROW(f.Run(FieldFarming), HandBackSignal);
  const auto clicks = f.clicks();
  ASSERT_GE(clicks.size(), 3u);
  // The click rectangles in the rules reach one pixel to each side of the expected click, here 931
  // to 933 around 932. A click that misses leaves its Thing on screen, and the later steps would
  // not follow.
  EXPECT_EQ(clicks[0], "932,536");
  EXPECT_EQ(clicks[1], "1045,206");
  EXPECT_EQ(clicks[2], "987,286");
  // The arrow on this screen belongs to the task list, so the map must be left without the line
  // that reports unfolding it.
  EXPECT_FALSE(Has(f.logs(), "打开边境小地图"));
  EXPECT_TRUE(Has(f.logs(), "打开主线任务"));
}

TEST(FieldFarmingTest, TheQuestIsAdvancedUntilAFieldIsRecommended) {
  // The green pixel stands for an unfinished quest step. Clicking it removes it and brings up the
  // recommended field at y = 300, which is why the second click lands at y = 306 and not at 286 as
  // in the first test.
  SceneFixture f(
      {Thing::Text("主线", 880, 240, "ffeebb"), Thing::Pixel("00ff00", 900, 260, "step"),
       AutoFarmOn()},
      {Rule::OnClick({900, 260, 902, 262}, {"step"}, {Thing::Text("推荐", 900, 300, "ffeebb")})});
  EXPECT_THROW(f.Run(FieldFarming), HandBackSignal);
  const auto logs = f.logs();
  EXPECT_EQ(Count(logs, "发现主线任务未完成A"), 1);
  EXPECT_EQ(Count(logs, "主线任务执行"), 1);
  EXPECT_EQ(Count(logs, "去推荐等级挂野外杀怪中。。。。"), 1);
  EXPECT_FALSE(Has(logs, "去推荐等级挂野外杀怪中。。。。。"));
  const auto clicks = f.clicks();
  ASSERT_GE(clicks.size(), 2u);
  EXPECT_EQ(clicks[0], "901,261");
  EXPECT_EQ(clicks[1], "987,306");
}

TEST(FieldFarmingTest, RewardsThatPopUpAreClaimed) {
  // Each reward disappears when clicked. The counts of one therefore show that the remaining
  // passes of the sixty find nothing more to claim.
  SceneFixture f({Thing::Text("单倍", 400, 400, "f3aa55", "single"),
                  Thing::Pic("领取边境奖励1.bmp", 350, 300, "reward"), AutoFarmOn()},
                 {Rule::OnClick({410, 405, 412, 407}, {"single"}),
                  Rule::OnClick({360, 305, 362, 307}, {"reward"})});
  EXPECT_THROW(f.Run(FieldFarmLoop), HandBackSignal);
  const auto clicks = f.clicks();
  ASSERT_GE(clicks.size(), 2u);
  EXPECT_EQ(clicks[0], "411,406");
  EXPECT_EQ(clicks[1], "361,306");
  EXPECT_EQ(Count(f.logs(), "点击单倍领取"), 1);
  EXPECT_EQ(Count(f.logs(), "领取奖励"), 1);
  EXPECT_EQ(Count(f.logs(), kFarming), 60);
}

TEST(FieldFarmingTest, ADeathOffTheIceMapRevivesAndWalksToTheFieldAgain) {
  SceneFixture f({Thing::Text("复活", 500, 200, "996633", "dead"), AutoFarmOn()},
                 {Rule::OnClick({534, 355, 536, 357}, {"dead"},
                                {Thing::Text("主线", 880, 240, "ffeebb"),
                                 Thing::Text("推荐", 900, 280, "ffeebb")})});
  EXPECT_THROW(f.Run(FieldFarmLoop), HandBackSignal);
  const auto& trace = f.trace();
  size_t i = 0;
  while (i < trace.size() && trace[i].detail != "死亡复活处理") ++i;
  // Guards the indexing below: if the death line was not logged, i equals the trace size and the
  // test stops here.
  ASSERT_LT(i + 2, trace.size());
  EXPECT_EQ(trace[i + 1].detail, "535,356");
  // The click takes 230 ms; 4000 ms after it FieldFarming starts over.
  EXPECT_EQ(trace[i + 2], test::Logged(trace[i].ms + 230 + 4000, kStarted));
  EXPECT_EQ(Count(f.logs(), kFarming), 60);
}

// Builds a rule driven by the clock instead of a click: the golden spot is added once virtual time
// reaches ms.
sim::Rule SpotShowsAt(int64_t ms) {
  sim::Rule r;
  r.when = sim::Rule::When::kElapsed;
  r.moment = ms;
  r.add = {Thing::Text("黄金挂", 800, 100, "b3ac9a")};
  return r;
}

// The sum below is 6061 ms. The first look for the spot falls at 6060 and misses it by one
// millisecond, so the map has to be clicked a second time.
TEST(FieldFarmingTest, ADeathOnTheIceMapWalksBackToTheGoldenSpotFirst) {
  // The pass's pop-ups and events (600 ms) and 500 ms, the revive click and 4000 ms, the first
  // map click and its 500 ms: the spot shows between the first look and the second.
  constexpr int64_t kSecondLook = 600 + 500 + 230 + 4000 + 230 + 500 + 1;
  // The spot shows on the second opening of the map.
  SceneFixture f({Thing::Text("复活", 500, 200, "996633", "dead"),
                  Thing::Text("冰", 950, 10, "ffffff"), AutoFarmOn()},
                 {Rule::OnClick({534, 355, 536, 357}, {"dead"}), SpotShowsAt(kSecondLook)});
  // Virtual time, not real time. It cuts the run off during the farming that follows, hence
  // StopSignal instead of a hand-back.
  f.limit_ms = 40'000;
  EXPECT_THROW(f.Run(FieldFarmLoop), StopSignal);
  const auto logs = f.logs();
  EXPECT_EQ(Count(logs, "寻找炼魂任务中。。。。。。"), 2);
  const auto clicks = f.clicks();
  ASSERT_GE(clicks.size(), 5u);
  EXPECT_EQ(clicks[0], "535,356");
  EXPECT_EQ(clicks[1], "897,11");
  // The same map click again, because the first look found no spot. The spot at (800, 100) then
  // gives the click at (828, 105).
  EXPECT_EQ(clicks[2], "897,11");
  EXPECT_EQ(clicks[3], "828,105");
  EXPECT_EQ(clicks[4], "1032,8");
  // The start line shows that FieldFarming was entered again after the walk to the spot.
  EXPECT_TRUE(Has(logs, kStarted));
}

}  // namespace
}  // namespace qelvo
