#include "script/farming/soul_refining.h"

#include <iterator>
#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/auto_farm.h"
#include "script/guards/checks.h"
#include "script/guards/panels.h"
#include "script/guards/popups.h"
#include "script/guards/position.h"
#include "script/guards/skills.h"

namespace qelvo {
namespace {

using guards::kDelta;

constexpr Region kPanelTitle{409, 0, 683, 112};
constexpr std::string_view kPanelPic = "炼魂图.bmp";
constexpr Point kOpenPanel{521, 558};

// The maps of the panel, tried in this order; the first one that is on is taken, and within it
// the first monster that is on. The monster points are the same on every map.
struct SoulMap {
  std::string_view key;
  Point button;
  std::string_view arrival;  // the short name the map title shows on arrival
  std::string_view monsters[5];
};
constexpr SoulMap kMaps[] = {
    {"单选框_十万毒沼",
     {193, 133},
     "十万",
     {"单选框_古城巨蝎", "单选框_祭火长老", "单选框_洪水之祖", "单选框_洪水侍", "单选框_巨型龙蝇"}},
    {"单选框_百兵军墓",
     {193, 188},
     "百兵",
     {"单选框_锐金侍", "单选框_古城机关兽", "单选框_蛛女", "单选框_锐金校尉", "单选框_光明铠士"}},
    {"单选框_流焰凶牢",
     {193, 242},
     "流焰",
     {"单选框_上古剑魂", "单选框_岩浆兽", "单选框_狮王", "单选框_巨斧魔灵", "单选框_烈火剑将"}},
    {"单选框_雪山顶",
     {193, 300},
     "雪山",
     {"单选框_天鹰勇士", "单选框_虎骑", "单选框_鹰王", "单选框_拜火圣徒", "单选框_天绝护法"}},
    {"单选框_蛮荒之地",
     {193, 356},
     "蛮荒",
     {"单选框_亡灵战士", "单选框_精英冥犬", "单选框_魔教右使", "单选框_牛头冥卫",
      "单选框_亡灵长枪兵"}},
};
constexpr Point kMonsterPoints[5] = {{330, 556}, {412, 448}, {586, 591}, {728, 452}, {827, 557}};

constexpr int kFarmPasses = 30;

FindResult Panel(Script& s) {
  return FindPic(s, kPanelTitle, kPanelPic, kDelta);
}

// Opens the panel (60 looks at most, then on all the same), picks the map and monster, travels
// and waits until the character stands still.
void OpenPanelAndTravel(Script& s) {
  for (int pass = 1; pass <= 60; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    CloseBossHallPanels(s);
    s.Log("炼魂程序开始运行。。。。。。");
    ClickAt(s, kOpenPanel.x, kOpenPanel.y);
    Delay(s, 500);
    const bool open = seen(Panel(s));
    s.Log("寻找炼魂任务中。。。。。。");
    if (open) break;
  }

  for (const SoulMap& map : kMaps) {
    if (!s.On(map.key)) continue;
    // Only the chosen map's own monsters count; without one, nothing is clicked.
    for (size_t i = 0; i < std::size(map.monsters); ++i) {
      if (!s.On(map.monsters[i])) continue;
      ClickAt(s, map.button.x, map.button.y);
      Delay(s, 800);
      TravelToSoulMonster(s, kMonsterPoints[i].x, kMonsterPoints[i].y, map.arrival);
      break;
    }
    break;
  }

  Delay(s, 1000);
  if (found(FindStrFast(s, {385, 239, 710, 440}, "是否", " ffffff-000000"))) {
    s.Log("点击前往炼魂。。。。。。");
    ClickAt(s, 468, 405);
  }
  if (found(Panel(s))) {
    s.Log("关闭炼魂");
    ClickAt(s, 1001, 69);
  }
  Delay(s, 3000);
  WaitUntilStill(s);
}

// The farm passes of `SoulRefineLoop`. Returns only on a death, after answering it; otherwise
// hands back after the last pass.
void FarmUntilDeath(Script& s) {
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    if (found(FindStrFast(s, {390, 138, 689, 389}, "死亡|复活", "996633-000000"))) {
      s.Log("死亡复活处理");
      ClickAt(s, 534, 355);
      Delay(s, 3000);
      return;
    }
    const FindResult single = FindStrFast(s, {297, 327, 630, 495}, "单倍", "f3aa55-000000");
    if (found(single)) {
      s.Log("点击单倍领取");
      ClickAt(s, single.x + 10, single.y + 5);
    }
    Delay(s, 500);
    const FindResult reward = FindPic(s, {297, 233, 630, 460},
                                      "领取奖励.bmp|领取奖励1.bmp|单倍领取.bmp|领取帮会奖励.bmp|"
                                      "领取帮会奖励1.bmp|领取边境奖励.bmp|领取边境奖励1.bmp",
                                      kDelta);
    if (found(reward)) {
      s.Log("领取奖励");
      ClickAt(s, reward.x + 10, reward.y + 5);
    }
    CastSkills(s);
    if (pass == kFarmPasses) {
      StartAutoFarm(s);
      s.Log("检测任务开始运行。。。。。。。。。。。。。。。。");
      HandBack(s);
    }
    s.Log("炼魂杀怪中。。。。。。。。。。。。。。。。");
  }
}

}  // namespace

// A death starts the mode over from the panel. That restart is a loop here rather than a call from
// the farm loop, so hours of deaths do not pile up on the stack.
void SoulRefining(Script& s) {
  for (;;) {
    OpenPanelAndTravel(s);
    FarmUntilDeath(s);
  }
}

void SoulRefineLoop(Script& s) {
  FarmUntilDeath(s);
  SoulRefining(s);
}

void TravelToSoulMonster(Script& s, int x, int y, std::string_view arrival) {
  FindResult there;
  do {
    s.Log("进入炼魂地图中。。。。。。");
    ClearPopups(s);
    CheckBossesDuringEvent(s);
    Delay(s, 500);
    const bool open = found(Panel(s));
    s.Log("寻找炼魂任务中。。。。。。");
    if (!open) {
      s.Log("重新打开炼魂地图。。。。。。");
      ClickAt(s, kOpenPanel.x, kOpenPanel.y);
      Delay(s, 2000);
    }
    ClickAt(s, x, y);
    Delay(s, 1000);
    there = FindStrFast(s, {869, 0, 1082, 57}, arrival, "ffffff-030303", 0.9f);
  } while (missed(there));
}

}  // namespace qelvo
