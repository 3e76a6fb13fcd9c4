// The palace under the old city (楼兰地宫): the way in through its panel, the floor the player
// chose, the monsters of that floor and the farming until 15:30.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_trace.h"
#include "script/events/handlers.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// The first is logged together with key 65 when no auto-fight indicator is on the screen, the
// second at the end of every farming pass.
constexpr const char* kRestart = "防卡楼兰地宫开始自动挂机中。。。。";
constexpr const char* kFarming = "楼兰地宫杀怪炼魂中。。。。。";

Thing PalaceName() {
  return Thing::Text("地宫", 900, 20, "ffffff");
}

TEST(PalaceEventTest, AlreadyInsideAtHalfPastThreeOnlyLooksAndReturns) {
  // 15:30:00 already counts as over: the handler still waits 3000 ms inside, then starts no
  // farming pass.
  SceneFixture f({PalaceName()}, {}, {}, Today(15, 30));
  EXPECT_FALSE(HandsBack(f, RunPalaceEvent));
  EXPECT_EQ(f.trace(), TraceSteps()
                           .Log("已经进入楼兰地宫限时活动")
                           .Log("进入楼兰地宫限时活动")
                           .Popups()
                           .Wait(3000)
                           .Log("进入楼兰地宫。。。。")
                           .Log("进入楼兰地宫中。。。。。。。。。。")
                           .trace());
}

TEST(PalaceEventTest, OpensThePanelEntersTheChosenFloorAndFarmsItsMonstersUntilHalfPastThree) {
  // The screen starts empty. The click at 777,167 brings the panel picture and only the floor
  // click brings the palace name, so a skipped step would leave the handler outside.
  SceneFixture f({},
                 {Rule::OnClick({777, 167, 777, 167}, {}, {Thing::Pic("打开楼兰1.bmp", 400, 50)}),
                  Rule::OnClick({620, 398, 620, 398}, {},
                                {Thing::Text("蛮荒", 950, 20, "ffffff"), PalaceName()})},
                 {}, Today(15, 29, 50));
  f.SetOption("单选框_楼兰蛮荒之地", "1");
  f.SetOption("单选框_楼兰牛头冥卫", "1");
  f.SetOption("单选框_楼兰精英冥卫", "1");
  // A monster of a floor that is not chosen is not picked.
  f.SetOption("单选框_楼兰古城巨蝎", "1");
  EXPECT_FALSE(HandsBack(f, RunPalaceEvent));

  TraceSteps want;
  want.Popups().Click(776, 166).Wait(1000).Log("进入楼兰地宫限时活动中。。。。。。。。。");
  want.Log("进入楼兰地宫限时活动");
  want.Popups().Wait(200).Log("进入70级蛮荒之地炼魂").Click(619, 397).Wait(600);
  want.Popups().Wait(3000).Log("进入楼兰地宫。。。。").Log("进入楼兰地宫中。。。。。。。。。。");
  // Three passes before 15:30; both monsters share the row at 396.
  while (want.now() < 10000) {
    // The run starts ten seconds before 15:30, so 10000 ms is the end. The clock is looked at
    // between passes only, and a pass begun in time runs to its last line. Key 65 comes in each
    // pass because no indicator is ever shown.
    want.Popups()
        .Log("牛头冥卫")
        .Click(1010, 396)
        .Log("精英冥卫")
        .Click(1010, 396)
        .Wait(600)
        .Key(65)
        .Log(kRestart)
        .Log(kFarming);
  }
  EXPECT_EQ(f.trace(), want.trace());
  EXPECT_EQ(f.elapsed(), want.now());
}

