// Leaving the ice-fire island before a boss trip or an event: one look at the map name and, on the
// island, one try through the border small map.
#include "script/bosses/ice_fire_island.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Thing;

// The name is drawn as text on the simulated screen; the two strings below it are lines the
// routine logs, in this order, on its way out.
constexpr const char* kIsland = "冰火岛";
constexpr const char* kFoundIsland = "发现冰火岛";
constexpr const char* kUnfold = "打开边境小地图";

// Apart from the other map, each screen misses the name by a single condition, so loosening one of
// them fails its own case. The next test holds the matching hits: y 50 misses and y 49 is found;
// red fb, 4 under ff, misses and fc, 3 under, is found.
TEST(LeaveIceFireIslandTest, OffTheIslandItOnlyLooks) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
  };
  const Case cases[] = {
      {"another map", {Thing::Text("蛮荒之地", 950, 20, "ffffff")}},
      {"the name in another colour", {Thing::Text(kIsland, 950, 20, "fbffff")}},
      {"the name right of the map-name strip", {Thing::Text(kIsland, 1079, 20, "ffffff")}},
      {"the name below the map-name strip", {Thing::Text(kIsland, 950, 50, "ffffff")}},
      {"the name on the top row", {Thing::Text(kIsland, 950, 0, "ffffff")}},
      {"only a near likeness of the name", {[] {
         Thing t = Thing::Text(kIsland, 950, 20, "ffffff");
         t.similarity = 0.9;
         return t;
       }()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = c.screen;
    // The small map is there, but nothing must touch it.
    screen.push_back(Thing::Pic("小边境地图.bmp", 900, 300));
    // At (896, 292) the arrow lies within reach of a small map at (900, 300), so a routine that
    // went on without the name would log and click, and the empty trace would catch it.
    screen.push_back(Thing::Pic("打开地图.bmp", 896, 292));
    SceneFixture f(screen);
    EXPECT_EQ(f.Run(LeaveIceFireIsland), Trace{});
    // The 300 ms pass even when there is nothing to do.
    EXPECT_EQ(f.elapsed(), 300);
    // The one search is for the name; the small map is not even looked for.
    EXPECT_EQ(f.plugin().searches(), 1);
  }
}

TEST(LeaveIceFireIslandTest, OnTheIslandUnfoldsTheSmallMapAndPressesItsLeavePointOnce) {
  // The name within the colour's tolerance. The routine does not look whether it left.
  SceneFixture f({Thing::Text(kIsland, 877, 49, "fcfdfe"), Thing::Pic("小边境地图3.bmp", 900, 300),
                  Thing::Pic("打开地图2.bmp", 896, 292)});
  // The arrow at (896, 292) is clicked 5 right and 6 down of its corner, at (901, 298). The leave
  // click follows 1230 ms later.
  const Trace want = {Logged(300, kFoundIsland), Logged(300, kUnfold), Clicked(420, 901, 298),
                      Clicked(1650, 932, 536)};
  EXPECT_EQ(f.Run(LeaveIceFireIsland), want);
  // 3110 ms follow the leave click (4760 - 1650), the same tail as without an arrow (3530 - 420).
  EXPECT_EQ(f.elapsed(), 4760);
}

TEST(LeaveIceFireIslandTest, EveryLookOfTheSmallMapAndItsArrowIsUnfolded) {
  for (int map = 0; map < 6; ++map) {
    for (int arrow = 0; arrow < 4; ++arrow) {
      const char* const maps[] = {"小边境地图.bmp",  "小边境地图1.bmp", "小边境地图2.bmp",
                                  "小边境地图3.bmp", "小边境地图4.bmp", "小边境地图5.bmp"};
      // The arrow pictures have no number 3, so the index is not the number in the file name:
      // index 3 is 打开地图4.bmp.
      const char* const arrows[] = {"打开地图.bmp", "打开地图1.bmp", "打开地图2.bmp",
                                    "打开地图4.bmp"};
      SCOPED_TRACE(std::string(maps[map]) + " " + arrows[arrow]);
      SceneFixture f({Thing::Text(kIsland, 950, 20, "ffffff"), Thing::Pic(maps[map], 1000, 400),
                      Thing::Pic(arrows[arrow], 996, 392)});
      f.Run(LeaveIceFireIsland);
      // The unfold click moves with the arrow, the leave click does not: it stays at (932, 536)
      // although the small map lies 100 further right and down than in the other tests.
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"1001,398", "932,536"}));
    }
  }
}

TEST(LeaveIceFireIslandTest, WithoutAnArrowToUnfoldOnlyTheLeavePointIsPressed) {
  // The small map at (900, 300): its arrow is looked for from (895, 290) to (1020, 331).
  struct Case {
    const char* what;
    std::vector<Thing> map;
  };
  // x 894 and y 332 are one pixel outside the strip while the other coordinate stays inside. For a
  // small map at x 823 the strip would begin at 818 and hold the arrow at 820, so it is the map's
  // own region that rules this case out.
  const Case cases[] = {
      {"no small map", {}},
      {"an arrow but no small map", {Thing::Pic("打开地图.bmp", 896, 292)}},
      {"the small map already unfolded", {Thing::Pic("小边境地图.bmp", 900, 300)}},
      {"the arrow left of its strip",
       {Thing::Pic("小边境地图.bmp", 900, 300), Thing::Pic("打开地图.bmp", 894, 300)}},
      {"the arrow below its strip",
       {Thing::Pic("小边境地图.bmp", 900, 300), Thing::Pic("打开地图.bmp", 900, 332)}},
      {"the small map outside its region",
       {Thing::Pic("小边境地图.bmp", 823, 300), Thing::Pic("打开地图.bmp", 820, 292)}},
      {"a fold arrow of another list",
       {Thing::Pic("小边境地图.bmp", 900, 300), Thing::Pic("打开变强.bmp", 896, 292)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = c.map;
    screen.push_back(Thing::Text(kIsland, 950, 20, "ffffff"));
    SceneFixture f(screen);
    EXPECT_EQ(f.Run(LeaveIceFireIsland),
              (Trace{Logged(300, kFoundIsland), Clicked(420, 932, 536)}));
    // 1230 ms less than with an arrow: the unfold click and the wait after it drop out.
    EXPECT_EQ(f.elapsed(), 3530);
  }
}

TEST(LeaveIceFireIslandTest, TheArrowIsFoundOnTheCornersOfItsStrip) {
  // All four edges belong to the strip.
  for (Point at : {Point{895, 290}, Point{1020, 331}, Point{895, 331}, Point{1020, 290}}) {
    SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
    SceneFixture f({Thing::Text(kIsland, 950, 20, "ffffff"), Thing::Pic("小边境地图.bmp", 900, 300),
                    Thing::Pic("打开地图4.bmp", at.x, at.y)});
    f.Run(LeaveIceFireIsland);
    EXPECT_EQ(f.clicks(),
              (std::vector<std::string>{std::to_string(at.x + 5) + "," + std::to_string(at.y + 6),
                                        "932,536"}));
  }
}

}  // namespace
}  // namespace qelvo::test
