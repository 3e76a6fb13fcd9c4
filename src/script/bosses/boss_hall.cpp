#include "script/bosses/boss_hall.h"

#include <string_view>

#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/screen.h"

namespace qelvo {
namespace {

using guards::kDelta;

// The hall's list, the colour of its names and the marks beside a row.
constexpr Region kHallList{182, 93, 348, 622};
constexpr std::string_view kListNameColor = "f3aa55-000000";
constexpr std::string_view kKillableColor = "00ff00-030303";
constexpr std::string_view kWaitingMarks =
    "等待0.bmp|等待1.bmp|等待2.bmp|等待3.bmp|等待4.bmp|等待5.bmp";

FindResult FindWaitingMark(Script& s) {
  return FindPic(s, {381, 130, 423, 597}, kWaitingMarks, kDelta);
}
FindResult FindKillable(Script& s) {
  return FindStrFast(s, {310, 102, 471, 615}, "可击杀", kKillableColor);
}

// The top-bar icon that opens the hall, and the hall's close button.
constexpr Point kHallIcon{722, 21};

// The list's scrollbar, dragged from its top to its bottom to page down.
constexpr Point kScrollTop{476, 138};
constexpr Point kScrollBottom{476, 575};

void OpenHall(Script& s) {
  if (found(FindHallHeader(s))) {
    s.Log("已经打开首领大厅。。。。。");
    return;
  }
  FindResult header;
  do {
    ClearPopups(s);
    ClickAt(s, kHallIcon);
    Delay(s, 600);
    header = FindHallHeader(s);
  } while (missed(header));
}

}  // namespace

FindResult FindHallHeader(Script& s) {
  return FindPic(s, screen::kTitleStrip, "打开首领大厅.bmp|打开首领大厅1.bmp", kDelta);
}

void OpenBossHall(Script& s, Point tab, Point row) {
  CloseStrongerList(s);
  OpenHall(s);
  s.Log("查看首领大厅");
  ClickAt(s, tab);
  Delay(s, 300);
  ClickAt(s, row);
}

void OpenBossHallAndFindBoss(Script& s, Point tab, Point) {
  OpenHall(s);
  s.Log("查看首领大厅");
  ClickAt(s, tab);
  FindRespawnedBoss(s);
}

void FindRespawnedBoss(Script& s) {
  FindResult at;  // the point of the last search
  for (int pass = 1;; ++pass) {
    SweepBossHallPopups(s);
    if (pass == 6) {
      // Five passes and no boss on its way back: give up.
      ClickAt(s, screen::CloseButton(64));
      HandBack(s);
    }
    Delay(s, 1000);
    if (found(at = FindWaitingMark(s))) {
      s.Log("准备前往击杀BOSS");
      ClickUnlessLevelTooLow(s, {at.x, at.y});
      break;
    }
    if (found(at = FindKillable(s))) {
      s.Log("可击杀。。。。。准备前往击杀BOSS");
      ClickUnlessLevelTooLow(s, {at.x, at.y});
      break;
    }
    s.Log("未发现BOSS刷新，往下翻页中");
    // Page down: drag the scrollbar to the bottom with the button held.
    MoveTo(s, kScrollTop.x, kScrollTop.y);
    Delay(s, 200);
    LeftDown(s);
    Delay(s, 1000);
    MoveTo(s, kScrollBottom.x, kScrollBottom.y);
    Delay(s, 2000);
    if (found(at = FindWaitingMark(s))) {
      s.Log("准备前往击杀BOSS");
      LeftUp(s);
      ClickUnlessLevelTooLow(s, {at.x, at.y});
      break;
    }
    if (found(at = FindKillable(s))) {
      s.Log("可击杀。。。。。准备前往击杀BOSS。。");
      LeftUp(s);
      ClickUnlessLevelTooLow(s, {at.x, at.y});
      break;
    }
    // One more look at the marks. The button stays held: the next click releases it.
    at = FindWaitingMark(s);
    if (!missed(at)) break;
  }
  // The found point gets its level check and click (again, when the loop already clicked it);
  // after the last look at the marks this is the only one.
  ClickUnlessLevelTooLow(s, {at.x, at.y});
}

void ClickUnlessLevelTooLow(Script& s, Point at) {
  const Region beside{at.x, at.y, at.x + 69, at.y + 44};
  if (found(FindPic(s, beside, "等级不足.bmp|等级不足1.bmp|等级不足2.bmp|等级不足3.bmp", kDelta))) {
    s.Log("等级不足");
    ClickAt(s, screen::CloseButton(64));
    HandBack(s);
  }
  ClickAt(s, at);
}

bool ClickHallListMark(Script& s, std::string_view list_text, std::string_view killable_log,
                       std::string_view waiting_log) {
  const FindResult name = FindStrFast(s, kHallList, list_text, kListNameColor);
  if (!found(name)) return false;
  const int x = name.x, y = name.y;
  FindResult mark = FindStrFast(s, {x, y - 25, x + 190, y + 42}, "可击杀", kKillableColor);
  std::string_view log = killable_log;
  if (!found(mark)) {
    mark = FindPic(s, {x + 119, y - 15, x + 160, y + 25}, kWaitingMarks, kDelta);
    if (!found(mark)) return false;
    log = waiting_log;
  }
  if (!log.empty()) s.Log(log);
  ClickAt(s, mark.x, mark.y);
  return true;
}

}  // namespace qelvo
