#include "script/events/event_steps.h"

#include "core/clock.h"
#include "script/events/timed_events.h"
#include "script/guards/auto_farm.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"

namespace qelvo {

void EventBossCheck(Script& s) {
  if (s.On("选择框_限时优先检测BOSS")) CheckBossesDuringEvent(s);
}

void EventRevive(Script& s, std::string_view line) {
  EventReviveFoundDeath(s, line);
}

bool EventReviveFoundDeath(Script& s, std::string_view line) {
  // Always normal revive: a revived character is brought back into the event by its handler.
  return ReviveNormallyWhenOffered(s, line);
}

void ClickEventAutoFarm(Script& s) {
  s.Log("点击自动挂机");
  ClickAt(s, 896, 148);
  Delay(s, 800);
  const FindResult start = FindPic(s, {622, 579, 784, 661}, "开始挂机.bmp", "222222");
  if (found(start)) {
    s.Log("打开开始挂机");
    ClickAt(s, start.x + 10, start.y + 5);
    Delay(s, 500);
  } else {
    s.Log("打开开始挂机了啊！！！！！");
  }
  // Closes the panel either way.
  ClickAt(s, 811, 89);
}

int ClockNow(Script& s) {
  return ClockNumber(s.clock().Now());
}

FindResult Find(Script& s, const WordSearch& w) {
  return FindStrFast(s, w.region, w.words, w.color);
}

void PressEventEntry(Script& s) {
  if (!found(Find(s, kEventRules))) return;
  Delay(s, 300);
  ClickAt(s, 793, 579);
  Delay(s, 3000);
}

void EnterEvent(Script& s, const WordSearch& arrival, Arrival test, std::string_view line) {
  for (;;) {
    ClearPopups(s);
    EventBossCheck(s);
    Delay(s, 3000);
    PressEventEntry(s);
    const FindResult r = Find(s, arrival);
    s.Log(line);
    if (test == Arrival::kX ? seen(r) : EitherSeen(r)) return;
  }
}

void AutoFarmKeeper::Keep(Script& s) {
  if (found(FindPic(s, kAutoFarmArea, kAutoFarmIndicator, "444444"))) {
    s.Log(farming_line_);
  } else {
    KeyPress(s, 65);  // A: the game's auto-farm key
    s.Log(restart_line_);
  }
  // The key alone sometimes leaves the character standing; a full start every 60 looks.
  if (++looks_ > 59) {
    StartAutoFarm(s);
    looks_ = 0;
  }
}

bool EventDone(Script& s, std::string_view label) {
  return s.Mark(label) == "已完成";
}

void MarkRunOfDay(Script& s, std::string_view label) {
  s.SetMark(label, s.clock().Now().hour <= 16 ? "一次已完成" : "两次已完成");
}

}  // namespace qelvo