TEST(PalaceEventTest, EveryFloorHasItsPointAndMapName) {
  struct Case {
    const char* option;
    const char* line;
    Point click;
    const char* map;
  };
  const Case cases[] = {
      {"单选框_楼兰十万毒沼", "进入60级十万毒沼炼魂", {423, 287}, "十万"},
      {"单选框_楼兰蛮荒之地", "进入70级蛮荒之地炼魂", {619, 397}, "蛮荒"},
      {"单选框_楼兰百兵军墓", "进入75级百兵军墓炼魂", {619, 285}, "百兵"},
      {"单选框_楼兰流焰凶牢", "进入90级流焰凶牢炼魂", {818, 288}, "流焰"},
      {"单选框_楼兰雪山顶", "进入105级雪山顶炼魂", {425, 400}, "雪山"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // The floor's name shows on the second click; the first one lands before the map is there.
    Rule second = Rule::OnClick({c.click.x + 1, c.click.y + 1, c.click.x + 1, c.click.y + 1}, {},
                                {Thing::Text(c.map, 1082, 0, "ffffff"), PalaceName()}, 1000);
    // The name at 1083,0 is one pixel too far right to count, while 1082,0 is accepted; were both
    // accepted, the first click would be enough. At 15:31 no farming clicks follow, so the list
    // holds just the two floor clicks.
    SceneFixture f({PalaceName(), Thing::Text(c.map, 1083, 0, "ffffff")}, {second}, {},
                   Today(15, 31));
    f.SetOption(c.option, "1");
    f.Run(RunPalaceEvent);
    const std::string at = std::to_string(c.click.x + 1) + "," + std::to_string(c.click.y + 1);
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{at, at}));
    const std::vector<std::string> logs = f.logs();
    EXPECT_EQ(std::count(logs.begin(), logs.end(), c.line), 2);
  }
}

TEST(PalaceEventTest, MonstersAreReadUnderTheirOwnFloorInTheFarmingOrder) {
  // Two seconds are left, but the wait inside takes 3000 ms, so no pass starts and the chosen
  // monsters leave no line.
  SceneFixture f({PalaceName(), Thing::Pic("自动挂机中.bmp", 300, 120)}, {}, {}, Today(15, 29, 58));
  // Both floors on (the controller allows one, but each is served): 流焰 before 百兵 here.
  f.SetOption("单选框_楼兰百兵军墓", "1");
  f.SetOption("单选框_楼兰流焰凶牢", "1");
  f.SetOption("单选框_楼兰锐金侍", "1");
  f.SetOption("单选框_楼兰岩浆兽", "1");
  f.SetOption("单选框_楼兰光明铠士", "1");
  f.Run(FarmInPalace);
  EXPECT_EQ(f.trace(), TraceSteps()
                           .Popups()
                           .Wait(3000)
                           .Log("进入楼兰地宫。。。。")
                           .Log("进入楼兰地宫中。。。。。。。。。。")
                           .trace());
  // With four seconds left the same wait ends before 15:30, and one pass is expected.
  SceneFixture g({PalaceName(), Thing::Pic("自动挂机中.bmp", 300, 120)}, {}, {}, Today(15, 29, 56));
  g.SetOption("单选框_楼兰百兵军墓", "1");
  g.SetOption("单选框_楼兰流焰凶牢", "1");
  g.SetOption("单选框_楼兰锐金侍", "1");
  g.SetOption("单选框_楼兰岩浆兽", "1");
  g.SetOption("单选框_楼兰光明铠士", "1");
  g.Run(FarmInPalace);
  const std::vector<std::string> logs = g.logs();
  // Skips the two pop-up lines and the two entry lines.
  const std::vector<std::string> farming(logs.begin() + 4, logs.end());
  // The order is the handler's own: 岩浆兽 of 流焰 comes first although 锐金侍 was switched on before it.
  // The indicator is on the screen, so another line replaces kRestart.
  EXPECT_EQ(farming,
            (std::vector<std::string>{EmptyPopupPass()[0].detail, EmptyPopupPass()[1].detail,
                                      "岩浆兽", "楼兰锐金侍", "楼兰光明铠士",
                                      "楼兰地宫开始自动挂机中。。。。.....", kFarming}));
  EXPECT_EQ(g.clicks(), (std::vector<std::string>{"1011,397", "1011,348", "1011,371"}));
}

}  // namespace
}  // namespace qelvo::test
