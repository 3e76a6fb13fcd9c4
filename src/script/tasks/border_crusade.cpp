// The crusade: a panel worked with crusade tokens. A crusade is accepted (or continued), fought
// until the game's auto-claim shows, and the entry is read again for the next one.
#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/popups.h"
#include "script/screen.h"
#include "script/tasks/border_task.h"
#include "script/tasks/ring_entry.h"

namespace qelvo {
namespace {

using tasks::kGreen;
using tasks::kTitleColor;

constexpr std::string_view kCrusadeEntry = "讨伐";
constexpr std::string_view kCrusadeState = "接取|未完成";

// The panel's task tab shows once the panel is open on its crusades.
bool TaskTabShows(Script& s, FindResult* at = nullptr) {
  const FindResult r = FindStrFast(s, {657, 480, 918, 557}, "任务", kGreen);
  if (at != nullptr) *at = r;
  return found(r);
}

// The panel's title picture; gone once the panel has closed.
bool PanelOpen(Script& s) {
  return found(FindPic(s, screen::kTitleStrip, "打开讨伐.bmp", tasks::kDelta));
}

// The current crusade's state words.
constexpr Region kCrusadeRow{665, 193, 891, 276};
FindResult KillWord(Script& s) {
  return FindStrFast(s, kCrusadeRow, "击退", kTitleColor);
}

// The auto button of the dialog that ends a crusade; the claim sits 26 pixels above it.
FindResult Finished(Script& s) {
  return FindStrFast(s, {417, 369, 674, 509}, "自动", "ffffff-030303");
}

constexpr Point kAcceptKill{754, 222};
constexpr Point kClaim{807, 222};
constexpr Point kToken{377, 558};
constexpr int kPanelPasses = 300;
constexpr int kFightPasses = 120;

void Quietly(Script& s) {
  ClearPopups(s);
  CheckTimedEvents(s);
}

// After a pass limit: close the panel when it is still open and start afresh from the list.
[[noreturn]] void GiveUp(Script& s, std::string_view log) {
  s.Log(log);
  Delay(s, 300);
  if (TaskTabShows(s)) ClickAt(s, screen::CloseButton(62).x, screen::CloseButton(62).y);
  HandBack(s);
}

// Fights the accepted crusade until its end dialog shows, claims it and goes on.
[[noreturn]] void FightCrusade(Script& s) {
  FindResult end;
  for (int pass = 0; pass < kFightPasses; ++pass) {
    s.Log("讨伐开始杀怪。。");
    Delay(s, 200);
    if (!PanelOpen(s)) NextCrusadeStep(s);
    ClickAt(s, kAcceptKill.x, kAcceptKill.y);
    Quietly(s);
    Delay(s, 500);
    end = Finished(s);
    if (end.x >= 0 || end.y >= 0) {
      s.Log("领取讨伐奖励。。");
      ClickAt(s, end.x + 5, end.y - 26);
      s.Log("完成一次讨伐。。。。");
      ClickAt(s, screen::CloseButton(62).x, screen::CloseButton(62).y);
      Delay(s, 500);
      NextCrusadeStep(s);
    }
  }
  GiveUp(s, "重新寻找任务中了00。。。。。。。。");
}

}  // namespace

void RunCrusade(Script& s) {
  s.Log("开始讨伐任务");
  bool open = false;
  for (int pass = 0; pass < kPanelPasses && !open; ++pass) {
    Quietly(s);
    Delay(s, 200);
    FindResult tab;
    TaskTabShows(s, &tab);
    s.Log("打开讨伐任务中。。。。。。。。");
    open = tab.x >= 0 || tab.y >= 0;
  }
  if (!open) {
    s.Log("重新寻找任务中了。。。。。。。。");
    HandBack(s);
  }

  Quietly(s);
  Delay(s, 300);
  if (found(KillWord(s))) {
    s.Log("讨伐开始杀怪。。");
    ClickAt(s, kAcceptKill.x, kAcceptKill.y);
    FightCrusade(s);
  }

  Quietly(s);
  if (found(FindStrFast(s, kCrusadeRow, "已完成", kTitleColor))) {
    s.Log("领取讨伐奖励");
    ClickAt(s, kClaim.x, kClaim.y);
    FindResult end;
    bool ended = false;
    for (int pass = 0; pass < kPanelPasses && !ended; ++pass) {
      Quietly(s);
      Delay(s, 200);
      end = Finished(s);
      ended = end.x >= 0 || end.y >= 0;
    }
    if (!ended) GiveUp(s, "重新寻找任务中了0。。。。。。。。");
    ClickAt(s, end.x + 5, end.y - 26);
    s.Log("完成一次讨伐....");
    ClickAt(s, screen::CloseButton(62).x, screen::CloseButton(62).y);
    NextCrusadeStep(s);
  }

  // Nothing accepted: a token brings a new crusade, until the panel closes when none is left.
  s.Log("使用讨伐令");
  FindResult kill;
  do {
    Quietly(s);
    ClickAt(s, kToken.x, kToken.y);
    Delay(s, 200);
    if (!PanelOpen(s)) NextCrusadeStep(s);
    Delay(s, 800);
    kill = KillWord(s);
  } while (missed(kill));
  FightCrusade(s);
}

void NextCrusadeStep(Script& s) {
  bool chosen = false;
  while (!chosen) {
    Quietly(s);
    Delay(s, 2000);
    const FindResult entry = FindStrFast(s, tasks::kTaskList, kCrusadeEntry, kTitleColor);
    if (!found(entry)) break;
    s.Log("发现讨伐任务");
    Quietly(s);
    Delay(s, 300);
    const FindResult r =
        FindStrFast(s, tasks::EntryLine({entry.x, entry.y}), kCrusadeState, kGreen);
    if (!found(r)) continue;
    s.Log("接取讨伐任务");
    ClickAt(s, r.x + 10, r.y + 5);
    chosen = true;
  }
  if (chosen) RunCrusade(s);
  HandBack(s);
}

}  // namespace qelvo
