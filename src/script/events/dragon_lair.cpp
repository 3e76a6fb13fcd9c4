// 葬龙魔穴: the dragon lair, 19:01 to 19:59. The character waits in the safe zone until the lair
// bosses respawn, goes to them with the auto-fight on, and leaves when they are killed or at
// 20:00.
#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"

namespace qelvo {
namespace {

constexpr std::string_view kLabel = "透明标签_葬龙魔穴";
constexpr WordSearch kLairMap{{852, 0, 1079, 61}, "龙|安全复活区|井栏|云", kWhite};
constexpr WordSearch kSafeZone{{852, 0, 1079, 61}, "安全复活区|井栏|龙|云", kWhite};
constexpr WordSearch kKilled{{988, 478, 1070, 512}, "已击杀", "696969-000000"};
constexpr WordSearch kRespawned{{976, 351, 1076, 504}, "已刷新", "00ff00-030303"};
constexpr Region kLairList{810, 193, 1084, 501};

bool LairOver(Script& s) {
  return ClockNow(s) > 1999;
}

// After a death the auto-fight is off: its button in the dungeon panel, or the event's panel.
void LairRevive(Script& s) {
  if (!EventReviveFoundDeath(s)) return;
  const FindResult button = FindPic(s, {827, 370, 1074, 608}, "副本开始挂机.bmp", "222222");
  if (found(button)) {
    s.Log("点击副本开始挂机");
    ClickAt(s, button.x + 10, button.y + 5);
  } else {
    s.Log("点击副本开始挂机111");
    ClickEventAutoFarm(s);
  }
}

// Folds out the lair's list at the right edge unless it already shows the lair boss.
void UnfoldLairList(Script& s) {
  const FindResult list = FindPic(s, kLairList, "葬龙魔穴.bmp", "222222");
  if (!found(list)) return;
  const Region strip{list.x - 5, list.y - 10, list.x + 120, list.y + 31};
  const FindResult arrow = FindPic(s, strip, guards::kFoldOutArrows, "222222");
  if (!found(arrow)) return;
  if (found(FindPic(s, kLairList, "葬龙首领.bmp", "222222"))) {
    s.Log("击杀葬龙魔穴首领中。。。。。。");
    return;
  }
  s.Log("打开葬龙魔穴");
  ClickAt(s, arrow.x + 4, arrow.y + 5);
  Delay(s, 1000);
}

// What a wait in the safe zone came to.
enum class SafeZoneWait { kRespawned, kOver };

SafeZoneWait WaitForRespawn(Script& s) {
  for (;;) {
    if (LairOver(s)) return SafeZoneWait::kOver;
    Delay(s, 500);
    UnfoldLairList(s);
    LairRevive(s);
    s.Log("等待刷新大龙五BOSS中");
    ClearPopups(s);
    EventBossCheck(s);
    Delay(s, 300);
    if (found(Find(s, kKilled))) return SafeZoneWait::kOver;
    const FindResult respawned = Find(s, kRespawned);
    if (EitherSeen(respawned)) {
      s.Log("开始葬龙魔穴杀怪");
      ClickAt(s, respawned.x - 124, respawned.y + 5);
      return SafeZoneWait::kRespawned;
    }
  }
}

// Fights until the lair ends: 20:00, or its bosses shown killed.
void FightInLair(Script& s) {
  for (;;) {
    if (LairOver(s)) return;
    ClearPopups(s);
    EventBossCheck(s);
    Delay(s, 500);
    LairRevive(s);
    Delay(s, 300);
    if (found(Find(s, kSafeZone))) {
      s.Log("开始葬龙魔穴安全区挂机");
      if (WaitForRespawn(s) == SafeZoneWait::kOver) return;
    }
    Delay(s, 300);
    if (found(Find(s, kKilled))) return;
    s.Log("葬龙魔穴限时活动中。。。。。。。。。。。。");
  }
}

}  // namespace

void RunDragonLair(Script& s) {
  if (EventDone(s, kLabel)) return;
  if (found(Find(s, kLairMap))) {
    s.Log("已经进入限时活动");
  } else {
    EnterEvent(s, kLairMap, Arrival::kEither, "进入葬龙魔穴中。。。。。。。。。。。。");
  }
  s.Log("进入限时活动");
  ClickEventAutoFarm(s);
  FightInLair(s);
  s.SetMark(kLabel, "已完成");
  LeaveDragonLair(s);
}

void LeaveDragonLair(Script& s) {
  s.SetMark(kLabel, "已完成");
  for (;;) {
    EventRevive(s);
    ClearPopups(s);
    EventBossCheck(s);
    ClickAt(s, 1033, 505);
    s.Log("葬龙魔穴结束");
    Delay(s, 600);
    ClickAt(s, 960, 551);
    Delay(s, 600);
    const FindResult question = FindStrFast(s, {430, 268, 646, 359}, "退出|是否|确定", kWhite);
    s.Log("准备退出葬龙魔穴");
    if (EitherSeen(question)) break;
  }
  s.Log("退出葬龙魔穴");
  ClickAt(s, 469, 403);
  s.Log("葬龙魔穴活动结束");
  Delay(s, 3000);
  HandBack(s);
}

}  // namespace qelvo
