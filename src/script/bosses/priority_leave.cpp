/*
 * Gets the character out of whatever holds it, in three steps: a timed event, a dungeon or arena,
 * then a border map and open panels. The steps share one pattern: recognise a name, text or
 * picture, press the exit that belongs to it, wait for the game to react, and answer the confirm
 * dialog. Timed events come from a table whose rows name a pass function, repeated until the
 * dialog is seen or the attempts run out. Dungeons and panels are tables of checks run in order.
 * Nothing is remembered between calls; the screen alone decides what is pressed.
 */
#include "script/bosses/priority_leave.h"

#include <iterator>
#include <span>

#include "script/bosses/priority_maps.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"
#include "script/guards/shield.h"
#include "script/screen.h"

namespace qelvo {
namespace {

using guards::At;
using guards::Check;
using guards::Close;
using guards::CloseAfter;
using guards::Code;
using guards::kDelta;
using guards::Off;
using enum guards::Search;
using enum guards::Test;

constexpr std::string_view kWhite = "ffffff-030303";

// ---- Leaving a timed event ----

// The confirm dialog that most exits of the events raise.
FindResult ConfirmSearch(Script& s) {
  return FindStrFast(s, {388, 236, 676, 377}, "确定|是否", kWhite);
}

// The event's own exit button at the right edge.
void ExitButtonStep(Script& s) {
  // A missing button costs no wait and no click. The caller still looks for the dialog afterwards,
  // so one that is already open ends the loop.
  const FindResult exit = FindPic(s, {832, 386, 1095, 588}, "限时退出.bmp", kDelta);
  if (!found(exit)) return;
  Delay(s, 300);
  ClickAt(s, exit.x, exit.y);
  Delay(s, 1000);
}

// One pass of each block's loop; its result is the pass's last search, the loop's end test.
FindResult CultRealmPass(Script& s) {
  // Both clicks are made blind at fixed points; the last wait gives the dialog time to appear
  // before it is searched for.
  Delay(s, 200);
  ClickAt(s, 881, 319);
  Delay(s, 200);
  ClickAt(s, 970, 570);
  Delay(s, 1000);
  return ConfirmSearch(s);
}
FindResult ExitButtonPass(Script& s) {
  Delay(s, 1000);
  ExitButtonStep(s);
  return ConfirmSearch(s);
}
FindResult DragonLairPass(Script& s) {
  ClickAt(s, 1033, 505);
  s.Log("葬龙魔穴结束");
  Delay(s, 600);
  ClickAt(s, 960, 551);
  Delay(s, 600);
  // This exit has its own search because the dialog is looked for in a smaller area and "退出"
  // counts as a hit too.
  const FindResult r = FindStrFast(s, {430, 268, 646, 359}, "退出|是否|确定", kWhite);
  s.Log("准备退出葬龙魔穴");
  return r;
}
FindResult ThiefHuntPass(Script& s) {
  Delay(s, 300);
  ClickAt(s, 959, 474);
  Delay(s, 1000);
  return ConfirmSearch(s);
}
FindResult TreasureHuntPass(Script& s) {
  Delay(s, 300);
  ClickAt(s, 959, 500);
  Delay(s, 1000);
  return ConfirmSearch(s);
}
FindResult KingsBannerPass(Script& s) {
  ClickAt(s, 868, 354);
  Delay(s, 1000);
  // The click above comes first, and the button is then looked for under any of three pictures. A
  // match at (900, 500) is pressed at (910, 505).
  const FindResult leave = FindPic(s, {842, 408, 1087, 649}, "退出.bmp|离开.bmp|离开1.bmp", kDelta);
  if (found(leave)) {
    ClickAt(s, leave.x + 10, leave.y + 5);
    Delay(s, 1000);
    s.Log("准备退出王旗争夺");
  }
  return ConfirmSearch(s);
}
FindResult FlagRitePass(Script& s) {
  ClickAt(s, 1032, 220);
  Delay(s, 1000);
  // The exit is found by its green colour, not by a picture, so the click goes to the very point
  // returned, with no offset.
  const FindResult exit = FindColor(s, {827, 209, 1084, 331}, "00ff00-030303");
  if (found(exit)) {
    s.Log("点击退出限时活动祭旗");
    ClickAt(s, exit.x, exit.y);
  }
  Delay(s, 1000);
  return FindStrFast(s, {350, 199, 733, 480}, "是否|确定", kWhite);
}
FindResult LoulanPalacePass(Script& s) {
  // The table row has an empty log for this event, so the line is written here, once per pass.
  s.Log("退出限时活动楼兰地宫。。。击杀BOSS首领");
  ClickAt(s, 959, 460);
  Delay(s, 1000);
  return FindStrFast(s, {388, 236, 676, 377}, "是否|确定", kWhite);
}

struct EventBlock {
  guards::Search search;  // kStr for a map name, kPic for a template (no extension)
  Region region;
  std::string_view pattern;
  std::string_view log;  // when recognised; empty: the pass logs instead
  FindResult (*pass)(Script&);
  // True when the passes draw on the attempts shared by the whole call; false lets the loop run
  // until the dialog is seen.
  bool counted;
  std::string_view after_log;  // empty: none
  // Pressed once the loop is over, whether the dialog was seen or the attempts ran out.
  Point after_click;
};

// clang-format off
constexpr EventBlock kEventBlocks[] = {
    {kStr, {859, 0, 1051, 53}, "三峡谷|经验区|魔教秘境", "退出限时活动魔教秘境中。。。击杀BOSS首领", CultRealmPass, true, {}, {473, 404}},
    {kStr, {859, 0, 1051, 53}, "天", "退出限时活动密令争夺战中。。。击杀BOSS首领", ExitButtonPass, true, {}, {473, 404}},
    {kStr, {852, 0, 1079, 61}, "安全复活区|井栏|龙|云", "退出限时活动葬龙魔穴。。。击杀BOSS首领", DragonLairPass, false, "退出葬龙魔穴", {469, 403}},
    {kStr, {852, 0, 1079, 61}, "楼兰藏宝阁", "退出限时活动藏宝阁缉盗。。。击杀BOSS首领", ThiefHuntPass, false, {}, {473, 404}},
    {kStr, {852, 0, 1079, 61}, "魔教宝藏", "退出限时活动西域探宝。。。击杀BOSS首领", TreasureHuntPass, false, {}, {473, 404}},
    {kPic, {829, 189, 1088, 356}, "宝刀", "退出限时活动宝刀争霸战。。。击杀BOSS首领", ExitButtonPass, true, "准备退出宝刀争霸战", {466, 403}},
    {kStr, {852, 0, 1079, 61}, "天鹰", "退出限时活动密令争夺战。。。击杀BOSS首领", ExitButtonPass, true, "准备退出密令争夺战", {466, 403}},
    {kPic, {829, 189, 1088, 356}, "王旗", "退出限时活动王旗争夺。。。击杀BOSS首领", KingsBannerPass, true, {}, {466, 403}},
    {kStr, {852, 0, 1079, 61}, "新月洼|祭旗", "退出限时活动祭旗。。。击杀BOSS首领", FlagRitePass, true, "准备退出限时活动祭旗", {466, 403}},
    {kStr, {898, 0, 1086, 46}, "地宫", {}, LoulanPalacePass, true, {}, {473, 404}},
};
// clang-format on

// The counted blocks of one call share their attempts: five passes in all.
constexpr int kCountedLimit = 6;

void LeaveEvent(Script& s, const EventBlock& b, int& attempts) {
  const FindResult r = b.search == kPic ? FindPic(s, b.region, b.pattern, kDelta)
                                        : FindStrFast(s, b.region, b.pattern, kWhite);
  // A row that is not recognised leaves the shared count untouched.
  if (!found(r)) return;
  if (!b.log.empty()) s.Log(b.log);
  for (;;) {
    // The count rises before the test. If one event needs two passes, the next counted one gets
    // three (counts 3, 4 and 5) and stops at 6. Once the limit is reached, later counted rows make
    // no pass but still do the closing click and wait.
    if (b.counted && ++attempts >= kCountedLimit) break;
    if (!missed(b.pass(s))) break;
  }
  if (!b.after_log.empty()) s.Log(b.after_log);
  ClickAt(s, b.after_click.x, b.after_click.y);
  Delay(s, 3000);
}

// ---- Leaving a dungeon ----

void LeaveArena(Script& s, Point at) {
  ClickAt(s, at.x + 10, at.y + 5);
  s.Log("退出比武杀BOSS.............");
  Delay(s, 4000);
  const FindResult automatic = FindStrFast(s, {533, 442, 795, 577}, "自动", kWhite);
  s.Log("比武中。。。。。。。。");
  // The second press depends on this text showing after the four-second wait.
  if (found(automatic)) {
    s.Log("退出比武中。。。。杀BOSS。。。。。");
    ClickAt(s, 662, 500);
  }
}

void LeaveHundredWeapons(Script& s, Point) {
  s.Log("百兵副本中");
  ClickAt(s, 973, 569);
  Delay(s, 3000);
  // The two dialogs are tested separately, so the second is answered even when the first never
  // showed. Row 12 of the exit table repeats the second test with the same click point, which
  // catches a dialog that comes up late.
  if (found(FindStrFast(s, {368, 217, 721, 443}, "确定", kWhite))) {
    ClickAt(s, 471, 406);
    s.Log("退出百兵杀BOSS");
    Delay(s, 3000);
  }
  if (found(FindStrFast(s, {536, 346, 827, 476}, "自动", kWhite))) {
    ClickAt(s, 682, 406);
    s.Log("退出百兵杀BOSS。。。。");
  }
}

// clang-format off
constexpr Check kDungeonExits[] = {
    /* 1*/ {kPic, {945, 0, 1076, 44}, "左退出.bmp", kDelta, kFound, CloseAfter(Off(10, 5), "退出副本杀BOSS.", {}, 800)},
    /* 2*/ {kPic, {866, 433, 1077, 518}, "退出活动.bmp|退出活动1.bmp", kDelta, kFound, Close("准备退出副本杀BOSS..", Off(10, 5), 800)},
    /* 3*/ {kPic, {941, 461, 1077, 630}, "退出副本.bmp|多人退出副本1.bmp", kDelta, kFound, Close("准备退出副本杀BOSS....", Off(10, 5), 800)},
    // The colour starts with a blank, and is passed so.
    /* 4*/ {kStr, {407, 248, 698, 386}, "确定", " ffffff-000000", kFound, Close("准备退出副本杀BOSS......", At(467, 402), 3000)},
    /* 5*/ {kPic, {942, 352, 1088, 514}, "退出比武.bmp", kDelta, kFound, Code(LeaveArena)},
    /* 6*/ {kStr, {824, 234, 1080, 400}, "下关", kWhite, kFound, Code(LeaveHundredWeapons)},
    /* 7*/ {kPic, {828, 193, 1092, 577}, "冥城水牢.bmp", kDelta, kFound, CloseAfter(At(959, 539), "退出冥城水牢杀BOSS。。。。", {}, 0)},
    /* 8*/ {kPic, {831, 198, 1088, 531}, "组队飞羽帮.bmp", kDelta, kFound, Close("退出拦截飞羽帮副本，，杀BOSS", {}, 300, At(954, 480), 3000)},
    /* 9*/ {kStr, {831, 198, 1088, 531}, "怪物|破阵|三煞|三使|五散人|双魁|暗部", "00ff00-000000|ffffff-000000|cd9d51-000000", kFound, Close("组队副本中", At(1010, 560), 300, At(968, 482), 3000)},
    /*10*/ {kStr, {348, 107, 972, 549}, "退出", "f3aa55-000000", kFound, Close("准备退出副本杀BOSS1", Off(10, 5), 3000)},
    /*11*/ {kStr, {345, 204, 737, 457}, "确定", " ffffff-000000", kFound, Close("准备退出副本杀BOSS2", At(467, 402), 3000)},
    /*12*/ {kStr, {536, 346, 827, 476}, "自动", kWhite, kFound, CloseAfter(At(682, 406), "退出百兵杀BOSS。。。。。,,..", {}, 3000)},
};
// clang-format on

// ---- Leaving the border map and closing panels ----

void PressFoundPoint(Script& s, Point at) {
  // Presses the match itself, without the (10, 5) shift used by the other picture rows.
  ClickAt(s, at.x, at.y);
  Delay(s, 3000);
}
void AnswerConfirm(Script& s, Point) {
  // The match only proves that the dialog is there; the answer is a fixed point.
  ClickAt(s, 473, 404);
  Delay(s, 3000);
}

// clang-format off
constexpr Check kPanels[] = {
    /* 1*/ {kPic, {429, 335, 654, 454}, "点击确定.bmp", kDelta, kFound, Close("关闭确定", Off(10, 5), 800)},
    /* 2*/ {kPic, {429, 335, 654, 454}, "点击确定.bmp", kDelta, kFound, Close("关闭确定", Off(10, 5), 800)},
    /* 3*/ {kPic, screen::kTitleStrip, "角色.bmp|神翼.bmp|宠物.bmp|弩炮.bmp|灵.bmp|骑.bmp|锻造.bmp|锻造1.bmp", kDelta, kFound, Close("关闭角色相关中。。。。。", At(screen::CloseButton(63)), 800)},
    /* 4*/ {kStr, {657, 480, 918, 557}, "任务", "00ff00-030303", kFound, Close("关闭讨伐任务中。。。。。", At(screen::CloseButton(63)), 800)},
    /* 5*/ {kPic, screen::kTitleStrip, "打开活动大厅.bmp|打开福利大厅.bmp|打开比武场.bmp|打开讨伐.bmp", kDelta, kFound, Close("关闭活动大厅", At(screen::CloseButton(63)), 800)},
    /* 6*/ {kStr, {704, 81, 877, 169}, "密室", "cd9d51-000000", kFound, Close("关闭密室宝藏", At(screen::CloseButton(63)), 800)},
    /* 7*/ {kPic, screen::kTitleStrip, "寄售行.bmp", kDelta, kFound, Close("关闭寄售行", At(screen::CloseButton(63)), 800)},
    /* 8*/ {kPic, {350, 199, 733, 480}, "确定.bmp", kDelta, kFound, Code(PressFoundPoint)},
    /* 9*/ {kStr, {388, 236, 676, 377}, "确定|是否", kWhite, kFound, Code(AnswerConfirm)},
};
// clang-format on

static_assert([] {
  // Both tables are checked at compile time, so a malformed row stops the build.
  for (const Check& c : kDungeonExits)
    if (!guards::WellFormed(c)) return false;
  for (const Check& c : kPanels)
    if (!guards::WellFormed(c)) return false;
  return true;
}());

bool BorderMapShows(Script& s, std::string_view name) {
  return found(FindStrFast(s, {877, 0, 1078, 49}, name, kWhite));
}

}  // namespace

void LeaveTimedEvent(Script& s) {
  ReviveNormallyWhenOffered(s);
  // Starts at zero on each call and is passed by reference, which is how the rows share it.
  int attempts = 0;
  for (const EventBlock& b : kEventBlocks) LeaveEvent(s, b, attempts);

  // Whatever exit is still on screen.
  if (found(FindPic(s, {770, 450, 1064, 588}, "首领退出活动.bmp|首领退出活动1.bmp", kDelta))) {
    ClickAt(s, 895, 550);
    Delay(s, 3000);
  }
  if (found(FindPic(s, {770, 450, 1064, 588}, "离开.bmp", kDelta))) {
    ClickAt(s, screen::kSmallMapLeave);
    Delay(s, 3000);
  }
  if (const FindResult ok = FindPic(s, {350, 199, 733, 480}, "确定.bmp", kDelta); found(ok)) {
    ClickAt(s, ok.x, ok.y);
    Delay(s, 3000);
  }
  // Comes last because the exits pressed above may have raised this dialog.
  if (found(ConfirmSearch(s))) {
    ClickAt(s, 473, 404);
    Delay(s, 3000);
  }
  CloseStrongerList(s);
  EnableShield(s);
}

void LeaveDungeon(Script& s) {
  // A hit does not end the loop. The order matters: exit buttons (rows 1 to 3) come before the
  // confirm text of row 4, which their clicks can raise, and row 10 likewise precedes row 11.
  for (const Check& c : kDungeonExits) guards::Run(s, c);
  CloseStrongerList(s);
}

void LeaveBorderMapAndPanels(Script& s) {
  s.Log("关闭已打开");
  CloseStrongerList(s);
  Delay(s, 200);
  // Waits longer than the default look (800 against 500) and uses the delta "333333" in place of
  // "222222".
  constexpr SmallMapLook kLook{800, "333333"};
  // This pass does more than leave: it first fights the enabled bosses whose rows show killable.
  // Its result is ignored, so when the small map is not found the panels are still closed.
  if (BorderMapShows(s, "蛮荒之地")) RunBorderMapPass(s, BorderMap::kWilds, kLook);
  if (BorderMapShows(s, "冰火")) RunBorderMapPass(s, BorderMap::kIceFire, kLook);
  // Rows 1 and 2 are identical, so a second confirm box left after the first is closed as well.
  for (const Check& c : kPanels) guards::Run(s, c);
  CloseStrongerList(s);
}

}  // namespace qelvo
