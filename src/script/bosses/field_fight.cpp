/*
 * Fights one boss by polling the screen: each pass clears popups and halls, turns auto-farm off,
 * may burst skills, handles a death and then looks for signs of the kill. Every way out is a
 * `break`, with `end` recording why, and the switch after the loop picks the closing steps from
 * it. Two flags outlive a pass, so the first-sight clicks and the half-hour burst happen once per
 * call.
 */
#include "script/bosses/field_fight.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

#include "core/clock.h"
#include "script/bosses/loot.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"
#include "script/guards/skills.h"
#include "script/screen.h"

namespace qelvo {
namespace {

using guards::kDelta;

constexpr Region kAutoFarmArea{269, 99, 821, 410};
constexpr std::string_view kAutoFarm =
    "自动挂机中.bmp|自动挂机中1.bmp|自动挂机中2.bmp|自动挂机中3.bmp|自动挂机中4.bmp";
constexpr std::string_view kAutoFarmDelta = "333333";
constexpr int kAutoFarmKey = 65;  // A switches the game's auto-farm on and off
constexpr int kPickUpKey = 88;    // X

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

// Halls that sit over the boss hall.
constexpr std::string_view kOtherHalls =
    "打开活动大厅.bmp|打开福利大厅.bmp|福利大厅.bmp|打开比武场.bmp|打开讨伐.bmp";

constexpr std::string_view kOneHit = "选择框_杀一刀";

// `kNone` is also the normal ending: a kill notice or loot on the ground leaves it unchanged.
enum class End { kNone, kLimit, kOneHit };

// The pickup time option as a whole number; anything else counts as 0.
int64_t PickupTime(Script& s) {
  const int64_t value = s.Number("编辑框_捡取时间");
  // The cap keeps fifty presses per unit within an int: 42949672 * 50 = 2147483600.
  return value > 0 ? std::min<int64_t>(value, INT_MAX / 50) : 0;
}

void PickUp(Script& s) {
  // Fifty presses 20 ms apart make a unit about a second: an option of 3 gives 150 presses and at
  // least 3 seconds. An option of 0 presses nothing.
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

// Closes at most one hall per call; another one beneath it waits for the next pass.
void CloseOtherHalls(Script& s) {
  if (!found(FindPic(s, screen::kTitleStrip, kOtherHalls, kDelta))) return;
  s.Log("关闭活动大厅");
  ClickAt(s, screen::CloseButton(63));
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
  // Matches that exact minute only, so a fight begun at 10:31 gets no timed burst.
  const int now = ClockNumber(s.clock().Now());
  return now == 1030 || now == 1430 || now == 1830 || now == 2230;
}

}  // namespace

void FightFieldBoss(Script& s, std::string_view boss, const FieldFight& loop) {
  int iteration = 0;
  bool time_burst_done = false;
  bool first_sight_done = false;
  End end = End::kNone;
  for (;;) {
    ClearPopups(s);
    // With a limit of 59, the 60th pass only clears popups and gives up.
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
      // The key is a toggle, so it is pressed only while the marker shows; a blind press could
      // turn auto-farm on.
      KeyPress(s, kAutoFarmKey);
    }

    const FindResult appeared = FindStrFast(s, screen::kChatArea, "已出现", "ffea01-000000");
    // No flag guards this burst: it repeats on each pass that still finds the line in the chat.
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
      // Without the flag, every pass within the same minute would burst again.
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
        // A name found at (500, 200) is clicked at (510, 275).
        ClickAt(s, red.x + kBossBelowName.x, red.y + kBossBelowName.y);
      }
      red = FindColor(s, kBossArea, kBossRedB);
      if (found(red)) {
        s.Log("发现野外BOSS，点击击杀中。。。，，，，，。。。。。。");
        ClickAt(s, red.x + kBossBelowName.x, red.y + kBossBelowName.y);
      }
      BurstSkills(s);
      // Set even when no red name was found, so the clicks get a single try.
      first_sight_done = true;
      Delay(s, 2000);
      // This block runs on the first pass at the latest, so with the one-hit option on, the fight
      // ends there without waiting for a kill notice.
      if (s.On(kOneHit)) {
        end = End::kOneHit;
        break;
      }
    }

    Delay(s, 1000);
    if (FindStrFast(s, {811, 256, 1083, 533}, "血", "cc9966-000000").x > 0) {
      ClearPopups(s);
      // The reverse of the earlier check: auto-farm is started here, and the next pass stops it
      // again if its marker shows.
      if (!found(FindPic(s, kAutoFarmArea, kAutoFarm, kAutoFarmDelta))) KeyPress(s, kAutoFarmKey);
      s.Log("防卡重新开始自动挂机。。。。");
      DeathStep(s, kMapButtons1);
    } else {
      DeathStep(s, kMapButtons4);
    }

    // The kill notice names the boss.
    if (NoteKillNotice(s, boss, found(FindStrFast(s, screen::kChatArea, boss, "fff09b-000000")))) {
      ClickLoot(s, kLootL1, kLootDelta, "野外BOSS击杀完毕，，，，，拾取。。，。’‘’1");
      ClickLoot(s, kLootL2, kLootDelta, "野外BOSS击杀完毕，，，，，拾取我，。。。’‘1’");
      PickUp(s);
      break;
    }

    s.Log("击杀野外BOSS中。。。。。。。。。");
    // Loot on the ground ends the fight even without a notice. This list is the first one minus
    // its three 我 templates.
    if (FindPic(s, kLootArea, kLootL3, kDelta).x >= 0) break;
  }

  ClearPopups(s);
  switch (end) {
    case End::kLimit:
      // Giving up skips the loot and spends 3.3 seconds clearing popups.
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
      // The second list is tried only when the first shows nothing. After a kill notice this is
      // another look, so pickup runs again only if an item is still seen.
      if (ClickLoot(s, kLootL3, kDelta, "野外BOSS击杀完毕，，，，，拾取我。。，，。’‘’") ||
          ClickLoot(s, kLootL2, kLootDelta, "野外BOSS击杀完毕，，，，，拾取我。。。。。’‘’"))
        PickUp(s);
      break;
  }
  ClearPopups(s);
}

}  // namespace qelvo
