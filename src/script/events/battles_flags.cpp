// The two flag events: the flag rite 祭旗 at noon (no done mark; it may be joined again while
// open) and the banner contest 王旗争夺 at 21:00.
#include "script/bosses/wilderness.h"
#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "script/guards/popups.h"
#include "script/guards/position.h"
#include "script/guards/revive.h"
#include "script/guards/skills.h"

namespace qelvo {
namespace {

constexpr WordSearch kFlagMap{{852, 0, 1079, 61}, "新月洼|祭旗", kWhite};

constexpr WordSearch kBannerMap{{859, 0, 1051, 53}, "冰|火", kWhite};
constexpr Region kBannerSide{811, 256, 1083, 533};
constexpr std::string_view kBannerLabel = "透明标签_王旗争夺";

// A death in the banner contest: the normal revive and, once alive, the border small map.
bool BannerRevive(Script& s) {
  if (!EventReviveFoundDeath(s)) return false;
  UnfoldBorderSmallMap(s);
  return true;
}

// One look at the contest. False when the character is neither fighting nor dead: the contest
// is over for it.
bool FightForBanner(Script& s) {
  const FindResult now = FindStrFast(s, kBannerSide, "立即", "00ff00-030303");
  if (found(now)) {
    ClickAt(s, now.x + 10, now.y + 5);
    EventRevive(s);
    return true;
  }
  if (FindStrFast(s, kBannerSide, "血", "cc9966-000000").x < 1) return BannerRevive(s);
  WaitUntilStill(s);
  ClickSkillBarWithBackQuote(s);
  BannerRevive(s);
  return true;
}

}  // namespace

void RunFlagSacrifice(Script& s) {
  if (found(Find(s, kFlagMap))) {
    s.Log("已经进入祭旗活动");
  } else {
    EnterEvent(s, kFlagMap, Arrival::kEither, "进入祭旗限时活动中。。。。。。。。。");
  }
  s.Log("进入祭旗活动");
  Delay(s, 300);
  KeyPress(s, 86);  // V
  while (ClockNow(s) < 1230) {
    ClearPopups(s);
    EventBossCheck(s);
    Delay(s, 3000);
    const FindResult map = Find(s, kFlagMap);
    s.Log("祭旗限时活动中。。。。。。。。。");
    if (!found(map)) break;
  }
  s.Log("祭旗活动结束");
  Delay(s, 3000);
  HandBack(s);
}

void RunBannerContest(Script& s) {
  EnterEvent(s, kBannerMap, Arrival::kX, "进入王旗争夺中。。。。。。。。。。。。");
  s.Log("进入王旗争夺");
  while (ClockNow(s) <= 2129) {
    ClearPopups(s);
    EventBossCheck(s);
    Delay(s, 500);
    if (!FightForBanner(s)) break;
    s.Log("王旗争夺限时活动中。。。。。。。。。。。。");
  }
  s.SetMark(kBannerLabel, "已完成");
  s.Log("王旗争夺结束");

  FindResult exit;
  for (int i = 0; i < 29; ++i) {
    ClearPopups(s);
    EventBossCheck(s);
    ClickAt(s, 868, 354);
    Delay(s, 1000);
    exit = FindPic(s, {842, 408, 1087, 649}, "退出.bmp|离开.bmp|离开1.bmp", "222222");
    s.Log("退出王旗争夺中。。。。。。。。。。。。");
    if (seen(exit)) break;
  }
  // After 29 misses the last result is clicked all the same (near the top-left corner).
  ClickAt(s, exit.x + 10, exit.y + 5);
  Delay(s, 2000);
  if (found(Find(s, kLeaveQuestion))) ClickAt(s, 466, 403);
  Delay(s, 3000);
  HandBack(s);
}

}  // namespace qelvo
