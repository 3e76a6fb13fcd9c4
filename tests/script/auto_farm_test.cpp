// Switching auto-farm on: the warm-up, the key pressed until the indicator shows, a death on the
// way, and the walk back to the farming point on the ice-fire island.
#include "script/guards/auto_farm.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

constexpr const char* kRestart = "防卡重新开始自动挂机。。。。";
constexpr const char* kRevived = "死亡复活处理";
constexpr const char* kLooking = "寻找黄金挂机点中。。。。。。";
constexpr const char* kGolden = "黄金挂";
constexpr const char* kIce = "冰";
constexpr const char* kFire = "火";
constexpr const char* kSkillNine = "选择框_技能9";
constexpr const char* kFarmPoints[] = {"单选框_冰火岛挂机1", "单选框_冰火岛挂机2",
                                       "单选框_冰火岛挂机3"};
constexpr const char* kIndicators[] = {"自动挂机中.bmp", "自动挂机中1.bmp", "自动挂机中2.bmp",
                                       "自动挂机中3.bmp", "自动挂机中4.bmp"};
constexpr const char* kFirstReading = "当前坐标1：";
constexpr const char* kSecondReading = "当前坐标2：";

TraceRecord Pressed(int64_t ms, int code) {
  return {ms, "key", std::to_string(code)};
}

Thing Indicator(const char* name = kIndicators[0]) {
  return Thing::Pic(name, 500, 200);
}
// The death dialog, gone once normal revive is pressed.
Thing Dialog() {
  return Thing::Text("死亡", 500, 200, "996633", "dialog");
}
Rule ReviveClears() {
  return Rule::OnClick({535, 356, 535, 356}, {"dialog"});
}

Rule OnKey(int code, std::vector<Thing> add, int64_t delay = 0) {
  Rule r;
  r.when = Rule::When::kKey;
  r.key = code;
  r.add = std::move(add);
  r.delay = delay;
  return r;
}

std::vector<std::string> Keys(const Trace& trace) {
  std::vector<std::string> out;
  for (const TraceRecord& r : trace)
    if (r.kind == "key") out.push_back(r.detail);
  return out;
}

TEST(StartAutoFarmTest, IndicatorAlreadyShowingEndsAfterOnePress) {
  for (const char* indicator : kIndicators) {
    SCOPED_TRACE(indicator);
    SceneFixture f({Indicator(indicator)});
    Trace want = {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine)};
    want = Then(want, NothingTimed(300));
    want = Then(want, {Pressed(600, 65), Logged(1100, kRestart)});
    EXPECT_EQ(f.Run(StartAutoFarm), want);
    EXPECT_EQ(f.elapsed(), 1100);
  }
}

TEST(StartAutoFarmTest, PressesAgainUntilTheIndicatorShows) {
  // The game switches auto-farm on 600 ms after the first press: too late for that pass's look.
  SceneFixture f({}, {OnKey(65, {Indicator()}, 600)});
  Trace want = {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine)};
  want = Then(want, NothingTimed(300));
  want = Then(want, {Pressed(600, 65), Logged(1100, kRestart), Logged(1100, kPopupsLine),
                     Logged(1300, kLeaveMapLine)});
  want = Then(want, NothingTimed(1400));
  want = Then(want, {Pressed(1700, 65), Logged(2200, kRestart)});
  EXPECT_EQ(f.Run(StartAutoFarm), want);
  EXPECT_EQ(f.elapsed(), 2200);
}

TEST(StartAutoFarmTest, IndicatorOutsideItsAreaIsNotSeen) {
  // Two presses: the indicator outside the area does not count; the one the key brings does.
  for (Point outside : {Point{268, 200}, Point{822, 200}, Point{500, 98}, Point{500, 411}}) {
    SCOPED_TRACE(std::to_string(outside.x) + "," + std::to_string(outside.y));
    SceneFixture f({Thing::Pic(kIndicators[2], outside.x, outside.y)},
                   {OnKey(65, {Indicator()}, 600)});
    f.Run(StartAutoFarm);
    EXPECT_EQ(Keys(f.trace()), (std::vector<std::string>{"65", "65"}));
  }
  for (Point inside : {Point{269, 99}, Point{821, 410}}) {
    SCOPED_TRACE(std::to_string(inside.x) + "," + std::to_string(inside.y));
    SceneFixture f({Thing::Pic(kIndicators[2], inside.x, inside.y)});
    f.Run(StartAutoFarm);
    EXPECT_EQ(Keys(f.trace()), std::vector<std::string>{"65"});
  }
}

TEST(StartAutoFarmTest, WarmUpIsFiveSkillBarPasses) {
  // Skill 9 alone: the warm-up sends its key code five times and nothing else.
  SceneFixture f({Indicator()});
  f.SetOption(kSkillNine, "1");
  f.Run(StartAutoFarm);
  EXPECT_EQ(Keys(f.trace()), (std::vector<std::string>{"229", "229", "229", "229", "229", "65"}));
  EXPECT_TRUE(f.clicks().empty());
}

TEST(StartAutoFarmTest, DeathAwayFromTheIslandIsOnlyTheReviveBeforeTheKey) {
  // A word in the map-name area that is not the island's changes nothing.
  SceneFixture f({Indicator(), Dialog(), Thing::Text(kGolden, 950, 20, "ffffff")},
                 {ReviveClears()});
  Trace want = {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine)};
  want = Then(want, NothingTimed(300));
  want = Then(want, {Logged(600, kRevived), Clicked(720, 535, 356), Pressed(3830, 65),
                     Logged(4330, kRestart)});
  EXPECT_EQ(f.Run(StartAutoFarm), want);
  EXPECT_EQ(f.elapsed(), 4330);
}

