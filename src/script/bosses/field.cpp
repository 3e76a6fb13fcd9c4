#include "script/bosses/field.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/clock.h"
#include "script/bosses/loot.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"
#include "script/guards/skills.h"

namespace qelvo {
namespace {

using guards::kDelta;

// The hall's title strip, where the boss hall and the other halls show their titles.
constexpr Region kTitleStrip{390, 0, 717, 96};
constexpr std::string_view kHallTitle = "打开首领大厅.bmp|打开首领大厅1.bmp";
// Halls that sit over the boss hall; the opening also clears the jianghu hall.
constexpr std::string_view kOtherHalls =
    "打开活动大厅.bmp|打开福利大厅.bmp|福利大厅.bmp|打开比武场.bmp|打开讨伐.bmp";
constexpr std::string_view kOtherHallsOpening =
    "打开活动大厅.bmp|打开福利大厅.bmp|福利大厅.bmp|打开比武场.bmp|打开讨伐.bmp|打开江湖.bmp";
constexpr Point kHallIcon{722, 30};
constexpr Point kHallClose{930, 63};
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

void Click(Script& s, Point p) {
  ClickAt(s, p.x, p.y);
}

// Pushes the list down five rows at a time until `key` shows; no limit, as the game always lists
// every boss somewhere.
FindResult ScrollToListWord(Script& s, std::string_view key) {
  FindResult r;
  do {
    for (int i = 0; i < 5; ++i) {
      Click(s, kListDown);
      Delay(s, 100);
    }
    Delay(s, 1000);
    r = FindStrFast(s, kListNames, key, kListNameColor);
  } while (r.x < 0 && r.y < 0);
  return r;
}

// The row of `boss` clicked (the first page at its fixed point, the list after scrolling), with
// `line` written once the row is known; then the trip to its map.
void TravelFromHall(Script& s, const FieldBoss& boss, const std::string& line) {
  if (OnFirstPage(boss)) {
    s.Log(line);
    Click(s, boss.row);
  } else {
    const FindResult row = ScrollToListWord(s, boss.list_key);
    s.Log(line);
    ClickAt(s, row.x, row.y);
  }
  TravelToFieldBossMap(s, boss.map, boss.go);
}

// ---- The kill loop ----

constexpr Region kAutoFarmArea{269, 99, 821, 410};
constexpr std::string_view kAutoFarm =
    "自动挂机中.bmp|自动挂机中1.bmp|自动挂机中2.bmp|自动挂机中3.bmp|自动挂机中4.bmp";
constexpr std::string_view kAutoFarmDelta = "333333";
constexpr int kAutoFarmKey = 65;  // A switches the game's auto-farm on and off
constexpr int kPickUpKey = 88;    // X

constexpr Region kAnnouncements{0, 350, 345, 527};
constexpr Region kBossArea{385, 149, 780, 467};
// clang-format off
constexpr std::string_view kBossRedA = "76000b-000000|bc0b00-000000|a20400-000000|b60900-000000|a3000b-000000|8d0012-000000|78000c-000000|bd0600-000000|720003-000000|8d0006-000000";
constexpr std::string_view kBossRedB = "680009-000000|ce1200-000000|af0700-000000|76000b-000000";
// clang-format on
constexpr Point kBossBelowName{10, 75};

constexpr Region kLootArea = loot::kArea;
constexpr std::string_view kLootL1 = loot::kList1;
constexpr std::string_view kLootL2 = loot::kList2;
constexpr std::string_view kLootL3 = loot::kList3;
constexpr std::string_view kLootDelta = "333333";

constexpr Region kMapButtonArea{1049, 263, 1082, 315};
constexpr std::string_view kMapButtons4 = "打开地图.bmp|打开地图1.bmp|打开地图2.bmp|打开地图4.bmp";
constexpr std::string_view kMapButtons1 = "打开地图.bmp";

constexpr std::string_view kOneHit = "选择框_杀一刀";

// The differences between slot 1's fight and that of slots 2 to 11.
struct KillLoop {
  int limit;               // iterations before giving up on a boss that never dies
  bool wait_before_halls;  // its 300 ms wait comes before the look for other halls
};
constexpr KillLoop kSlotOneFight{119, false};
constexpr KillLoop kOrderedFight{59, true};

enum class End { kNone, kLimit, kOneHit };

// The pickup time option as a whole number; anything else counts as 0.
int64_t PickupTime(Script& s) {
  const std::string text = s.Option("编辑框_捡取时间");
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end) return 0;
  return value;
}

void PickUp(Script& s) {
  const int64_t presses = PickupTime(s) * 50;
  for (int64_t i = 0; i < presses; ++i) {
    s.Log("野外BOSS击杀完毕，，，拾取中。。。。。。。。。");
    ReviveNoMap(s);
    KeyPress(s, kPickUpKey);
    Delay(s, 20);
  }
}

void BurstSkills(Script& s) {
  for (int i = 0; i < 3; ++i) ClickSkillBar(s);
}

// Clicks a loot template when one shows; true when it did.
bool ClickLoot(Script& s, std::string_view loot, std::string_view delta, std::string_view log) {
  const FindResult r = FindPic(s, kLootArea, loot, delta);
  if (!found(r)) return false;
  s.Log(log);
  ClickAt(s, r.x + 4, r.y + 5);
  return true;
}

void CloseOtherHalls(Script& s) {
  if (!found(FindPic(s, kTitleStrip, kOtherHalls, kDelta))) return;
  s.Log("关闭活动大厅");
  Click(s, kHallClose);
  Delay(s, 600);
}

// A death in the fight: revive by the player's choice, then unfold the small map by its arrow.
void DeathStep(Script& s, std::string_view map_buttons) {
  if (!DeathDialogShows(s)) return;
  s.Log("死亡复活处理");
  PressReviveByOptions(s);
  const FindResult map = FindPic(s, kMapButtonArea, map_buttons, kDelta);
  if (!found(map)) return;
  s.Log("打开地图");
  ClickAt(s, map.x + 4, map.y + 5);
}

bool IsTimeBurstMinute(Script& s) {
  const int now = ClockNumber(s.clock().Now());
  return now == 1030 || now == 1430 || now == 1830 || now == 2230;
}

void Fight(Script& s, std::string_view boss, const KillLoop& loop) {
  int iteration = 0;
  bool time_burst_done = false;
  bool first_sight_done = false;
  End end = End::kNone;
  for (;;) {
    ClearPopups(s);
    if (++iteration > loop.limit) {
      end = End::kLimit;
      break;
    }
    if (loop.wait_before_halls) Delay(s, 300);
    CloseOtherHalls(s);
    if (!loop.wait_before_halls) Delay(s, 300);

    // The fight is ours to steer: the game's auto-farm would wander off after other monsters.
    if (found(FindPic(s, kAutoFarmArea, kAutoFarm, kAutoFarmDelta))) {
      s.Log("关闭自动挂机中。。。。");
      KeyPress(s, kAutoFarmKey);
    }

    const FindResult appeared = FindStrFast(s, kAnnouncements, "已出现", "ffea01-000000");
    if (appeared.x >= 0 && appeared.y >= 0) {
      BurstSkills(s);
      Delay(s, 3000);
      if (s.On(kOneHit)) {
        end = End::kOneHit;
        break;
      }
    }

    // A burst when one of the field-boss half hours comes round, once per fight.
    if (!time_burst_done && IsTimeBurstMinute(s)) {
      BurstSkills(s);
      time_burst_done = true;
      Delay(s, 2000);
      if (s.On(kOneHit)) {
        end = End::kOneHit;
        break;
      }
    }

    if (!first_sight_done) {
      // The boss's red name: the body stands below it.
      FindResult red = FindColor(s, kBossArea, kBossRedA);
      if (found(red)) {
        s.Log("发现野外BOSS，点击击杀中。。。，，，，，。");
        ClickAt(s, red.x + kBossBelowName.x, red.y + kBossBelowName.y);
      }
      red = FindColor(s, kBossArea, kBossRedB);
      if (found(red)) {
        s.Log("发现野外BOSS，点击击杀中。。。，，，，，。。。。。。");
        ClickAt(s, red.x + kBossBelowName.x, red.y + kBossBelowName.y);
      }
      BurstSkills(s);
      first_sight_done = true;
      Delay(s, 2000);
      if (s.On(kOneHit)) {
        end = End::kOneHit;
        break;
      }
    }

    Delay(s, 1000);
    if (FindStrFast(s, {811, 256, 1083, 533}, "血", "cc9966-000000").x > 0) {
      ClearPopups(s);
      if (!found(FindPic(s, kAutoFarmArea, kAutoFarm, kAutoFarmDelta))) KeyPress(s, kAutoFarmKey);
      s.Log("防卡重新开始自动挂机。。。。");
      DeathStep(s, kMapButtons1);
    } else {
      DeathStep(s, kMapButtons4);
    }

    // The kill notice names the boss.
    if (NoteKillNotice(s, boss, found(FindStrFast(s, kAnnouncements, boss, "fff09b-000000")))) {
      ClickLoot(s, kLootL1, kLootDelta, "野外BOSS击杀完毕，，，，，拾取。。，。’‘’1");
      ClickLoot(s, kLootL2, kLootDelta, "野外BOSS击杀完毕，，，，，拾取我，。。。’‘1’");
      PickUp(s);
      break;
    }

    s.Log("击杀野外BOSS中。。。。。。。。。");
    if (FindPic(s, kLootArea, kLootL3, kDelta).x >= 0) break;
  }

  ClearPopups(s);
  switch (end) {
    case End::kLimit:
      Delay(s, 300);
      ClearPopups(s);
      Delay(s, 1000);
      ClearPopups(s);
      Delay(s, 2000);
      break;
    case End::kOneHit:
      s.Log("击杀野外BOSS完毕了,,,,继续下一个。。。。。。");
      break;
    case End::kNone:
      s.Log("击杀野外BOSS完毕了,,,,捡取中。。。。。。");
      Delay(s, 50);
      if (ClickLoot(s, kLootL3, kDelta, "野外BOSS击杀完毕，，，，，拾取我。。，，。’‘’") ||
          ClickLoot(s, kLootL2, kLootDelta, "野外BOSS击杀完毕，，，，，拾取我。。。。。’‘’"))
        PickUp(s);
      break;
  }
  ClearPopups(s);
}

}  // namespace

