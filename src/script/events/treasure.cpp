// The two minimap hunts: the treasure hunt 西域探宝 (18:16 to 18:27) and the thief hunt 藏宝阁缉盗
// (11:31 to 11:42 and 17:31 to 17:42). A green marker on the minimap shows where the next chest
// or thief stands; the character walks there with auto-farm off and clicks it until it is gone.
#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "script/guards/popups.h"

namespace qelvo {
namespace {

struct Hunt {
  bool tests_own_mark;  // once a day; the thief hunt runs twice and marks each run
  std::string_view label;
  WordSearch map;
  std::string_view inside_line;
  std::string_view entry_line;
  std::string_view shielded_line;
  bool treasure_loop_head;  // the treasure hunt's loop head; the thief hunt's otherwise
  std::string_view marker_line;
  std::string_view targets;
  std::string_view target_line;
  int target_dx;
  int first_target_wait;
  bool revives_while_clicking;
  std::string_view waiting_line;
  std::string_view end_line;
  Point leave;
};

constexpr Hunt kTreasureHunt{true,
                             "透明标签_西域探宝",
                             {{852, 0, 1079, 61}, "魔教宝藏", kWhite},
                             "已经进入西域探宝限时活动",
                             "进入西域探宝限时活动中。。。。。。。。。",
                             "进入西域探宝限时活动",
                             true,
                             "发现宝箱",
                             "宝箱.bmp|宝箱1.bmp|宝箱2.bmp|宝箱3.bmp|宝箱4.bmp|宝箱5.bmp|宝箱6.bmp|"
                             "宝箱7.bmp|宝箱8.bmp|宝箱9."
                             "bmp",
                             "点击宝箱",
                             -2,
                             500,
                             true,
                             "等待宝箱刷新中。。。。。。",
                             "宝箱刷新完毕了！！！准备收工了！！！",
                             {959, 500}};

constexpr Hunt kThiefHunt{
    false,
    "透明标签_藏宝阁缉盗",
    {{852, 0, 1079, 61}, "楼兰藏宝阁", kWhite},
    "已经进入藏宝阁缉盗限时活动",
    "进入藏宝阁缉盗限时活动中。。。。。。。。。",
    "进入藏宝阁缉盗限时活动",
    false,
    "发现盗宝小贼",
    "盗宝小贼.bmp|盗宝小贼1.bmp|小贼.bmp|小贼1.bmp|小贼2.bmp|小贼3.bmp|小贼4.bmp",
    "点击盗宝小贼",
    -4,
    200,
    false,
    "等待盗宝小贼刷新中。。。。。。",
    "盗宝小贼捕捉完毕了！！！准备收工了！！！",
    {959, 474}};

constexpr Region kTargetArea = kAutoFarmArea;

// Turns the game's 屏蔽 setting on from the top bar before the hunt starts.
void RaiseShield(Script& s) {
  for (;;) {
    ClearPopups(s);
    EventBossCheck(s);
    ClickAt(s, 898, 57);
    Delay(s, 500);
    if (seen(FindStrFast(s, {738, 65, 809, 208}, "屏蔽", "ffcd9a-030303", 0.9f))) break;
  }
  ClickAt(s, 751, 94);
  Delay(s, 100);
  ClickAt(s, 861, 89);
}

bool TreasureHuntOver(Script& s) {
  return ClockNow(s) >= 1828;
}

// The thief hunt ends on 11:43 or 17:43. A pass that spans that whole minute would otherwise hunt
// on until the next run's end, hours later, so any later minute of the same hour ends it too.
bool ThiefHuntOver(Script& s) {
  const int now = ClockNow(s);
  return (now >= 1143 && now <= 1159) || (now >= 1743 && now <= 1759);
}

// Walks to the marker and clicks the target until the green health bar stays gone and no target
// is left.
void CatchAt(Script& s, const Hunt& h, FindResult marker) {
  s.Log(h.marker_line);
  ClickAt(s, marker.x, marker.y);
  Delay(s, 3000);
  // The character must stand still to click; the auto-farm would walk it away.
  if (found(FindPic(s, kAutoFarmArea, kAutoFarmIndicator, "333333"))) {
    s.Log("关闭自动挂机。。。。");
    KeyPress(s, 65);
  }
  Delay(s, 1000);
  const FindResult target = FindPic(s, kTargetArea, h.targets, "333333");
  if (found(target)) {
    s.Log(h.target_line);
    ClickAt(s, target.x + h.target_dx, target.y + 75);
    Delay(s, h.first_target_wait);
  }
  for (;;) {
    if (h.revives_while_clicking) EventRevive(s);
    const bool fighting = FindColor(s, {254, 0, 583, 72}, "00ff00-030303").x >= 1;
    int wait = 3500;
    if (!fighting) {
      const FindResult again = FindPic(s, kTargetArea, h.targets, "333333");
      if (!found(again)) return;
      s.Log(h.target_line);
      ClickAt(s, again.x + h.target_dx, again.y + 75);
      wait = 500;
    }
    Delay(s, wait);
    if (fighting) return;
  }
}

void RunHunt(Script& s, const Hunt& h) {
  if (h.tests_own_mark && EventDone(s, h.label)) return;
  if (found(Find(s, h.map))) {
    s.Log(h.inside_line);
  } else {
    EnterEvent(s, h.map, Arrival::kEither, h.entry_line);
  }
  RaiseShield(s);
  s.Log(h.shielded_line);
  for (;;) {
    if (h.treasure_loop_head) {
      Delay(s, 100);
      if (TreasureHuntOver(s)) break;
      ClearPopups(s);
      EventBossCheck(s);
      EventRevive(s);
    } else {
      ClearPopups(s);
      EventBossCheck(s);
      Delay(s, 300);
      if (ThiefHuntOver(s)) break;
      Delay(s, 300);
    }
    const FindResult marker = FindColor(s, {885, 0, 1085, 216}, "39f321-000000");
    if (found(marker)) CatchAt(s, h, marker);
    s.Log(h.waiting_line);
  }
  if (h.tests_own_mark) {
    s.SetMark(h.label, "已完成");
  } else {
    MarkRunOfDay(s, h.label);
  }
  s.Log(h.end_line);
  Delay(s, 300);
  ClickAt(s, h.leave.x, h.leave.y);
  Delay(s, 1000);
  if (found(Find(s, kLeaveQuestion))) {
    Delay(s, 300);
    ClickAt(s, 473, 404);
  }
  Delay(s, 3000);
  HandBack(s);
}

}  // namespace

void RunTreasureHunt(Script& s) {
  RunHunt(s, kTreasureHunt);
}

void RunThiefHunt(Script& s) {
  RunHunt(s, kThiefHunt);
}

}  // namespace qelvo
