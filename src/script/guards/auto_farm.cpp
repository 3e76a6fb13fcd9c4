#include "script/guards/auto_farm.h"

#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/popups.h"
#include "script/guards/position.h"
#include "script/guards/revive.h"
#include "script/guards/skills.h"

namespace qelvo {
namespace {

constexpr int kAutoFarmKey = 65;  // A
constexpr Region kAutoFarmIndicator{269, 99, 821, 410};
constexpr std::string_view kAutoFarmIndicators =
    "自动挂机中.bmp|自动挂机中1.bmp|自动挂机中2.bmp|自动挂机中3.bmp|自动挂机中4.bmp";

// The map name at the top right names the island by one of its two words.
constexpr Region kMapName{892, 0, 1079, 51};

bool OnIceFireIsland(Script& s) {
  return found(FindStrFast(s, kMapName, "冰|火", "ffffff-030303", 0.9f));
}

// The revived character stands at the island's revival point: open the island map until its
// golden farming spot shows, pick the farming point and walk there.
void WalkBackOnIsland(Script& s) {
  FindResult spot;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    ClickAt(s, 896, 10);
    Delay(s, 500);
    spot = FindStrFast(s, {755, 54, 1025, 634}, "黄金挂", "b3ac9a-000000", 1.0f);
    s.Log("寻找黄金挂机点中。。。。。。");
  } while (!seen(spot));

  for (const FarmPoint& point : kIslandFarmPoints) {
    if (!s.On(point.option)) continue;
    Delay(s, 300);
    ClickAt(s, point.at.x, point.at.y);
  }
  ClickAt(s, 1031, 7);
  Delay(s, 10000);
  WaitWhileMoving(s);
}

}  // namespace

void StartAutoFarm(Script& s) {
  for (int pass = 0; pass < 5; ++pass) ClickSkillBar(s);

  // The key toggles auto-farm, and a pop-up or a death can swallow it: press until the
  // indicator shows.
  FindResult indicator;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    if (ReviveNormally(s) && OnIceFireIsland(s)) WalkBackOnIsland(s);
    KeyPress(s, kAutoFarmKey);
    Delay(s, 500);
    indicator = FindPic(s, kAutoFarmIndicator, kAutoFarmIndicators, "333333");
    s.Log("防卡重新开始自动挂机。。。。");
  } while (!seen(indicator));
}

}  // namespace qelvo
