#include "script/bosses/field.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "script/bosses/boss_hall.h"
#include "script/bosses/field_fight.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/screen.h"

namespace qelvo {
namespace {

using guards::kDelta;

// Halls that sit over the boss hall, closed before it is opened; the jianghu hall too.
constexpr std::string_view kOtherHallsOpening =
    "打开活动大厅.bmp|打开福利大厅.bmp|福利大厅.bmp|打开比武场.bmp|打开讨伐.bmp|打开江湖.bmp";
constexpr Point kHallIcon{722, 30};
constexpr Point kFieldTab{253, 88};

// The field-boss list below the first page: pushed down by its arrow, then searched for a word.
constexpr Point kListDown{474, 591};
constexpr Region kListNames{205, 93, 347, 611};
constexpr std::string_view kListNameColor = "f3aa55-000000";
constexpr std::string_view kGreenMark = "00ff00-030303";

constexpr Region kTeleportPrompt{367, 317, 553, 484};
constexpr Region kMapName{880, 0, 1087, 43};

constexpr std::string_view kLine = "..........";
constexpr std::string_view kKillLine = "BOSS_击杀野外首领";

// One field boss. The first five sit at fixed rows of the list's first page; the other six are
// found by a word after scrolling.
struct FieldBoss {
  std::string_view name;
  std::string_view map;
  Point go;
  Point row;                   // first page: its row; list bosses: none
  Region mark;                 // first page: where its green mark shows
  std::string_view list_key;   // list bosses: the word of its row
  std::string_view check_key;  // list bosses: the word the killable check looks for
  // What GoToFieldBoss writes. Empty `travel` means the usual kill line with the name; `second`
  // follows the list search; `before_check` writes `travel` ahead of the killable check.
  std::string_view travel;
  std::string_view second;
  bool before_check;
};

// Row i is slot 1's value i and the value i + 1 of slots 2 to 11 (whose 0 is no boss).
// clang-format off
constexpr FieldBoss kFieldBosses[] = {
    {"巨木之祖",  "南林",  kFieldGoButton,        {293, 156}, {244, 125, 452, 195}, {},     {},     "BOSS_击杀野外首领巨木之祖A..........", {},     true},
    {"洪水之祖",  "十万",  kFieldGoButton,        {293, 256}, {244, 223, 452, 295}, {},     {},     "BOSS_击杀野外首领洪水之祖A..........", {},     false},
    {"厚土之祖",  "百兵",  kFieldGoButton,        {293, 356}, {244, 324, 452, 396}, {},     {},     {},     {},     false},
    {"周癫子",  "百兵",  kFieldGoButton,        {293, 456}, {244, 424, 452, 494}, {},     {},     {},     {},     false},
    {"锐金之祖",  "百兵",  kFieldGoButton,        {293, 556}, {244, 525, 452, 592}, {},     {},     {},     {},     false},
    {"彭和尚",  "流焰",  kFieldGoButton,        {},         {},                   "彭",  "彭",  "BOSS_击杀野外首领彭和尚..........", {},     false},
    {"布袋和尚",  "流焰",  kFieldGoButton,        {},         {},                   "布袋",  "布", "BOSS_击杀野外首领布袋和尚..........", "BOSS_击杀野外首领布袋和尚..........1", false},
    {"烈火之祖",  "流焰",  kFieldGoButton,        {},         {},                   "烈", "烈", "BOSS_击杀野外首领烈火之祖..........", "BOSS_击杀野外首领烈火之祖..........1", false},
    {"铁道人",  "雪山", kSnowMountainGoButton, {},         {},                   "铁", "铁", "BOSS_击杀野外首领领铁道人..........", "BOSS_击杀野外首领铁道人..........", false},
    {"冷先生",  "雪山", kSnowMountainGoButton, {},         {},                   "冷", "冷", "BOSS_击杀野外首领领冷先生..........", "BOSS_击杀野外首领冷先生..........", false},
    {"小鹰王", "雪山", kSnowMountainGoButton, {},         {},                   "小", "小", "BOSS_击杀野外首领领小鹰王..........", "BOSS_击杀野外首领小鹰王..........", false},
};
// clang-format on

bool OnFirstPage(const FieldBoss& b) {
  return b.list_key.empty();
}

// The boss a profile value names; `first` is the value of the first row (0 in slot 1, 1 after).
const FieldBoss* BossOfValue(std::string_view value, int first) {
  for (int i = 0; i < static_cast<int>(std::size(kFieldBosses)); ++i)
    if (value == std::to_string(i + first)) return &kFieldBosses[i];
  return nullptr;
}

const FieldBoss* BossNamed(std::string_view name) {
  for (const FieldBoss& b : kFieldBosses)
    if (b.name == name) return &b;
  return nullptr;
}

std::string KillLine(std::string_view name, std::string_view tail = kLine) {
  std::string line(kKillLine);
  line += name;
  line += tail;
  return line;
}

// Pushes the list down five rows at a time until `key` shows; no limit, as the game always lists
// every boss somewhere.
FindResult ScrollToListWord(Script& s, std::string_view key) {
  FindResult r;
  do {
    for (int i = 0; i < 5; ++i) {
      ClickAt(s, kListDown);
      Delay(s, 100);
    }
    Delay(s, 1000);
    r = FindStrFast(s, kListNames, key, kListNameColor);
  } while (missed(r));
  return r;
}

// The row of `boss` clicked (the first page at its fixed point, the list after scrolling), with
// `line` written once the row is known; then the trip to its map.
void TravelFromHall(Script& s, const FieldBoss& boss, const std::string& line) {
  if (OnFirstPage(boss)) {
    s.Log(line);
    ClickAt(s, boss.row);
  } else {
    const FindResult row = ScrollToListWord(s, boss.list_key);
    s.Log(line);
    ClickAt(s, row.x, row.y);
  }
  TravelToFieldBossMap(s, boss.map, boss.go);
}

}  // namespace

void OpenFieldBossHall(Script& s, int x, int y) {
  // An open hall may show another tab or a scrolled list: close it and open it fresh.
  if (found(FindHallHeader(s))) {
    s.Log("已经打开首领大厅。。。。。");
    ClickAt(s, screen::CloseButton(63));
    s.Log("关闭重新打开下。。。。。");
  }
  FindResult title;
  do {
    ClearPopups(s);
    if (found(FindPic(s, screen::kTitleStrip, kOtherHallsOpening, kDelta))) {
      s.Log("关闭活动大厅等相关中。。。。");
      ClickAt(s, screen::CloseButton(63));
      Delay(s, 600);
    }
    ClickAt(s, kHallIcon);
    Delay(s, 300);
    title = FindHallHeader(s);
  } while (missed(title));
  s.Log("查看首领大厅B");
  ClickAt(s, x, y);
}

void TravelToFieldBossMap(Script& s, std::string_view map, Point go) {
  FindResult arrived;
  do {
    ClearPopups(s);
    s.Log("准备前往击杀野外BOSS");
    ClickAt(s, go);
    Delay(s, 1000);
    const FindResult teleport = FindStrFast(s, kTeleportPrompt, "传送", "ca8d45-000000");
    if (teleport.x >= 0) {
      if (s.On("选择框_飞鞋")) {
        s.Log("飞鞋传送");
        ClickAt(s, teleport.x + 5, teleport.y + 3);
      } else {
        s.Log("普通传送");
        ClickAt(s, teleport.x + 180, teleport.y + 5);
      }
      Delay(s, 600);
    }
    Delay(s, 3000);
    arrived = FindStrFast(s, kMapName, map, "ffffff-030303");
    s.Log("进入野外------BOSS地图中。。。。");
  } while (missed(arrived));
  Delay(s, 300);
  ClickAt(s, screen::CloseButton(61));
}

void HuntFieldBosses(Script& s) {
  const std::string slot_one = s.Option("组合框_野外BOSS1");
  s.Log("BOSS_打开野外首领..........");
  OpenFieldBossHall(s, kFieldTab.x, kFieldTab.y);
  s.Log("BOSS_查看野外首领..........");
  Delay(s, 300);
  // Slot 1 is hunted whether or not its mark shows: it is the boss the player wants most.
  if (const FieldBoss* boss = BossOfValue(slot_one, 0)) {
    TravelFromHall(s, *boss, KillLine(boss->name));
    KillFieldBoss(s, boss->name);
  }
  s.Log("BOSS_击杀野外首领选择完毕了..........");
}

void KillFieldBoss(Script& s, std::string_view boss) {
  FightFieldBoss(s, boss, kSlotOneFight);
  HuntFieldBossOrder(s);
}

void KillChosenFieldBoss(Script& s) {
  const std::string choice = s.Option("组合框_野外BOSS1");
  for (size_t i = 0; i < std::size(kFieldBosses); ++i) {
    if (choice != std::to_string(i)) continue;
    KillFieldBoss(s, kFieldBosses[i].name);
    return;
  }
}

void HuntFieldBossOrder(Script& s) {
  s.Log("判断击杀野外BOSSB");
  ClearPopups(s);
  const std::string key = "组合框_野外BOSS";
  const std::string line = "击杀野外BOSS顺序";
  for (int slot = 2; slot <= 11; ++slot) {
    const std::string value = s.Option(key + std::to_string(slot));
    if (value == "0") continue;
    s.Log(line + std::to_string(slot) + "：" + value);
    GoToFieldBoss(s, value);
  }
  s.Log("BOSS_野外BOSS判断击杀完毕..........");
  CloseFieldBossHall(s);
  HandBack(s);
}

void GoToFieldBoss(Script& s, std::string_view slot_value) {
  s.Log("BOSS_打开野外首领BBB..........");
  OpenFieldBossHall(s, kFieldTab.x, kFieldTab.y);
  const FieldBoss* boss = BossOfValue(slot_value, 1);
  if (boss == nullptr) return;
  const std::string travel =
      boss->travel.empty() ? KillLine(boss->name) : std::string(boss->travel);
  if (boss->before_check) s.Log(travel);
  if (IsFieldBossKillable(s, boss->name) != 1) return;
  if (OnFirstPage(*boss)) {
    if (!boss->before_check) s.Log(travel);
    ClickAt(s, boss->row);
  } else {
    s.Log(travel);
    const FindResult row = ScrollToListWord(s, boss->list_key);
    if (!boss->second.empty()) s.Log(boss->second);
    ClickAt(s, row.x, row.y);
  }
  TravelToFieldBossMap(s, boss->map, boss->go);
  KillOrderedFieldBoss(s, boss->name);
}

int IsFieldBossKillable(Script& s, std::string_view name) {
  const FieldBoss* boss = BossNamed(name);
  if (boss == nullptr) return 0;
  s.Log(std::string("BOSS_再次打开野外首领，当前可击杀") + std::string(name));
  OpenFieldBossHall(s, kFieldTab.x, kFieldTab.y);
  FindResult mark;
  if (OnFirstPage(*boss)) {
    mark = FindColor(s, boss->mark, kGreenMark);
  } else {
    const FindResult row = ScrollToListWord(s, boss->check_key);
    s.Log(KillLine(name, "..........，，"));
    ClickAt(s, row.x, row.y);
    Delay(s, 500);
    mark = FindColor(s, {row.x, row.y - 20, row.x + 187, row.y + 43}, kGreenMark);
  }
  const std::string prefix = std::string("BOSS_") + std::string(name);
  if (mark.x < 1) {
    s.Log(prefix + "野外首领不可击杀..........");
    return 0;
  }
  s.Log(prefix + "野外首领可击杀..........");
  return 1;
}

void KillOrderedFieldBoss(Script& s, std::string_view boss) {
  FightFieldBoss(s, boss, kOrderedFight);
}

void CloseFieldBossHall(Script& s) {
  for (;;) {
    Delay(s, 2000);
    if (!found(FindHallHeader(s))) return;
    s.Log("关闭首领大厅");
    ClickAt(s, screen::CloseButton(61));
  }
}

}  // namespace qelvo
