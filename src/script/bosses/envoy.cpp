/*
 * Fights the Persian envoys by handing one table, kEnvoy, to the shared map_bosses routines. The
 * public functions pass kEnvoy to Hunt, Travel, Enter, Kill and Recheck, and the table carries
 * Fight and RevivePersianMap as function pointers for them. Fight repeats a pass of clicking the
 * row, looking for the target frame, the green dot, loot and the kill notice, until one of these
 * ends it or the passes run out. It then takes leftover loot, clicks the leave point and hands
 * back.
 */
#include "script/bosses/envoy.h"

#include <string>

#include "script/bosses/faction.h"
#include "script/bosses/faction_maps.h"
#include "script/bosses/map_bosses.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"

namespace qelvo {
namespace {

using map_bosses::Boss;
using map_bosses::RecheckForm;

// clang-format off
constexpr Boss kEnvoys[] = {
    {"云使者", "选择框_波斯云使者", {998, 328, 1038, 354}, {998, 328, 1038, 354}, {929, 343}, {306, 156}, {927, 343}, "发现波斯首领---云使者可击杀", "云使者刷新剩余时间：", "前往波斯云使者可击杀。。。。。。。。，，，，，，"},
    {"风使者", "选择框_波斯风使者", {998, 357, 1038, 382}, {998, 357, 1038, 382}, {929, 373}, {306, 256}, {927, 372}, "发现波斯首领---风使者可击杀", "风使者刷新剩余时间：", "前往波斯风使者可击杀。。。。。。。。，，，，，，"},
    {"月使者", "选择框_波斯月使者", {998, 386, 1038, 411}, {998, 386, 1038, 411}, {929, 398}, {306, 356}, {927, 399}, {},    "月使者刷新剩余时间：", "前往波斯月使者可击杀。。。。。。。。，，，，，，"},
};

// The one look before leaving.
constexpr RecheckForm kRecheck{"选择框_波斯退出", "波斯地图.bmp", "打开波斯小地图", "波斯0.bmp", 3, true, false, {}, {}, false};
// An array even for one form, because leave_rechecks holds a list; kFaction gives two there.
constexpr RecheckForm kLeaveRechecks[] = {kRecheck};
// clang-format on

constexpr Region kSmallMapArea{824, 205, 1083, 492};
constexpr std::string_view kArrowDelta = "444444";

// Declared ahead because kEnvoy stores its address, while the body in turn passes kEnvoy to PickUp
// and Recheck.
void Fight(Script& s, Region row, std::string_view name, Point at);

// clang-format off
constexpr map_bosses::Family kEnvoy{
    .bosses = kEnvoys,
    .tab = {480, 88},
    .map_name = "波斯",
    .waiting_log = "准备前往击杀波斯BOSS",
    .enter_log = "准备前往击杀波斯BOSS",
    .arrived_log = "来到飞波斯BOSS地图。。。。。。。。.",
    .asking_log = "是否购买卷轴",
    .confirm_purchase = false,
    .revive = RevivePersianMap,
    .prompt_first = true,
    .reaching_log = "进入波斯三使------BOSS地图中。。。。",
    .up_templates = "波斯0.bmp",
    .dot_log = "发现波斯三使可击杀。。。。。。。。",
    .template_log = "前往波斯三使可击杀。。。。。。。。，，，，",
    .waiting_respawn_log = "等待波斯三使BOSS刷新中。。。。",
    .walk_wait = 1000,
    .arrow_delta = kArrowDelta,
    .arrow_log = "打开波斯小地图1",
    .arrow_wait = 0,
    .gave_up_log = "波斯三使BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
    .leaving_log = "离开波斯三使BOSS地图0000..........",
    .loot_colours_log = "波斯BOSS击杀完毕，，，，，拾取。。。’‘’2",
    .loot_list1_log = "波斯三使BOSS击杀完毕，，，，，拾取。。。’‘’1",
    .loot_list2_log = "波斯三使BOSS击杀完毕，，，，，拾取我。。。’‘1’",
    .pick_up_log = "波斯三使BOSS击杀完毕，，，拾取中。。。。。。。。。",
    .leave_rechecks = kLeaveRechecks,
    .fight = Fight,
};
// clang-format on

// Unfolds the Persian small map when the fight has folded it, looking for the arrow in its place.
// False when it was folded and the envoy's row shows no green dot once unfolded: the fight is over.
bool UnfoldedAndUp(Script& s, Region row, Point at, std::string_view unfold_log,
                   std::string_view up_log) {
  RevivePersianMap(s);
  const FindResult arrow = FindMapArrow(s, kArrowDelta);
  // No arrow means the map is taken as unfolded already. True therefore only says that the fight
  // goes on, not that the green dot was seen.
  if (!found(arrow)) return true;
  s.Log(unfold_log);
  RevivePersianMap(s);
  // The click lands a little inside the arrow: found at (1050, 280), it is clicked at (1054, 285).
  ClickAt(s, arrow.x + 4, arrow.y + 5);
  RevivePersianMap(s);
  if (!found(FindGreenDot(s, row))) return false;
  s.Log(up_log);
  ClickAt(s, at);
  return true;
}

// The fight with an envoy once it is up; its kill notice ends it with a recheck of the small map,
// anything else with the leave option's recheck and a second leave when the small map unfolds.
void Fight(Script& s, Region row, std::string_view name, Point at) {
  s.Log("波斯三使BOSS刷新了，击杀中。。。。");
  // Read once for the whole fight, while CastBossSkill reads the same option again at each call.
  const bool skill_one = s.Option(kSkillOneOption) == "1";
  const int presses = PickUpPresses(s);
  // At most 239999 passes; running out leads to the same leaving steps as a break.
  for (int pass = 1; pass < 240000; ++pass) {
    // Pop-ups go first, so that they do not take the click on the row or cover what the pass looks
    // for.
    ClearPopups(s);
    ClickAt(s, at);
    Delay(s, 100);
    if (found(FindTargetFrame(s))) {
      s.Log("波斯BOSS击杀，，，，，。。。’‘’2");
      if (skill_one) PressSkillOne(s);
      if (found(FindGreenDot(s, row))) {
        RevivePersianMap(s);
        // A green dot alone does not keep the fight going: loot of list 3 ends it even while the
        // row still shows the envoy as up. The break also skips the kill notice look at the bottom
        // of the pass.
        if (found(FindLootList3(s))) {
          map_bosses::PickUp(s, kEnvoy, presses, nullptr);
          break;
        }
        ClickAt(s, at);
        CastBossSkill(s);
        s.Log("击杀波斯三使BOSS中。。。。");
      } else {
        RevivePersianMap(s);
        // The dot may be missing only because the small map is folded, so the HP text is asked
        // first. While it shows, the fight goes on unless loot is found; without it, UnfoldedAndUp
        // decides.
        if (BossHpShows(s)) {
          if (found(FindLootList3(s))) {
            s.Log("击杀BOSS完毕了,,,,捡取中。。。。。。");
            map_bosses::PickUp(s, kEnvoy, presses, nullptr);
            break;
          }
          RevivePersianMap(s);
          s.Log("奋力击杀波斯三使BOSS中。。。。。。。。。。。。");
        } else if (!UnfoldedAndUp(s, row, at, "打开波斯小地图", "击杀波斯三使BOSS中。。。。")) {
          break;
        }
      }
    } else {
      // Tab's effect on the target is not checked here; the next pass sees it through
      // FindTargetFrame. This pass only asks whether the envoy is still up.
      PressTab(s);
      if (found(FindGreenDot(s, row))) {
        s.Log("波斯boss.....");
      } else if (!UnfoldedAndUp(s, row, at, "打开波斯小地图.....",
                                "击杀波斯三使BOSS中。。。。....")) {
        break;
      }
    }
    // Looked at in each pass that has not broken out, with or without a target.
    if (found(FindKillNotice(s, name))) {
      // Loot is only looked at here; the presses pick it up.
      s.Log("波斯三使BOSS击杀完毕，，，拾取中。。。。。。。。。");
      if (found(FindLootList1(s))) s.Log("波斯三使BOSS击杀完毕，，，，，拾取。。。’‘’");
      if (found(FindLootList2(s))) s.Log("波斯三使BOSS击杀完毕，，，，，拾取我。。。’‘’");
      map_bosses::PickUp(s, kEnvoy, presses, RevivePersianMap);
      map_bosses::Recheck(s, kEnvoy,
                          kRecheck);  // whatever the player's option: it ends with the hand-back
    } else {
      s.Log("击杀波斯三使BOSS中。。。。。。。。。");
    }
  }

  s.Log("击杀波斯三使BOSS完毕了");
  // Does nothing when no loot of list 3 is left, so it can follow a pick-up already made in the
  // loop.
  PickUpLoot(s);
  if (s.On("选择框_波斯退出")) map_bosses::Recheck(s, kEnvoy, kRecheck);
  ClickAt(s, map_bosses::kLeave);
  Delay(s, 3000);
  // A small map still showing three seconds after the leave click means the character is probably
  // still there. The second click also needs the arrow beside it: without one UnfoldMapAt gives
  // false and the hand-back follows.
  const FindResult small_map = FindPic(s, kSmallMapArea, "波斯地图.bmp|波斯地图2.bmp", "333333");
  if (found(small_map) && UnfoldMapAt(s, {small_map.x, small_map.y}, "打开波斯小地图再次离开")) {
    ClickAt(s, map_bosses::kLeave);
    Delay(s, 3000);
  }
  HandBack(s);
}

}  // namespace

bool IsEnvoyBoss(std::string_view boss) {
  return map_bosses::Find(kEnvoy, boss) != nullptr;
}

void HuntEnvoyBoss(Script& s, std::string_view boss) {
  map_bosses::Hunt(s, kEnvoy, boss);
}

void TravelToEnvoyBoss(Script& s, std::string_view boss, std::string_view list_text) {
  map_bosses::Travel(s, kEnvoy, boss, list_text);
}

void EnterEnvoyMap(Script& s, std::string_view boss) {
  map_bosses::Enter(s, kEnvoy, boss);
}

void KillEnvoyBoss(Script& s, Region row, std::string_view name, Point at) {
  map_bosses::Kill(s, kEnvoy, row, name, at);
}

void RecheckEnvoyMap(Script& s) {
  map_bosses::Recheck(s, kEnvoy, kRecheck);
}

void PickUpLoot(Script& s) {
  // Without loot of list 3 nothing is pressed. With it the count is a fixed hundred, whatever
  // pick-up time the profile sets.
  if (!found(FindLootList3(s))) return;
  s.Log("击杀BOSS完毕了,,,,捡取中。。。。。。");
  PressPickUpHundred(s);
}

}  // namespace qelvo
