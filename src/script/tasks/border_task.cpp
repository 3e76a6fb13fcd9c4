/*
 * Drives the border task as a set of steps that hand control to one another and never return.
 * NextBorderStep reads the task list, clicks the state word it finds and picks the step that fits;
 * RunBorderTask polls that same entry until its kills are done, then comes back to NextBorderStep.
 * The lottery, the reward claim and the pass limit all end in HandBack instead. Both readers share
 * the Word table, so a changed word, colour or box affects both.
 */
#include "script/tasks/border_task.h"

#include <string_view>

#include "script/bosses/wilderness.h"
#include "script/events/timed_events.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"
#include "script/tasks/ring_entry.h"
#include "script/tasks/ring_tasks.h"

namespace qelvo {
namespace {

using tasks::EntryBox;
using tasks::kGreen;
using tasks::kTitleColor;
using tasks::WideEntryBox;

constexpr std::string_view kBorderEntry = "边境任务";

// The state words of the border entry and the boxes they are read in.
struct Word {
  Region (*box)(Point entry);
  std::string_view words;
  std::string_view color;
};
// Colour matters as much as text here: kKill and kPerfect are matched in the title's colour,
// kLottery and kClaim in green. The lottery box reaches 226 pixels right of the entry instead of
// 167.
constexpr Word kKill{EntryBox, "击退", kTitleColor};
constexpr Word kLottery{WideEntryBox, "可抽奖|抽奖", kGreen};
constexpr Word kPerfect{EntryBox, "边境任务已完美", kTitleColor};
constexpr Word kClaim{EntryBox, "领取奖励", kGreen};

FindResult Look(Script& s, Point entry, const Word& w) {
  return FindStrFast(s, w.box(entry), w.words, w.color);
}

// The auto button of the dialog that shows when a stretch of border kills is done.
constexpr Region kKillsDoneArea{403, 388, 656, 518};
constexpr std::string_view kAutoWord = "自动";
constexpr std::string_view kWhite = "ffffff-030303";

constexpr Point kBorderReward{520, 429};
constexpr Point kLotteryClose{726, 339};
// Each pass waits at least 200 ms, so 300 passes last a minute or more before the task is handed
// back.
constexpr int kBorderPasses = 300;
constexpr int kResetKey = 65;

}  // namespace

void RunBorderTask(Script& s, int x, int y) {
  // The point stays fixed for the whole loop, so the state words are looked for around the place
  // where the entry stood when it was clicked.
  const Point entry{x, y};
  enum class Outcome { kTimedOut, kLottery, kPerfect, kDone };
  Outcome outcome = Outcome::kTimedOut;
  s.Log("开始边境任务");
  for (int pass = 0; pass < kBorderPasses && outcome == Outcome::kTimedOut; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 200);
    // A claim does not end the loop: after the click the same pass still checks for the lottery,
    // completion and the end of the kills.
    const FindResult claim = Look(s, entry, kClaim);
    if (found(claim)) {
      s.Log("准备领取任务奖励");
      ClickAt(s, claim.x + 10, claim.y + 5);
      Delay(s, 800);
      ClearPopups(s);
    }
    const FindResult lottery = Look(s, entry, kLottery);
    if (found(lottery)) {
      s.Log("可以抽奖");
      ClickAt(s, lottery.x + 10, lottery.y + 5);
      Delay(s, 800);
      outcome = Outcome::kLottery;
      break;
    }
    if (found(Look(s, entry, kPerfect))) {
      s.Log("边境任务已经完美完成");
      outcome = Outcome::kPerfect;
      break;
    }
    if (ReviveNormally(s)) {
      // Back from the revival point: the kill word walks the character to the monsters again.
      const FindResult kill = Look(s, entry, kKill);
      if (found(kill)) {
        s.Log("开始边境任务");
        ClickAt(s, kill.x + 45, kill.y + 5);
        Delay(s, 3000);
      } else {
        // With no kill word the entry has moved on, so it is read afresh from the list; this call
        // does not return.
        NextBorderStep(s);
      }
    }
    const FindResult done = FindStrFast(s, kKillsDoneArea, kAutoWord, kWhite);
    s.Log("边境任务杀怪中");
    if (done.x >= 0 || done.y >= 0) outcome = Outcome::kDone;
  }
  // BorderLottery and HandBack never return, so the cases without a break cannot run into the next
  // one. A perfect finish leaves the wilderness first, then joins the normal end and clicks the
  // reward.
  switch (outcome) {
    case Outcome::kLottery:
      BorderLottery(s);
    case Outcome::kTimedOut:
      Delay(s, 300);
      if (MapNameShows(s, "蛮荒之地")) {
        s.Log("发现蛮荒之地");
        ExitWilderness(s);
      }
      // The key shakes the game's task walk loose for the next pass.
      KeyPress(s, kResetKey);
      Delay(s, 1000);
      KeyPress(s, kResetKey);
      HandBack(s);
    case Outcome::kPerfect:
      LeaveWilderness(s);
      break;
    case Outcome::kDone:
      break;
  }
  s.Log("准备领取边境任务奖励");
  ClickAt(s, kBorderReward.x, kBorderReward.y);
  NextBorderStep(s);
}

void NextBorderStep(Script& s) {
  enum class Next { kNothing, kRun, kLottery, kLeave, kClaim };
  Next next = Next::kNothing;
  FindResult entry;
  // An entry without a known state word leaves next at kNothing, so the list is read again after
  // at least three seconds of waits. There is no pass limit; the loop ends once a step is chosen
  // or the entry is gone.
  while (next == Next::kNothing) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 2000);
    entry = FindStrFast(s, tasks::kTaskList, kBorderEntry, kTitleColor);
    if (!found(entry)) break;
    const Point e{entry.x, entry.y};
    s.Log("发现边境任务");
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 1000);
    // The first match wins, so an entry showing both the kill word and a claim is followed as a
    // kill; RunBorderTask then picks up the claim on its first pass.
    if (const FindResult r = Look(s, e, kKill); found(r)) {
      s.Log("开始边境任务");
      ClickAt(s, r.x + 45, r.y + 5);
      next = Next::kRun;
    } else if (const FindResult r = Look(s, e, kLottery); found(r)) {
      s.Log("可以抽奖");
      ClickAt(s, r.x + 10, r.y + 5);
      Delay(s, 800);
      next = Next::kLottery;
    } else if (found(Look(s, e, kPerfect))) {
      s.Log("边境任务已经完美完成");
      next = Next::kLeave;
    } else if (const FindResult r = Look(s, e, kClaim); found(r)) {
      s.Log("准备领取边境任务奖励");
      ClickAt(s, r.x + 10, r.y + 5);
      next = Next::kClaim;
    }
  }
  switch (next) {
    case Next::kRun:
      RunBorderTask(s, entry.x, entry.y);
    case Next::kLottery:
      BorderLottery(s);
    case Next::kLeave:
      LeaveWilderness(s);
      break;
    case Next::kClaim:
      ClaimTaskReward(s);
    case Next::kNothing:
      break;
  }
  HandBack(s);
}

void BorderLottery(Script& s) {
  FindResult claimed;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 100);
    // A death during the lottery is answered here too, and the wait simply goes on whatever the
    // result.
    ReviveNormally(s);
    claimed = FindStrFast(s, {427, 495, 668, 600}, "自动领取奖励", "00cc00-000000");
  } while (missed(claimed));
  ClickAt(s, kLotteryClose.x, kLotteryClose.y);
  HandBack(s);
}

}  // namespace qelvo
