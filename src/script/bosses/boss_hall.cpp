#include "script/bosses/boss_hall.h"

#include <string_view>

#include "script/guards/checks.h"
#include "script/guards/popups.h"

namespace qelvo {
namespace {

using guards::kDelta;

// A search that failed outright: both coordinates negative. The hall's waits end on anything
// else, a coordinate of 0 included.
bool Failed(FindResult r) {
  return r.x < 0 && r.y < 0;
}

FindResult FindHallHeader(Script& s) {
  return FindPic(s, {390, 0, 717, 96}, "打开首领大厅.bmp|打开首领大厅1.bmp", kDelta);
}
FindResult FindWaitingMark(Script& s) {
  return FindPic(s, {381, 130, 423, 597},
                 "等待0.bmp|等待1.bmp|等待2.bmp|等待3.bmp|等待4.bmp|等待5.bmp", kDelta);
}
FindResult FindKillable(Script& s) {
  return FindStrFast(s, {310, 102, 471, 615}, "可击杀", "00ff00-030303");
}

void Click(Script& s, Point p) {
  ClickAt(s, p.x, p.y);
}

// The top-bar icon that opens the hall, and the hall's close button.
constexpr Point kHallIcon{722, 21};
constexpr Point kHallClose{930, 64};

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
    Click(s, kHallIcon);
    Delay(s, 600);
    header = FindHallHeader(s);
  } while (Failed(header));
}

}  // namespace

void OpenBossHall(Script& s, Point tab, Point row) {
  CloseStrongerList(s);
  OpenHall(s);
  s.Log("查看首领大厅");
  Click(s, tab);
  Delay(s, 300);
  Click(s, row);
}

void OpenBossHallAndFindBoss(Script& s, Point tab, Point) {
  OpenHall(s);
  s.Log("查看首领大厅");
  Click(s, tab);
  FindRespawnedBoss(s);
}

void FindRespawnedBoss(Script& s) {
  FindResult at;  // the point of the last search
  for (int pass = 1;; ++pass) {
    SweepBossHallPopups(s);
    if (pass == 6) {
      // Five passes and no boss on its way back: give up.
      Click(s, kHallClose);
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
    if (!Failed(at)) break;
  }
  // The found point gets its level check and click (again, when the loop already clicked it);
  // after the last look at the marks this is the only one.
  ClickUnlessLevelTooLow(s, {at.x, at.y});
}

void ClickUnlessLevelTooLow(Script& s, Point at) {
  const Region beside{at.x, at.y, at.x + 69, at.y + 44};
  if (found(FindPic(s, beside, "等级不足.bmp|等级不足1.bmp|等级不足2.bmp|等级不足3.bmp", kDelta))) {
    s.Log("等级不足");
    Click(s, kHallClose);
    HandBack(s);
  }
  Click(s, at);
}

}  // namespace qelvo
