#include "script/guards/revive.h"

#include "script/guards/checks.h"

namespace qelvo {
namespace {

constexpr Region kDeathDialog{390, 138, 689, 389};
constexpr std::string_view kDeathWords = "死亡|复活";
constexpr std::string_view kDeathColor = "996633-000000";

constexpr Region kReviveButtons{474, 246, 592, 320};
constexpr std::string_view kReviveButtonsColor = "f3aa55-020202";
constexpr Point kOnTheSpot{534, 288};
constexpr Point kAtRevivalPoint{534, 355};

constexpr std::string_view kOnTheSpotOption = "单选框_原地复活";
constexpr std::string_view kAtRevivalPointOption = "单选框_普通复活";

// The small map of the work area sits at the right edge; its fold-out arrow at its left end.
constexpr Region kWorkAreaMap{824, 205, 1083, 492};
constexpr std::string_view kMapDelta = "333333";
static_assert(guards::kFoldOutArrows == "打开地图.bmp|打开地图1.bmp|打开地图2.bmp|打开地图4.bmp");

constexpr std::string_view kNormalReviveLog = "死亡复活处理";

// What sets one form of revive apart from another.
enum class Choice {
  kByOptions,  // the buttons the player chose
  kOnTheSpot,  // always on the spot; no option is read
};

struct Form {
  std::string_view log;  // written as soon as the dialog is seen
  Choice choice;
  std::string_view maps;  // small map templates of the work area; empty: no map step
  std::string_view map_log;
};

// clang-format off
constexpr Form kBorder  {"死亡复活处理.....", Choice::kByOptions, "小边境地图.bmp|小边境地图1.bmp|小边境地图2.bmp|小边境地图3.bmp|小边境地图4.bmp|小边境地图5.bmp", "打开边境小地图....."};
constexpr Form kNoMap   {"死亡复活处理", Choice::kByOptions, {}, {}};
constexpr Form kFaction {"死亡复活处理.....", Choice::kOnTheSpot, "分舵.bmp", "打开飞羽帮小地图....."};
constexpr Form kPersian {"波斯死亡复活处理", Choice::kOnTheSpot, "波斯地图.bmp|波斯地图2.bmp", "打开波斯小地图"};
// clang-format on

// The revive buttons count as offered on their x alone.
bool ReviveButtonsShow(Script& s) {
  return FindColor(s, kReviveButtons, kReviveButtonsColor).x > 0;
}

// The journal hears of each death dialog seen and each revive button pressed.
void NoteDeath(Script& s) {
  if (Journal* j = s.journal()) j->Death();
}
void NoteRevived(Script& s, Point button) {
  if (Journal* j = s.journal()) j->Revived(button.y == kOnTheSpot.y ? "原地复活" : "复活点复活");
}

void Press(Script& s, Point button) {
  NoteRevived(s, button);
  ClickAt(s, button.x, button.y);
  Delay(s, 1000);
}

void UnfoldWorkAreaMap(Script& s, std::string_view maps, std::string_view log) {
  const FindResult map = FindPic(s, kWorkAreaMap, maps, kMapDelta);
  if (!found(map)) return;
  const Region strip{map.x - 5, map.y - 10, map.x + 120, map.y + 31};
  const FindResult arrow = FindPic(s, strip, guards::kFoldOutArrows, kMapDelta);
  if (!found(arrow)) return;
  s.Log(log);
  ClickAt(s, arrow.x + 4, arrow.y + 5);
  Delay(s, 1000);
}

void ReviveAs(Script& s, const Form& form) {
  if (!DeathDialogShows(s)) return;
  NoteDeath(s);
  s.Log(form.log);
  // Without the buttons nothing is pressed; the caller's next look at the dialog tries again.
  // The map is unfolded all the same.
  switch (form.choice) {
    case Choice::kByOptions:
      PressReviveByOptions(s);
      break;
    case Choice::kOnTheSpot:
      if (ReviveButtonsShow(s)) Press(s, kOnTheSpot);
      break;
  }
  if (!form.maps.empty()) UnfoldWorkAreaMap(s, form.maps, form.map_log);
}

}  // namespace

void Revive(Script& s) {
  ReviveAs(s, kBorder);
}
void ReviveNoMap(Script& s) {
  ReviveAs(s, kNoMap);
}
void ReviveFactionMap(Script& s) {
  ReviveAs(s, kFaction);
}
void RevivePersianMap(Script& s) {
  ReviveAs(s, kPersian);
}

bool DeathDialogShows(Script& s) {
  return found(FindStrFast(s, kDeathDialog, kDeathWords, kDeathColor));
}

bool PressReviveByOptions(Script& s) {
  if (!ReviveButtonsShow(s)) return false;
  // Both options on presses both buttons, on the spot first; neither presses nothing.
  if (s.On(kOnTheSpotOption)) Press(s, kOnTheSpot);
  if (s.On(kAtRevivalPointOption)) Press(s, kAtRevivalPoint);
  return true;
}

bool ReviveNormally(Script& s, int wait_ms) {
  if (!DeathDialogShows(s)) return false;
  NoteDeath(s);
  s.Log(kNormalReviveLog);
  NoteRevived(s, kAtRevivalPoint);
  ClickAt(s, kAtRevivalPoint.x, kAtRevivalPoint.y);
  Delay(s, wait_ms);
  return true;
}

bool ReviveNormallyWhenOffered(Script& s, std::string_view log) {
  if (!DeathDialogShows(s)) return false;
  NoteDeath(s);
  s.Log(log);
  if (ReviveButtonsShow(s)) Press(s, kAtRevivalPoint);
  return true;
}

void ReviveIfDeadInWilds(Script& s) {
  if (found(FindPic(s, {904, 0, 1081, 41}, "死亡蛮荒.bmp", guards::kDelta))) Revive(s);
}

}  // namespace qelvo