TEST(StartAutoFarmTest, DeathOnTheIslandWalksBackToTheChosenFarmingPoints) {
  // The island's name is recognised at the lower similarity only; the golden spot shows in the
  // island map a second after it is first opened, so the map is opened twice.
  Thing island = Thing::Text(kIce, 950, 20, "ffffff");
  island.similarity = 0.9;
  SceneFixture f(
      {Dialog(), island, Thing::Text("12,34", 1000, 15, "ffffff")},
      {ReviveClears(),
       Rule::OnClick({897, 11, 897, 11}, {}, {Thing::Text(kGolden, 800, 300, "b3ac9a")}, 1000),
       OnKey(65, {Indicator()})});
  f.SetOption(kFarmPoints[0], "0");
  f.SetOption(kFarmPoints[1], "1");
  f.SetOption(kFarmPoints[2], "1");
  const std::string k1 = kFirstReading, k2 = kSecondReading;
  Trace want = {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine)};
  want = Then(want, NothingTimed(300));
  want = Then(want, {Logged(600, kRevived), Clicked(720, 535, 356)});
  // The walk back: open the island map until the golden spot shows.
  want = Then(want, {Logged(3830, kPopupsLine), Logged(4030, kLeaveMapLine)});
  want = Then(want, NothingTimed(4130));
  want = Then(want, {Clicked(4550, 897, 11), Logged(5160, kLooking), Logged(5160, kPopupsLine),
                     Logged(5360, kLeaveMapLine)});
  want = Then(want, NothingTimed(5460));
  want = Then(want, {Clicked(5880, 897, 11), Logged(6490, kLooking)});
  // The chosen points, then close the map and wait for the walk to end.
  want = Then(want, {Clicked(6910, 867, 472), Clicked(7440, 867, 499), Clicked(7670, 1032, 8)});
  want = Then(want, NothingTimed(17780));
  want = Then(want, {Logged(18080, k1 + "12,34"), Logged(20580, k2 + "12,34"), Pressed(20580, 65),
                     Logged(21080, kRestart)});
  EXPECT_EQ(f.Run(StartAutoFarm), want);
  EXPECT_EQ(f.elapsed(), 21080);
}

TEST(StartAutoFarmTest, TheIslandIsKnownByEitherWordInTheMapNameArea) {
  struct Case {
    const char* word;
    Point at;
    const char* color;
    bool walks;
  };
  const Case cases[] = {
      {kIce, {950, 20}, "ffffff", true},   {kFire, {950, 20}, "fcfcfc", true},
      {kFire, {892, 1}, "ffffff", true},   {kIce, {1079, 51}, "ffffff", true},
      {kIce, {891, 20}, "ffffff", false},  {kIce, {1080, 20}, "ffffff", false},
      {kIce, {950, 52}, "ffffff", false},  {kIce, {950, 0}, "ffffff", false},
      {kFire, {950, 20}, "fbfbfb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y) + " in " + c.color);
    SceneFixture f({Indicator(), Dialog(), Thing::Text(c.word, c.at.x, c.at.y, c.color),
                    Thing::Text(kGolden, 800, 300, "b3ac9a")},
                   {ReviveClears()});
    f.Run(StartAutoFarm);
    std::vector<std::string> want = {"535,356"};
    if (c.walks) {
      want.push_back("897,11");
      want.push_back("1032,8");
    }
    EXPECT_EQ(f.clicks(), want);
  }
}

TEST(StartAutoFarmTest, FarmingPointsAreClickedInOrderForEachOptionThatIsOn) {
  struct Case {
    std::vector<std::optional<std::string>> options;
    std::vector<std::string> points;
  };
  const Case cases[] = {
      {{std::nullopt, std::nullopt, std::nullopt}, {}},
      {{"1", "0", "0"}, {"867,449"}},
      {{"0", "0", "1"}, {"867,499"}},
      {{"1", "1", "1"}, {"867,449", "867,472", "867,499"}},
      {{"true", " 1", "yes"}, {}},
  };
  for (const Case& c : cases) {
    SceneFixture f({Indicator(), Dialog(), Thing::Text(kFire, 950, 20, "ffffff"),
                    Thing::Text(kGolden, 800, 300, "b3ac9a")},
                   {ReviveClears()});
    for (size_t i = 0; i < 3; ++i)
      if (c.options[i]) f.SetOption(kFarmPoints[i], *c.options[i]);
    f.Run(StartAutoFarm);
    std::vector<std::string> want = {"535,356", "897,11"};
    want.insert(want.end(), c.points.begin(), c.points.end());
    want.push_back("1032,8");
    EXPECT_EQ(f.clicks(), want);
  }
}

TEST(StartAutoFarmTest, GoldenSpotIsLookedForInItsOwnColourAndArea) {
  // The map is opened until the spot shows; a spot that does not count keeps it going until the
  // run is stopped.
  struct Case {
    Point at;
    const char* color;
    bool seen;
  };
  const Case cases[] = {{{755, 54}, "b3ac9a", true},
                        {{1025, 634}, "b3ac9a", true},
                        {{754, 300}, "b3ac9a", false},
                        {{800, 635}, "b3ac9a", false},
                        {{800, 300}, "b3ac9b", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.color) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    SceneFixture f({Indicator(), Dialog(), Thing::Text(kIce, 950, 20, "ffffff"),
                    Thing::Text(kGolden, c.at.x, c.at.y, c.color)},
                   {ReviveClears()});
    int looks = 0;
    f.on_log = [&](std::string_view line) {
      if (line == kLooking && ++looks == 3) f.stop().RequestStop();
    };
    try {
      f.Run(StartAutoFarm);
    } catch (const StopSignal&) {
    }
    EXPECT_EQ(looks, c.seen ? 1 : 3);
  }
}

}  // namespace
}  // namespace qelvo::test
