// Leaving the border map: LeaveWilderness looks at the map name, ExitWilderness leaves by the small
// map's leave button and hands back to the task list.
#include "script/bosses/wilderness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Thing;

constexpr const char* kWilderness = "蛮荒之地";
constexpr const char* kFoundWilderness = "发现蛮荒之地";
constexpr const char* kUnfold = "打开边境小地图";

// In all five cases the routine spends 300 ms, writes nothing and returns normally. The near
// misses fix how the map name is recognised: text, colour and position must all match, so the
// right name at x 876 or on row 0 counts as absent.
TEST(LeaveWildernessTest, ElsewhereItOnlyWaitsAndLooks) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
  };
  const Case cases[] = {
      {"no map name", {}},
      {"the ice-fire island", {Thing::Text("冰火岛", 950, 20, "ffffff")}},
      {"the name in another colour", {Thing::Text(kWilderness, 950, 20, "ffff00")}},
      {"the name left of the map-name strip", {Thing::Text(kWilderness, 876, 20, "ffffff")}},
      {"the name on the top row", {Thing::Text(kWilderness, 950, 0, "ffffff")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = c.screen;
    // The small map is present in every case, so the name check alone keeps the routine from
    // leaving.
    screen.push_back(Thing::Pic("小边境地图.bmp", 900, 300));
    SceneFixture f(screen);
    EXPECT_EQ(f.Run(LeaveWilderness), Trace{});
    EXPECT_EQ(f.elapsed(), 300);
  }
}

TEST(LeaveWildernessTest, InTheBorderMapLeavesByTheSmallMapAndHandsBack) {
  SceneFixture f({Thing::Text(kWilderness, 1078, 1, "fdfdfd"),
                  Thing::Pic("小边境地图5.bmp", 900, 300), Thing::Pic("打开地图4.bmp", 1020, 331)});
  EXPECT_THROW(f.Run(LeaveWilderness), HandBackSignal);
  // The name is read after a 300 ms wait. The arrow found at (1020, 331) is clicked at an offset
  // and lands on (1025, 337). That click ends at 530, a 1000 ms wait follows, and the leave click
  // is seen at 1530 + 120 = 1650. It ends at 1760, and 3000 ms more give the 4760 below.
  const Trace want = {Logged(300, kFoundWilderness), Logged(300, kUnfold), Clicked(420, 1025, 337),
                      Clicked(1650, 959, 534)};
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 4760);
}

TEST(ExitWildernessTest, PressesTheLeaveButtonAndHandsBackEvenWithoutTheSmallMap) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
  };
  // The arrow is searched for relative to the small map. With the map at (900, 300), x 1020 is
  // still found in the test above and 1021 is not. The last case has an arrow close to its map,
  // but the map itself lies too low to be found.
  const Case cases[] = {
      {"no small map", {}},
      {"the small map already unfolded", {Thing::Pic("小边境地图2.bmp", 900, 300)}},
      {"the arrow right of its strip",
       {Thing::Pic("小边境地图2.bmp", 900, 300), Thing::Pic("打开地图1.bmp", 1021, 300)}},
      {"the arrow above its strip",
       {Thing::Pic("小边境地图2.bmp", 900, 300), Thing::Pic("打开地图1.bmp", 900, 289)}},
      {"the small map below its region",
       {Thing::Pic("小边境地图2.bmp", 900, 493), Thing::Pic("打开地图1.bmp", 900, 490)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f(c.screen);
    EXPECT_THROW(f.Run(ExitWilderness), HandBackSignal);
    // Without a usable arrow there is no unfolding line and no 1000 ms wait: the leave click comes
    // first, then 3000 ms, so 230 + 3000 = 3230.
    EXPECT_EQ(f.trace(), Trace{Clicked(120, 959, 534)});
    EXPECT_EQ(f.elapsed(), 3230);
  }
}

TEST(ExitWildernessTest, UnfoldsTheSmallMapFirst) {
  for (int map = 0; map < 6; ++map) {
    const char* const maps[] = {"小边境地图.bmp",  "小边境地图1.bmp", "小边境地图2.bmp",
                                "小边境地图3.bmp", "小边境地图4.bmp", "小边境地图5.bmp"};
    SCOPED_TRACE(maps[map]);
    // Map and arrow sit at the upper left end of what is accepted: the arrow is 5 left of and 10
    // above the map, while 11 above fails in the previous test.
    SceneFixture f({Thing::Pic(maps[map], 824, 205), Thing::Pic("打开地图.bmp", 819, 195)});
    EXPECT_THROW(f.Run(ExitWilderness), HandBackSignal);
    const Trace want = {Logged(0, kUnfold), Clicked(120, 824, 201), Clicked(1350, 959, 534)};
    EXPECT_EQ(f.trace(), want);
    EXPECT_EQ(f.elapsed(), 4460);
  }
}

}  // namespace
}  // namespace qelvo::test
