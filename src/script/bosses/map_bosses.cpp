/*
 * Takes the character from the boss hall into a boss's own map and sees the visit through, one set
 * of steps driven by a Family table. Hunt and Travel lead to Enter, Enter to Kill, and Kill to the
 * family's fight, or to Leave when the boss turns out to be dead already. Leave may go through
 * Recheck, which can call Kill again for another boss. HandBack does not return, and the code
 * after its calls relies on that.
 */
#include "script/bosses/map_bosses.h"

#include "script/bosses/boss_hall.h"
#include "script/bosses/faction_maps.h"
#include "script/guards/popups.h"
#include "script/screen.h"

namespace qelvo::map_bosses {
namespace {

constexpr Point kBuyScroll{455, 387};
constexpr Point kBuyCancel{686, 96};
// After a refused purchase the hall is closed one pixel right of its close button first.
constexpr Point kHallCloseFirst{931, 63};
constexpr Point kGiveUpLeave{958, 550};

// Closes the hall when it still shows after leaving.
void CloseHallIfOpen(Script& s, std::string_view log) {
  if (!found(FindHallHeader(s))) return;
  s.Log(log);
  ClickAt(s, screen::CloseButton(63));
}

void KillBoss(Script& s, const Family& f, const Boss& b, Point at) {
  Kill(s, f, b.row, b.name, at);
}

// The respawn chain: true when every boss is more than 3 away, read in table order and stopping
// at the first that is not.
bool AllAway(Script& s, const Family& f) {
  // With readings of 5, 3 and 8, the 3 ends the chain and the 8 is not read. The boss being waited
  // for is in the table too, so its own timer counts.
  for (const Boss& b : f.bosses)
    if (ReadRespawn(s, b.digits, b.respawn_prefix) <= 3) return false;
  return true;
}

}  // namespace

const Boss* Find(const Family& f, std::string_view name) {
  for (const Boss& b : f.bosses)
    if (b.name == name) return &b;
  return nullptr;
}

void Hunt(Script& s, const Family& f, std::string_view boss) {
  const Boss* b = Find(f, boss);
  if (b == nullptr) return;
  // A kill notice already on screen ends the hunt before the hall is opened.
  if (found(FindKillNotice(s, b->name))) HandBack(s);
  OpenBossHall(s, f.tab, b->hall_row);
  if (!b->spawn_log.empty()) s.Log(b->spawn_log);
  Enter(s, f, boss);
}

void Travel(Script& s, const Family& f, std::string_view boss, std::string_view list_text) {
  if (Find(f, boss) == nullptr) return;
  if (!ClickHallListMark(s, list_text, {}, f.waiting_log)) return;
  Enter(s, f, boss);
}

void Enter(Script& s, const Family& f, std::string_view boss) {
  const Boss* b = Find(f, boss);
  if (b == nullptr) return;
  if (!f.enter_log.empty()) s.Log(f.enter_log);
  // No limit: the hall's enter button takes the character in, or the game asks for a scroll.
  FindResult dialog;
  do {
    Delay(s, 500);
    if (found(FindMapName(s, f.map_name))) {
      s.Log(f.arrived_log);
      KillBoss(s, f, *b, b->at);
      return;
    }
    if (found(dialog = FindBuyDialog(s))) break;
    CloseStrongerList(s);
    if (found(FindPremiumPrompt(s))) ClickAt(s, kPremiumYes);
    if (!f.asking_log.empty()) s.Log(f.asking_log);
  } while (dialog.x < 0);
  if (!found(dialog)) return;  // the dialog's x alone ended the wait: neither in nor asked

  // With the 元宝 option off nothing is bought: HandBack leaves from here, so the purchase below
  // needs the option on.
  if (!s.On("选择框_元宝")) {
    ClickAt(s, kBuyCancel);
    ClickAt(s, kHallCloseFirst);
    Delay(s, 1000);
    if (found(FindHallHeader(s))) {
      s.Log("关闭首领大厅000");
      ClickAt(s, screen::CloseButton(63));
      Delay(s, 1000);
    }
    HandBack(s);
  }
  s.Log("花费元宝购买副本卷轴。。。");
  ClickAt(s, kBuyScroll);
  s.Log(f.waiting_log);
  if (f.confirm_purchase) ClickAt(s, kPremiumYes);
  KillBoss(s, f, *b, b->at);
}

void Kill(Script& s, const Family& f, Region row, std::string_view name, Point at) {
  // Reach the map.
  FindResult map;
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    f.revive(s);
    // The 119 passes before this one wait half a second each, so the map gets about a minute at
    // least.
    if (pass == 120) {
      ClickAt(s, kGiveUpLeave);
      Delay(s, 3000);
      CloseHallIfOpen(s, "关闭首领大厅000");
      HandBack(s);
    }
    if (f.prompt_first && found(FindPremiumPrompt(s))) ClickAt(s, kPremiumYes);
    Delay(s, 500);
    if (!f.prompt_first && found(FindPremiumPrompt(s))) ClickAt(s, kPremiumYes);
    map = FindMapName(s, f.map_name);
    s.Log(f.reaching_log);
    if (!missed(map)) break;
  }

