/*
 * Gives the boss-map routines their shared screen searches, key presses and number readings. The
 * searches hand back the raw result of one look, without waiting or retrying, so loops and time
 * limits belong to the caller. Respawn times go from screen text through ReadRespawn to TextToInt.
 * Looting takes its press count from PickUpPresses and spends it in PressPickUp.
 */
#include "script/bosses/faction_maps.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "script/bosses/loot.h"
#include "script/screen.h"

namespace qelvo {
namespace {

constexpr std::string_view kRespawnDigits =
    "c83333-222222|cc3333-222222|a13434-222222|a02a2a-222222|a23433-222222|b93433-222222|"
    "c53333-222222|8f3232-222222|af3030-222222|ba3131-333333";

constexpr int kKeyTab = 9;
constexpr int kKeySkillOne = 49;  // 1
constexpr int kKeyPickUp = 88;    // X

}  // namespace

int TextToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Capping after each digit keeps the next multiplication by ten well inside long long, so
  // "99999999999" gives INT_MAX and the same with a minus gives -INT_MAX. Reading stops at the
  // first non-digit: "12a5" gives 12.
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) value = INT_MAX;  // a garbled reading must not overflow
  }
  return static_cast<int>(negative ? -value : value);
}

FindResult FindKillNotice(Script& s, std::string_view name) {
  const FindResult r = FindStrFast(s, screen::kChatArea, name, "fff09b-000000");
  // Misses are reported as well as hits, so each call has this side effect besides the search.
  NoteKillNotice(s, name, found(r));
  return r;
}
FindResult FindTargetFrame(Script& s) {
  return FindColor(s, {365, 0, 581, 42}, "ff7f00-030303");
}
void PressTab(Script& s) {
  KeyPress(s, kKeyTab);
  Delay(s, 200);
}
void PressSkillOne(Script& s) {
  ClickAt(s, 213, 615);
  Delay(s, 50);
  KeyPress(s, kKeySkillOne);
  Delay(s, 50);
}

FindResult FindMapName(Script& s, std::string_view name) {
  return FindStrFast(s, {880, 0, 1087, 43}, name, "ffffff-030303");
}
FindResult FindBuyDialog(Script& s) {
  return FindStrFast(s, {366, 222, 505, 334}, "购买", "cc9966-000000");
}
FindResult FindPremiumPrompt(Script& s) {
  return FindPic(s, {552, 476, 728, 562}, "极品.bmp", "222222");
}
bool BossHpShows(Script& s) {
  return FindStrFast(s, {811, 256, 1083, 533}, "血", "cc9966-000000").x > 0;
}
FindResult FindGreenDot(Script& s, Region row) {
  return FindColor(s, row, "00ff00-030303");
}
FindResult FindMapArrow(Script& s, std::string_view delta) {
  return FindPic(s, {1042, 265, 1082, 309},
                 "打开地图.bmp|打开地图1.bmp|打开地图2.bmp|打开地图4.bmp", delta);
}
bool UnfoldMapAt(Script& s, Point map, std::string_view log) {
  // The search box moves with the map: a map at (900, 270) is searched from (895, 260) to (1020,
  // 301).
  const FindResult arrow =
      FindPic(s, {map.x - 5, map.y - 10, map.x + 120, map.y + 31},
              "打开地图.bmp|打开地图1.bmp|打开地图2.bmp|打开地图4.bmp", "333333");
  if (!found(arrow)) return false;
  s.Log(log);
  ClickAt(s, arrow.x + 4, arrow.y + 5);
  Delay(s, 1000);
  return true;
}

int ReadRespawn(Script& s, Region digits, std::string_view prefix) {
  const std::string text = Ocr(s, digits, kRespawnDigits);
  s.Log(std::string(prefix) + text);
  // An unreadable text gives 0, the same as a real zero; only the log line above tells them apart.
  return TextToInt(text);
}

FindResult FindLootColours(Script& s) {
  return FindColor(s, loot::kArea, loot::kColours);
}
FindResult FindLootList1(Script& s) {
  return FindPic(s, loot::kArea, loot::kList1, "333333");
}
FindResult FindLootList2(Script& s) {
  return FindPic(s, loot::kArea, loot::kList2, "333333");
}
FindResult FindLootList3(Script& s) {
  return FindPic(s, loot::kArea, loot::kList3, "222222");
}

int PickUpPresses(Script& s) {
  const int64_t time = s.Number("编辑框_捡取时间");
  // Fifty presses with 20 ms after each make about one second per unit: a setting of 3 gives 150.
  // The cap comes before the multiplication so that the product fits an int.
  return time > 0 ? static_cast<int>(std::min<int64_t>(time, INT_MAX / 50) * 50) : 0;
}
void PressPickUp(Script& s, int presses, std::string_view log, void (*revive)(Script&)) {
  for (int i = 0; i < presses; ++i) {
    s.Log(log);
    // Runs before each press, so time spent reviving lengthens the pick-up instead of using up
    // presses.
    if (revive != nullptr) revive(s);
    KeyPress(s, kKeyPickUp);
    Delay(s, 20);
  }
}
void PressPickUpHundred(Script& s) {
  for (int i = 0; i < 100; ++i) {
    KeyPress(s, kKeyPickUp);
    Delay(s, 20);
  }
}

}  // namespace qelvo
