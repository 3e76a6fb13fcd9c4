#include "script/tasks/arena.h"

#include <string_view>

#include "script/events/timed_events.h"
#include "script/farming/field_farming.h"
#include "script/farming/ice_fire_farming.h"
#include "script/farming/soul_refining.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/screen.h"

namespace qelvo {
namespace {

using guards::kDelta;

constexpr std::string_view kArenaPic = "打开比武场.bmp";

// The farming modes a cooling arena falls back to, in this order. Each ends by handing back, so
// in practice the first one that is on runs.
struct FarmingMode {
  std::string_view key;
  void (*run)(Script&);
};
constexpr FarmingMode kFarmingModes[] = {
    {"单选框_野外挂机", FieldFarming},
    {"单选框_炼魂", SoulRefining},
    {"单选框_冰火岛挂机", IceFireIsland},
};

// One look for the arena's cooling, red first, then the word after pressing challenge. True
// when the arena is cooling; the panel is closed then.
bool Cooling(Script& s) {
  if (found(FindColor(s, {264, 514, 339, 543},
                      "cc3333-010000|c53333-010000|ca3333-010000|c83333-010000"))) {
    s.Log("比武冷却中1");
    ClickAt(s, screen::CloseButton(61));
    s.Log("关闭比武1");
    return true;
  }
  Delay(s, 300);
  ClickAt(s, 482, 477);
  Delay(s, 800);
  if (found(FindStrFast(s, {391, 369, 563, 428}, "比武", "ff9900-000000"))) {
    s.Log("比武冷却中2");
    ClickAt(s, screen::CloseButton(61));
    s.Log("关闭比武2");
    return true;
  }
  return false;
}

}  // namespace

void RunArena(Script& s) {
  s.Log("开始挑战比武任务");
  FindResult open;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    open = FindPic(s, screen::kTitleStrip, kArenaPic, kDelta);
  } while (missed(open));
  s.Log("开始挑战比武");

  // The pass count is never reset: from the third pass on, every pass presses the challenge
  // button again while the arena panel is open.
  FindResult entered;
  for (int pass = 1;; ++pass) {
    if (pass >= 3 && found(FindPic(s, screen::kTitleStrip, kArenaPic, kDelta))) {
      s.Log("重新点击比武中。。。。。。");
      ClickAt(s, 663, 526);
    }
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 300);
    if (Cooling(s)) {
      for (const FarmingMode& mode : kFarmingModes)
        if (s.On(mode.key)) mode.run(s);
      HandBack(s);
    }
    entered = FindPic(s, {942, 352, 1088, 514}, "退出比武.bmp", kDelta);
    if (entered.x >= 0 || entered.y >= 0) break;
  }

  s.Log("进入比武中。。。。");
  FindResult over;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 200);
    over = FindStrFast(s, {533, 442, 795, 577}, "自动", "ffffff-030303");
    s.Log("比武中。。。。。。。。");
  } while (missed(over));
  s.Log("比武结束");
  ClickAt(s, 662, 500);
  Delay(s, 3000);
  HandBack(s);
}

}  // namespace qelvo
