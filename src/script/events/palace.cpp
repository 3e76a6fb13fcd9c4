// 楼兰地宫: the palace under the old city, open 15:01 to 15:29 with no done mark. The character
// enters the floor the player chose, picks its monsters and farms until 15:30.
#include "core/clock.h"
#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "script/guards/popups.h"
#include "script/guards/skills.h"

namespace qelvo {
namespace {

constexpr std::string_view kReviveLine = "楼兰地宫死亡复活处理";
constexpr WordSearch kPalaceName{{852, 0, 1079, 61}, "地宫", kWhite};

struct Floor {
  std::string_view option;
  std::string_view log;
  Point click;  // in the palace panel
  std::string_view map;
};

// In the order they are entered.
constexpr Floor kFloors[] = {
    {"单选框_楼兰十万毒沼", "进入60级十万毒沼炼魂", {423, 287}, "十万"},
    {"单选框_楼兰蛮荒之地", "进入70级蛮荒之地炼魂", {619, 397}, "蛮荒"},
    {"单选框_楼兰百兵军墓", "进入75级百兵军墓炼魂", {619, 285}, "百兵"},
    {"单选框_楼兰流焰凶牢", "进入90级流焰凶牢炼魂", {818, 288}, "流焰"},
    {"单选框_楼兰雪山顶", "进入105级雪山顶炼魂", {425, 400}, "雪山"},
};

struct Monster {
  std::string_view floor;
  std::string_view option;
  std::string_view log;
  int y;  // its row in the monster list at x 1010
};

// Floor by floor in the order the farming loop reads them (百兵 after 流焰 here). The last two
// monsters of a floor share one row.
constexpr Monster kMonsters[] = {
    {"单选框_楼兰十万毒沼", "单选框_楼兰古城巨蝎", "古城巨蝎", 347},
    {"单选框_楼兰十万毒沼", "单选框_楼兰洪水侍", "洪水侍", 370},
    {"单选框_楼兰十万毒沼", "单选框_楼兰巨蝎龙蝇", "巨蝎龙蝇", 396},
    {"单选框_楼兰十万毒沼", "单选框_楼兰祭火长老", "祭火长老", 396},
    {"单选框_楼兰蛮荒之地", "单选框_楼兰亡灵战士", "亡灵战士", 347},
    {"单选框_楼兰蛮荒之地", "单选框_楼兰亡灵长枪兵", "亡灵长枪兵", 370},
    {"单选框_楼兰蛮荒之地", "单选框_楼兰牛头冥卫", "牛头冥卫", 396},
    {"单选框_楼兰蛮荒之地", "单选框_楼兰精英冥卫", "精英冥卫", 396},
    {"单选框_楼兰流焰凶牢", "单选框_楼兰上古剑魂", "上古剑魂", 347},
    {"单选框_楼兰流焰凶牢", "单选框_楼兰烈火剑将", "烈火剑将", 370},
    {"单选框_楼兰流焰凶牢", "单选框_楼兰岩浆兽", "岩浆兽", 396},
    {"单选框_楼兰流焰凶牢", "单选框_楼兰巨斧魔灵", "巨斧魔灵", 396},
    {"单选框_楼兰百兵军墓", "单选框_楼兰锐金侍", "楼兰锐金侍", 347},
    {"单选框_楼兰百兵军墓", "单选框_楼兰光明铠士", "楼兰光明铠士", 370},
    {"单选框_楼兰百兵军墓", "单选框_楼兰古城机关兽", "楼兰古城机关兽", 396},
    {"单选框_楼兰百兵军墓", "单选框_楼兰锐金校尉", "楼兰锐金校尉", 396},
    {"单选框_楼兰雪山顶", "单选框_楼兰天鹰勇士", "楼兰天鹰勇士", 347},
    {"单选框_楼兰雪山顶", "单选框_楼兰拜火圣徒", "楼兰拜火圣徒", 370},
    {"单选框_楼兰雪山顶", "单选框_楼兰天绝护法", "楼兰天绝护法", 396},
    {"单选框_楼兰雪山顶", "单选框_楼兰虎骑", "楼兰虎骑", 396},
};

void EnterFloor(Script& s, const Floor& floor) {
  // No retry limit: the floor's map name is awaited until it shows.
  for (;;) {
    ClearPopups(s);
    EventBossCheck(s);
    Delay(s, 200);
    s.Log(floor.log);
    ClickAt(s, floor.click.x, floor.click.y);
    Delay(s, 600);
    if (EitherSeen(FindStrFast(s, {869, 0, 1082, 57}, floor.map, kWhite))) return;
  }
}

void ChooseMonsters(Script& s) {
  for (const Monster& m : kMonsters) {
    if (!s.On(m.floor) || !s.On(m.option)) continue;
    s.Log(m.log);
    ClickAt(s, 1010, m.y);
  }
}

}  // namespace

void RunPalaceEvent(Script& s) {
  if (found(Find(s, kPalaceName))) {
    s.Log("已经进入楼兰地宫限时活动");
  } else {
    for (;;) {
      ClearPopups(s);
      EventBossCheck(s);
      EventRevive(s, kReviveLine);
      ClickAt(s, 776, 166);
      Delay(s, 1000);
      const FindResult panel =
          FindPic(s, {346, 0, 720, 182}, "打开楼兰.bmp|打开楼兰1.bmp", "333333");
      s.Log("进入楼兰地宫限时活动中。。。。。。。。。");
      if (EitherSeen(panel)) break;
    }
  }
  s.Log("进入楼兰地宫限时活动");
  // The controller offers one floor; should several be on, each is entered in turn.
  for (const Floor& floor : kFloors)
    if (s.On(floor.option)) EnterFloor(s, floor);
  FarmInPalace(s);
}

void FarmInPalace(Script& s) {
  for (;;) {
    ClearPopups(s);
    EventBossCheck(s);
    Delay(s, 3000);
    const FindResult name = FindStrFast(s, {898, 0, 1086, 46}, "地宫", kWhite);
    s.Log("进入楼兰地宫。。。。");
    if (EitherSeen(name)) break;
  }
  s.Log("进入楼兰地宫中。。。。。。。。。。");
  AutoFarmKeeper keeper("楼兰地宫开始自动挂机中。。。。.....",
                        "防卡楼兰地宫开始自动挂机中。。。。");
  while (ClockNow(s) <= 1529) {
    ClearPopups(s);
    EventBossCheck(s);
    ChooseMonsters(s);
    Delay(s, 600);
    EventRevive(s, kReviveLine);
    CastSkills(s);
    keeper.Keep(s);
    s.Log("楼兰地宫杀怪炼魂中。。。。。");
  }
}

}  // namespace qelvo
