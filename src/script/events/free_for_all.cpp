// 全民乱斗: the free-for-all, twice a day (14:46 and 18:46), each run ending on the hour. It
// joins the fight from its own button and lets the event's auto-fight play.
#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "script/guards/popups.h"

namespace qelvo {
namespace {

constexpr WordSearch kArenaMap{{852, 0, 1079, 61}, "悬空之地|比武", kWhite};

// Both runs end on the exact hour.
bool FreeForAllOver(Script& s) {
  const int now = ClockNow(s);
  return now == 1900 || now == 1500;
}

void PressJoinFight(Script& s) {
  const FindResult join = FindStrFast(s, {407, 298, 681, 439}, "点击出战", "ca8d45-000000");
  if (!found(join)) return;
  s.Log("开始全民乱斗");
  ClickAt(s, join.x + 10, join.y + 5);
}

}  // namespace

void RunFreeForAll(Script& s) {
  // This event looks at no bosses while it runs.
  if (found(Find(s, kArenaMap))) {
    s.Log("已经进入全民乱斗限时活动");
  } else {
    for (;;) {
      ClearPopups(s);
      Delay(s, 3000);
      PressEventEntry(s);
      if (FreeForAllOver(s)) {
        // Over before the character got in: no mark, the run did not fight.
        s.Log("全民乱斗活动结束。。。。");
        Delay(s, 3000);
        HandBack(s);
      }
      const FindResult map = Find(s, kArenaMap);
      s.Log("进入全民乱斗限时活动中。。。。。。。。。");
      if (EitherSeen(map)) break;
    }
  }
  s.Log("进入全民乱斗限时活动");
  Delay(s, 300);
  PressJoinFight(s);
  ClickEventAutoFarm(s);
  for (;;) {
    ClearPopups(s);
    if (FreeForAllOver(s)) break;
    Delay(s, 300);
    PressJoinFight(s);
    Delay(s, 300);
    const FindResult map = Find(s, kArenaMap);
    s.Log("全民乱斗限时活动中。。。。。。。。。。。。");
    if (!found(map)) break;
  }
  MarkRunOfDay(s, "透明标签_全民乱斗");
  s.Log("全民乱斗活动结束");
  Delay(s, 3000);
  HandBack(s);
}

}  // namespace qelvo