  // Wait for the respawn, walking to the row.
  bool killed = false;
  bool given_up = false;
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    f.revive(s);
    if (pass == 720) {
      given_up = true;
      break;
    }
    ClickAt(s, at);
    Delay(s, 200);
    // Left empty, it means no sign of the boss was seen. A family whose dot_log is empty therefore
    // also loses the second click and its wait when the dot shows.
    std::string_view walk_log;
    if (found(FindGreenDot(s, row))) {
      walk_log = f.dot_log;
    } else if (found(FindPic(s, row, f.up_templates, "333333"))) {
      walk_log = f.template_log;
    }
    if (!walk_log.empty()) {
      s.Log(walk_log);
      ClickAt(s, at);
      if (f.walk_wait > 0) Delay(s, f.walk_wait);
    }
    // The ways out are tried in a fixed order: health bar, kill notice, every boss away, green
    // dot. A boss whose bar shows is fought even if a kill notice is on screen.
    if (BossHpShows(s)) break;
    s.Log(f.waiting_respawn_log);
    if (found(FindKillNotice(s, name))) {
      killed = true;
      break;
    }
    const FindResult arrow = FindMapArrow(s, f.arrow_delta);
    if (found(arrow)) {
      s.Log(f.arrow_log);
      ClickAt(s, arrow.x + 4, arrow.y + 5);
      if (f.arrow_wait > 0) Delay(s, f.arrow_wait);
    }
    if (AllAway(s, f)) {
      given_up = true;
      break;
    }
    if (!missed(FindGreenDot(s, row))) break;
  }
  // Giving up presses the leave button directly instead of calling Leave, so no recheck is made.
  if (given_up) {
    s.Log(f.gave_up_log);
    ClickAt(s, kLeave);
    s.Log(f.leaving_log);
    Delay(s, 3000);
    CloseHallIfOpen(s, "关闭首领大厅0000");
    HandBack(s);
  }
  if (killed) {
    // Someone else killed it while we waited: pick up what lies about and go.
    if (found(FindLootColours(s))) s.Log(f.loot_colours_log);
    FindResult loot;
    if (found(loot = FindLootList1(s))) {
      s.Log(f.loot_list1_log);
      ClickAt(s, loot.x + 4, loot.y + 5);
    }
    if (found(loot = FindLootList2(s))) {
      s.Log(f.loot_list2_log);
      ClickAt(s, loot.x + 4, loot.y + 5);
    }
    // The presses are made even when neither list matched. Leave does not return, so the fight
    // below is not reached.
    PickUp(s, f, PickUpPresses(s), f.revive);
    Leave(s, f);
  }

  f.fight(s, row, name, at);
}

void Recheck(Script& s, const Family& f, const RecheckForm& form) {
  constexpr Region kSmallMapArea{824, 205, 1083, 492};
  Delay(s, 500);
  const FindResult map = FindPic(s, kSmallMapArea, form.map_templates, "333333");
  if (found(map)) UnfoldMapAt(s, {map.x, map.y}, form.unfold_log);
  Delay(s, 2000);
  // A kill started in this loop ends in the hand-back, so one call goes to one boss at most, the
  // first in table order that qualifies.
  for (size_t i = 0; i < f.bosses.size(); ++i) {
    const Boss& b = f.bosses[i];
    if (!s.On(b.option)) continue;
    if (found(FindPic(s, b.row, form.up_templates, "333333"))) {
      s.Log(b.recheck_log);
      ClickAt(s, b.recheck);
      Delay(s, 1000);
      KillBoss(s, f, b, b.at);  // ends with the hand-back
      continue;
    }
    const Region digits = form.whole_digits ? b.digits : b.row;
    // Two readings two seconds apart must both be near, so a single misread does not start a walk:
    // with `near` at 2, readings of 2 and then 6 skip the boss.
    if (ReadRespawn(s, digits, b.respawn_prefix) > form.near) continue;
    Delay(s, 2000);
    if (ReadRespawn(s, digits, b.respawn_prefix) > form.near) continue;
    if (i != 0 || form.first_line) s.Log(b.recheck_log);
    ClickAt(s, b.recheck);
    Delay(s, 1000);
    Point at = b.at;
    // The index is the place in the family's table, so reordering the bosses would move these
    // exceptions to others.
    if (i == 2 && form.third_at.x != 0) at = form.third_at;
    if (i == 4 && form.fifth_at.x != 0) at = form.fifth_at;
    KillBoss(s, f, b, at);
  }
  if (form.leave_twice) {
    ClickAt(s, kLeave);
    Delay(s, 3000);
    const FindResult again = FindPic(s, kSmallMapArea, form.map_templates, "333333");
    if (found(again)) UnfoldMapAt(s, {again.x, again.y}, "打开波斯小地图再次离开");
  }
  ClickAt(s, kLeave);
  Delay(s, 3000);
  HandBack(s);
}

void PickUp(Script& s, const Family& f, int presses, void (*revive)(Script&)) {
  PressPickUp(s, presses, f.pick_up_log, revive);
}

void Leave(Script& s, const Family& f) {
  // Recheck does not return, so only the first form whose option is on is carried out, and the
  // order of leave_rechecks decides which.
  for (const RecheckForm& form : f.leave_rechecks)
    if (s.On(form.option)) Recheck(s, f, form);
  ClickAt(s, kLeave);
  Delay(s, 3000);
  HandBack(s);
}

}  // namespace qelvo::map_bosses