void OpenFieldBossHall(Script& s, int x, int y) {
  // An open hall may show another tab or a scrolled list: close it and open it fresh.
  if (found(FindPic(s, kTitleStrip, kHallTitle, kDelta))) {
    s.Log("已经打开首领大厅。。。。。");
    Click(s, kHallClose);
    s.Log("关闭重新打开下。。。。。");
  }
  FindResult title;
  do {
    ClearPopups(s);
    if (found(FindPic(s, kTitleStrip, kOtherHallsOpening, kDelta))) {
      s.Log("关闭活动大厅等相关中。。。。");
      Click(s, kHallClose);
      Delay(s, 600);
    }
    Click(s, kHallIcon);
    Delay(s, 300);
    title = FindPic(s, kTitleStrip, kHallTitle, kDelta);
  } while (title.x < 0 && title.y < 0);
  s.Log("查看首领大厅B");
  ClickAt(s, x, y);
}

void TravelToFieldBossMap(Script& s, std::string_view map, Point go) {
  FindResult arrived;
  do {
    ClearPopups(s);
    s.Log("准备前往击杀野外BOSS");
    Click(s, go);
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
  } while (arrived.x < 0 && arrived.y < 0);
  Delay(s, 300);
  ClickAt(s, 930, 61);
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
  Fight(s, boss, kSlotOneFight);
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
    Click(s, boss->row);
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
  Fight(s, boss, kOrderedFight);
}

void CloseFieldBossHall(Script& s) {
  for (;;) {
    Delay(s, 2000);
    if (!found(FindPic(s, kTitleStrip, kHallTitle, kDelta))) return;
    s.Log("关闭首领大厅");
    ClickAt(s, 930, 61);
  }
}

}  // namespace qelvo
