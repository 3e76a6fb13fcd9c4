#include "script/bosses/border.h"

#include "script/bosses/border_table.h"
#include "script/bosses/boss_hall.h"
#include "script/bosses/ice_fire_island.h"
#include "script/bosses/priority_maps.h"
#include "script/bosses/wilderness.h"
#include "script/guards/checks.h"
#include "script/screen.h"

namespace qelvo {
namespace {

constexpr std::string_view kGreen = "00ff00-030303";
constexpr Point kBorderTab{705, 88};

void Kill(Script& s, const border::Boss& b) {
  KillBorderBoss(s, b.name, b.row, b.at);
}

// The other server's border list has a row for each boss of the first border map.
struct OtherServerRow {
  std::string_view boss;
  Point row;
};
constexpr OtherServerRow kOtherServerRows[] = {
    {"掌门师太", {291, 159}}, {"魔界左使", {291, 259}}, {"魔界右使", {291, 359}}};

}  // namespace

bool IsBorderBoss(std::string_view boss) {
  return border::Find(boss) != nullptr;
}

void HuntBorderBoss(Script& s, std::string_view boss) {
  const border::Boss* b = border::Find(boss);
  if (b == nullptr) return;
  // Killed already by others: the notice is still in the chat.
  if (found(FindStrFast(s, screen::kChatArea, b->name, "fff09b-000000"))) HandBack(s);
  if (b->hall_row.x > 0) {
    OpenBossHall(s, kBorderTab, b->hall_row);
  } else {
    // The last boss sits below the hall's first page: the list is scanned for it.
    OpenBossHallAndFindBoss(s, kBorderTab);
  }
  s.Log(b->spawn_log);
  Kill(s, *b);
}

void RecheckBorderBosses(Script& s) {
  constexpr SmallMapLook kLook{600, "333333"};
  if (MapNameShows(s, "蛮荒之地") && RunBorderMapPass(s, BorderMap::kWilds, kLook)) {
    LeaveWilderness(s);
    HandBack(s);
  }
  if (MapNameShows(s, "冰火") && RunBorderMapPass(s, BorderMap::kIceFire, kLook)) {
    LeaveIceFireIslandToTasks(s);
    HandBack(s);
  }
}

void TravelToBorderBoss(Script& s, std::string_view boss, std::string_view list_text) {
  const border::Boss* b = border::Find(boss);
  if (b == nullptr) return;
  Delay(s, 500);
  if (ClickHallListMark(s, list_text, {}, "准备前往击杀边境BOSS")) Kill(s, *b);
}

void CheckOtherServerBorderBoss(Script& s, std::string_view boss) {
  const border::Boss* b = border::Find(boss);
  if (b == nullptr) return;
  const OtherServerRow* row = nullptr;
  for (const OtherServerRow& r : kOtherServerRows)
    if (r.boss == b->boss) row = &r;
  if (row == nullptr) return;
  ClickAt(s, row->row.x, row->row.y);
  Delay(s, 500);
  // The travel bar under the list.
  constexpr Region kTravelBar{487, 540, 949, 637};
  if (const FindResult go = FindStrFast(s, kTravelBar, "可击杀", kGreen); found(go)) {
    s.Log("准备前往击杀边境BOSS");
    ClickAt(s, go.x, go.y);
    Kill(s, *b);
  } else if (const FindResult wait = FindPic(
                 s, kTravelBar, "边等待.bmp|边等待1.bmp|边等待2.bmp|边等待3.bmp", guards::kDelta);
             found(wait)) {
    s.Log("准备前往击杀边境BOSS。。。。。");
    ClickAt(s, wait.x, wait.y);
    Kill(s, *b);
  }
}

}  // namespace qelvo
