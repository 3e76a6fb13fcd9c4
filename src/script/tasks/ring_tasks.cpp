#include "script/tasks/ring_tasks.h"

#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"
#include "script/tasks/ring_entry.h"

namespace qelvo {
namespace {

using tasks::EntryBox;
using tasks::kGreen;
using tasks::kTitleColor;

constexpr std::string_view kRingEntry = "日常|帮会任务";
constexpr std::string_view kKillWord = "击退";
constexpr std::string_view kRingRewardWord = "环奖励|已完成";
constexpr std::string_view kClaimWord = "领取奖励";

// The reward dialog's single-claim button, which shows once the ring's monsters are dead.
constexpr Region kSingleClaimArea{297, 327, 630, 495};
// The claim buttons of the reward dialogs of the daily, guild and border tasks.
constexpr Region kRewardButtonArea{297, 233, 630, 460};
constexpr std::string_view kRewardButtons =
    "领取奖励.bmp|领取奖励1.bmp|单倍领取.bmp|领取帮会奖励.bmp|领取帮会奖励1.bmp|领取边境奖励.bmp|"
    "领取边境奖励1.bmp";

constexpr int kRingPasses = 300;
constexpr int kResetKey = 65;

// What the entry offers next after a claim, in the order it is read.
struct RingStep {
  std::string_view words;
  std::string_view color;
  std::string_view log;
  Point offset;
  bool claims_reward;  // else the ring is followed
};

constexpr RingStep kRingSteps[] = {
    {kKillWord, kTitleColor, "开始任务", {45, 5}, false},
    {kRingRewardWord, kTitleColor, "发现环奖励", {75, 5}, true},
    {kClaimWord, kGreen, "开始领取任务奖励", {10, 5}, false},
};

}  // namespace

void RunRingTask(Script& s, int x, int y) {
  const Point entry{x, y};
  FindResult single;
  bool offered = false;
  for (int pass = 0; pass < kRingPasses && !offered; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 200);
    // The game may offer the reward of a step on the entry itself while the ring goes on.
    const FindResult claim = FindStrFast(s, EntryBox(entry), kClaimWord, kGreen);
    if (found(claim)) {
      s.Log("开始领取任务奖励");
      ClickAt(s, claim.x + 10, claim.y + 5);
      Delay(s, 800);
      ClearPopups(s);
    }
    ReviveNormally(s);
    single = FindStrFast(s, kSingleClaimArea, "单倍", "f3aa55-000000");
    s.Log("任务打怪中");
    offered = single.x >= 0 || single.y >= 0;
  }
  if (!offered) {
    // The character may have stopped walking: the key shakes the game's task walk loose.
    s.Log("重新寻找任务开始中。。。。。。。。");
    KeyPress(s, kResetKey);
    Delay(s, 1000);
    KeyPress(s, kResetKey);
    HandBack(s);
  }
  s.Log("任务领取奖励中");
  ClickAt(s, single.x + 10, single.y + 5);
  NextRingStep(s);
}

void NextRingStep(Script& s) {
  const RingStep* chosen = nullptr;
  FindResult entry;
  while (chosen == nullptr) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 2000);
    entry = FindStrFast(s, tasks::kTaskList, kRingEntry, kTitleColor);
    if (!found(entry)) break;  // the day's chain is finished
    s.Log("发现任务");
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 1000);
    for (const RingStep& step : kRingSteps) {
      const FindResult r = FindStrFast(s, EntryBox({entry.x, entry.y}), step.words, step.color);
      if (!found(r)) continue;
      s.Log(step.log);
      ClickAt(s, r.x + step.offset.x, r.y + step.offset.y);
      chosen = &step;
      break;
    }
  }
  if (chosen != nullptr) {
    if (chosen->claims_reward) ClaimTaskReward(s);
    RunRingTask(s, entry.x, entry.y);
  }
  HandBack(s);
}

void ClaimTaskReward(Script& s) {
  s.Log("开始领取环任务奖励");
  FindResult button;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 100);
    ReviveNormally(s);
    button = FindPic(s, kRewardButtonArea, kRewardButtons, tasks::kDelta);
  } while (missed(button));
  ClickAt(s, button.x + 10, button.y + 5);
  HandBack(s);
}

}  // namespace qelvo
