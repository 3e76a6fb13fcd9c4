// The evening battles of three weekdays, 20:01 to 20:59: the sabre contest 宝刀争霸战 (Sunday),
// the faction war 势力争夺战 (Wednesday) and the secret-order contest 密令争夺战 (Friday). Each
// ends when the side panel names a new leader ("新"); the last two also at 21:00.
#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/screen.h"

namespace qelvo {
namespace {

constexpr std::string_view kSideColor = "cd9d51-000000";
constexpr WordSearch kSeat{{825, 265, 1086, 453}, "位置", kSideColor};
constexpr WordSearch kNewLeaderSeat{{825, 265, 1086, 453}, "新", kSideColor};
constexpr Region kExitArea{825, 265, 1088, 558};

// What sets the sabre and secret-order contests apart until their leaving.
struct SeatBattle {
  std::string_view label;
  WordSearch map;
  std::string_view inside_line;
  std::string_view entry_line;
  std::string_view entered_line;
  bool ends_at_21;
  std::string_view fight_line;
  std::string_view end_line;
};

constexpr SeatBattle kSabre{"透明标签_宝刀争霸战",
                            {{852, 0, 1079, 61}, "安全|冰", kWhite},
                            "已经进入宝刀争霸战",
                            "进入宝刀争霸战限时活动中。。。。。。。。。",
                            "进入宝刀争霸战",
                            false,
                            "宝刀争霸战限时活动中。。。。。。。。。",
                            "新的盟主产生了，宝刀争霸战结束"};

constexpr SeatBattle kSecretOrder{"透明标签_密令争夺战",
                                  {{852, 0, 1079, 61}, "天", kWhite},
                                  "已经进入密令争夺战限时活动中。。。。。。。。。",
                                  "进入密令争夺战限时活动中。。。。。。。。。",
                                  "进入密令争夺",
                                  true,
                                  "密令争夺战限时活动中。。。。。。。。。",
                                  "新的盟主产生了，密令争夺战结束"};

// The seat step: takes the free seat the side panel offers.
void TakeSeat(Script& s) {
  const FindResult seat = Find(s, kSeat);
  if (found(seat)) ClickAt(s, seat.x + 111, seat.y + 6);
}

// Gets in, takes a seat and fights until a new leader is named, then marks the battle done.
// False when the battle was already played today.
bool FightForSeat(Script& s, const SeatBattle& b) {
  if (EventDone(s, b.label)) return false;
  if (found(Find(s, b.map))) {
    s.Log(b.inside_line);
  } else {
    EnterEvent(s, {{442, 476, 652, 557}, "结束", "00cc00-000000"}, Arrival::kEither, b.entry_line);
    ClickAt(s, 537, 578);
    for (;;) {
      ClearPopups(s);
      EventBossCheck(s);
      Delay(s, 300);
      if (EitherSeen(Find(s, b.map))) break;
    }
  }
  s.Log(b.entered_line);
  ClickEventAutoFarm(s);
  Delay(s, 300);
  TakeSeat(s);
  for (;;) {
    ClearPopups(s);
    EventBossCheck(s);
    if (b.ends_at_21 && ClockNow(s) > 2099) break;
    Delay(s, 500);
    if (EventReviveFoundDeath(s)) {
      ClickEventAutoFarm(s);
      Delay(s, 300);
      TakeSeat(s);
    }
    TakeSeat(s);
    Delay(s, 300);
    const FindResult leader = Find(s, kNewLeaderSeat);
    s.Log(b.fight_line);
    if (EitherSeen(leader)) break;
  }
  // Also when the clock ended it.
  s.SetMark(b.label, "已完成");
  s.Log(b.end_line);
  return true;
}

struct WarMap {
  std::string_view option;
  Point click;
  std::string_view log;  // empty: no line
};

// The first option that is on picks the map.
constexpr WarMap kWarMaps[] = {
    {"单选框_势力争夺45级", {512, 333}, "45级南林树海"},
    {"单选框_势力争夺60级", {455, 275}, "60级十万毒沼"},
    {"单选框_势力争夺75级", {365, 208}, "75级白兵军墓"},
    {"单选框_势力争夺90级", {580, 280}, "90级流焰凶域"},
    {"单选框_势力争夺105级", {686, 188}, ""},
};

void ChooseWarMap(Script& s) {
  for (const WarMap& m : kWarMaps) {
    if (!s.On(m.option)) continue;
    ClickAt(s, m.click.x, m.click.y);
    if (!m.log.empty()) s.Log(m.log);
    return;
  }
}

constexpr WordSearch kFlag{{820, 247, 1086, 453}, "旗", kSideColor};
constexpr WordSearch kNewLeaderFlag{{820, 247, 1086, 453}, "新", kSideColor};

// The flag step: walks to the flag the side panel lists.
void GoToFlag(Script& s) {
  const FindResult flag = Find(s, kFlag);
  if (found(flag)) ClickAt(s, flag.x + 135, flag.y + 5);
}

// The faction war's map at the right edge, folded out when its arrow shows.
void UnfoldWarMap(Script& s) {
  const FindResult map = FindPic(s, {810, 193, 1084, 501}, "势力争夺战.bmp", "222222");
  if (found(map))
    guards::PressFoldArrow(s, {map.x, map.y}, guards::kFoldOutArrows, "打开边境小地图");
}

}  // namespace

void RunSabreContest(Script& s) {
  if (!FightForSeat(s, kSabre)) return;
  FindResult exit;
  for (;;) {
    ClearPopups(s);
    EventBossCheck(s);
    if (ClockNow(s) > 2099) break;
    Delay(s, 300);
    EventRevive(s);
    exit = FindPic(s, kExitArea, "退出.bmp", "222222");
    if (EitherSeen(exit)) break;
  }
  // After 21:00 without a button the last result is clicked all the same.
  ClickAt(s, exit.x + 10, exit.y + 6);
  for (;;) {
    ClearPopups(s);
    Delay(s, 300);
    if (EitherSeen(FindStrFast(s, {385, 260, 673, 372}, "确定|是否", kWhite))) break;
  }
  s.Log("准备退出宝刀争霸战");
  ClickAt(s, 466, 403);
  Delay(s, 3000);
  HandBack(s);
}

void RunSecretOrderContest(Script& s) {
  if (!FightForSeat(s, kSecretOrder)) return;
  FindResult exit;
  do {
    Delay(s, 300);
    exit = FindPic(s, kExitArea, "退出.bmp", "222222");
  } while (!EitherSeen(exit));
  do {
    ClickAt(s, exit.x + 10, exit.y + 6);
    Delay(s, 1000);
  } while (!EitherSeen(Find(s, kLeaveQuestion)));
  s.Log("准备退出密令争夺战");
  ClickAt(s, 466, 403);
  Delay(s, 3000);
  HandBack(s);
}

void RunFactionWar(Script& s) {
  if (EventDone(s, "透明标签_势力争夺战")) return;
  EnterEvent(s, {{435, 520, 644, 604}, "距", "00cc00-000000"}, Arrival::kEither,
             "进入势力争夺战限时活动中。。。。。。。。。");
  ChooseWarMap(s);
  ClickAt(s, screen::CloseButton(63));
  for (;;) {
    ClearPopups(s);
    EventBossCheck(s);
    Delay(s, 500);
    if (ClockNow(s) > 2099) break;
    UnfoldWarMap(s);
    if (EventReviveFoundDeath(s)) {
      ClickEventAutoFarm(s);
      Delay(s, 300);
      GoToFlag(s);
    }
    GoToFlag(s);
    Delay(s, 300);
    const FindResult leader = Find(s, kNewLeaderFlag);
    s.Log("势力争夺战限时活动中。。。。。。。。。");
    if (EitherSeen(leader)) break;
  }
  s.SetMark("透明标签_势力争夺战", "已完成");
  s.Log("新的盟主产生了，势力争夺战结束");
  ClickAt(s, 1065, 221);
  Delay(s, 3000);
  HandBack(s);
}

}  // namespace qelvo
