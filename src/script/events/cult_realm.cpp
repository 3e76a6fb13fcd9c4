// 魔教秘境: the cult realm, 21:31 to 22:27, farmed under the experience multipliers the player
// bought.
#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "script/guards/popups.h"
#include "script/guards/position.h"
#include "script/guards/skills.h"

namespace qelvo {
namespace {

constexpr std::string_view kLabel = "透明标签_魔教秘境";
constexpr WordSearch kRealmMap{{859, 0, 1051, 53}, "三峡谷|经验区|魔教秘境", kWhite};

struct Multiplier {
  std::string_view option;
  Point click;
};

constexpr Multiplier kMultipliers[] = {
    {"选择框_3倍", {892, 432}},
    {"选择框_4倍", {892, 456}},
    {"选择框_5倍", {892, 480}},
    {"选择框_6倍", {899, 352}},
};

}  // namespace

void RunCultRealm(Script& s) {
  if (EventDone(s, kLabel)) return;
  if (found(Find(s, kRealmMap))) {
    s.Log("已经进入魔教秘境中。。。。。。。。。。。。");
  } else {
    EnterEvent(s, kRealmMap, Arrival::kX, "进入魔教秘境中。。。。。。。。。。。。");
  }
  for (const Multiplier& m : kMultipliers) {
    if (!s.On(m.option)) continue;
    ClickAt(s, m.click.x, m.click.y);
    WaitUntilStill(s);
  }
  AutoFarmKeeper keeper("魔教秘境开始自动挂机中。。。。.....",
                        "防卡魔教秘境开始自动挂机中。。。。");
  while (ClockNow(s) <= 2227) {
    // The multipliers are pressed again on every pass, and the triple once more after a death.
    for (const Multiplier& m : kMultipliers)
      if (s.On(m.option)) ClickAt(s, m.click.x, m.click.y);
    Delay(s, 500);
    if (EventReviveFoundDeath(s)) ClickAt(s, 892, 432);
    ClearPopups(s);
    EventBossCheck(s);
    s.Log("魔教秘境限时活动中。。。。。。。。。。。。");
    ClickSkillBarWithBackQuote(s);
    keeper.Keep(s);
  }
  s.SetMark(kLabel, "已完成");
  s.Log("魔教秘境结束");
  Delay(s, 200);
  ClickAt(s, 970, 570);
  Delay(s, 1000);
  if (found(Find(s, kLeaveQuestion))) {
    ClickAt(s, 473, 404);
    Delay(s, 3000);
  }
  HandBack(s);
}

}  // namespace qelvo
