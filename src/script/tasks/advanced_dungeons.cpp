#include "script/tasks/advanced_dungeons.h"

#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/popups.h"
#include "script/screen.h"
#include "script/tasks/dungeon_step.h"
#include "script/tasks/ring_entry.h"

namespace qelvo {
namespace {

using tasks::kDelta;
using tasks::kGreen;

constexpr std::string_view kAdvancedEntry = "进阶";
constexpr std::string_view kPendingWord = "待通关进阶副本";
constexpr std::string_view kBrown = "cd9d51-000000";

// The three slots of a page: where each is read, where it starts, and the line after it.
struct Slot {
  Region where;
  Point start;
  std::string_view log;
};

constexpr Slot kSlots[] = {
    {{182, 458, 400, 604}, {283, 560}, "第一个进阶副本"},
    {{418, 458, 668, 604}, {540, 560}, "第二个进阶副本"},
    {{698, 458, 905, 604}, {795, 560}, "第三个进阶副本"},
};

constexpr Region kInsideWordArea{831, 198, 1088, 531};
constexpr Point kExit{1045, 27};
constexpr int kHallPasses = 80;

FindResult InsideWord(Script& s) {
  return FindStrFast(s, kInsideWordArea, "怪物", kBrown);
}

// Inside a dungeon the bosses are looked at only when the player asked for it.
void Quietly(Script& s) {
  ClearPopups(s);
  if (s.On("选择框_副本优先检测BOSS")) CheckTimedEvents(s);
}

enum class SlotOutcome { kSkipped, kNextPage };

// The steps of one slot. Returns only when the slot is skipped, or cannot be cleared and the next
// page is wanted; a cleared slot ends with the hand-back.
SlotOutcome TrySlot(Script& s, Region slot, Point start) {
  Delay(s, 500);
  if (found(FindStrFast(s, slot, "花费", "ff9900-000000"))) {
    s.Log("需要元宝进行任务");
    return SlotOutcome::kSkipped;
  }
  // The level requirement is written green when the character meets it.
  const FindResult level = FindStrFast(s, slot, "等级", kBrown);
  if (!found(level)) return SlotOutcome::kSkipped;
  Delay(s, 300);
  const Region beside{level.x, level.y - 4, level.x + 50, level.y + 14};
  if (!found(FindColor(s, beside, kGreen))) return SlotOutcome::kSkipped;
  Delay(s, 300);
  if (!found(FindPic(s, slot, "可以通关.bmp", kDelta))) return SlotOutcome::kNextPage;
  s.Log("副本准备开始");
  ClickAt(s, start.x, start.y);
  // A dungeon cleared before is swept at once; a new one is entered and fought.
  for (;;) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 300);
    const FindResult sweep = FindPic(s, {431, 342, 652, 450}, "扫荡确定.bmp|扫荡确定1.bmp", kDelta);
    if (found(sweep)) {
      ClickAt(s, sweep.x + 10, sweep.y + 5);
      s.Log("关闭进阶副本");
      ClickAt(s, screen::CloseButton(62).x, screen::CloseButton(62).y);
      HandBack(s);
    }
    if (found(InsideWord(s))) {
      s.Log("挑战进阶副本");
      FightAdvancedDungeon(s);
    }
  }
}

// The three slots of the page in order, each followed by its line. True when a slot asked for the
// next page, which then comes instead of the remaining slots.
bool TrySlots(Script& s) {
  for (const Slot& slot : kSlots) {
    if (TrySlot(s, slot.where, slot.start) == SlotOutcome::kNextPage) return true;
    s.Log(slot.log);
  }
  return false;
}

}  // namespace

void RunAdvancedDungeons(Script& s, int x, int y) {
  bool open = false;
  for (int pass = 0; pass < kHallPasses && !open; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    const FindResult word = FindStrFast(s, tasks::EntryLine({x, y}), kPendingWord, kGreen);
    // The very line the team dungeons write here.
    s.Log("接取待通关组队副本任务");
    if (found(word)) ClickAt(s, word.x + 10, word.y + 5);
    Delay(s, 500);
    const FindResult hall = FindPic(s, screen::kTitleStrip, "打开活动大厅.bmp", kDelta);
    open = hall.x >= 0 || hall.y >= 0;
  }
  if (!open) {
    s.Log("未开始进阶副本中。。。。重新寻找任务中了。。。。。。。。.......");
    HandBack(s);
  }
  TrySlots(s);  // the next page comes either way
  NextAdvancedPage(s);
}

void TryAdvancedSlot(Script& s, int x1, int y1, int x2, int y2, int click_x, int click_y) {
  if (TrySlot(s, {x1, y1, x2, y2}, {click_x, click_y}) == SlotOutcome::kNextPage)
    NextAdvancedPage(s);
}

void FightAdvancedDungeon(Script& s) {
  FindResult inside;
  do {
    Quietly(s);
    Delay(s, 500);
    inside = InsideWord(s);
  } while (missed(inside));
  s.Log("进阶副本中");
  FindResult close;
  do {
    Quietly(s);
    Delay(s, 500);
    close = FindStrFast(s, {442, 175, 1082, 627}, "关闭", "f3aa55-000000");
    s.Log("进阶副本杀怪中");
  } while (missed(close));
  s.Log("进阶副本击杀完毕了！！");
  ClickAt(s, close.x + 10, close.y + 5);
  Delay(s, 1000);
  Quietly(s);
  Delay(s, 1000);
  Quietly(s);
  s.Log("退出副本");
  ClickAt(s, kExit.x, kExit.y);
  NextAdvancedStep(s);
}

void NextAdvancedStep(Script& s) {
  static constexpr tasks::DungeonTask kTask{kAdvancedEntry, "发现进阶任务", kPendingWord,
                                            "接取待通关进阶副本任务", RunAdvancedDungeons};
  tasks::NextDungeonStep(s, kTask);
}

void NextAdvancedPage(Script& s) {
  // A slot of the new page that cannot be cleared turns the page once more. That is a loop here
  // rather than a call of this routine from within itself, so a page whose arrow never goes away
  // cannot use up the stack.
  for (;;) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    if (found(FindPic(s, {880, 266, 962, 389}, "箭头标志.bmp", kDelta))) {
      // Three clicks on the arrow bring the next three slots.
      for (int i = 0; i < 3; ++i) {
        s.Log("点击箭头翻页");
        ClickAt(s, 925, 324);
        Delay(s, 500);
      }
      if (TrySlots(s)) continue;
    }
    s.Log("关闭进阶副本");
    ClickAt(s, screen::CloseButton(62).x, screen::CloseButton(62).y);
    HandBack(s);
  }
}

}  // namespace qelvo
