#include "script/bosses/envoy.h"

#include <string>

#include "script/bosses/boss_hall.h"
#include "script/bosses/faction.h"
#include "script/bosses/faction_maps.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"

namespace qelvo {
namespace {

struct Envoy {
  std::string_view name;  // also its kill notice
  std::string_view option;
  Region row;                  // its row in the Persian map's small map
  Point at;                    // where the row is clicked to walk there
  Point hall_row;              // its row on the hall's envoy tab
  Point recheck;               // where the recheck clicks the row
  std::string_view spawn_log;  // empty: none written
  std::string_view respawn_prefix;
  std::string_view recheck_log;
};

// clang-format off
constexpr Envoy kEnvoys[] = {
    {"云使者", "选择框_波斯云使者", {998, 328, 1038, 354}, {929, 343}, {306, 156}, {927, 343}, "发现波斯首领---云使者可击杀", "云使者刷新剩余时间：", "前往波斯云使者可击杀。。。。。。。。，，，，，，"},
    {"风使者", "选择框_波斯风使者", {998, 357, 1038, 382}, {929, 373}, {306, 256}, {927, 372}, "发现波斯首领---风使者可击杀", "风使者刷新剩余时间：", "前往波斯风使者可击杀。。。。。。。。，，，，，，"},
    {"月使者", "选择框_波斯月使者", {998, 386, 1038, 411}, {929, 398}, {306, 356}, {927, 399}, {},    "月使者刷新剩余时间：", "前往波斯月使者可击杀。。。。。。。。，，，，，，"},
};
// clang-format on

const Envoy* FindEnvoy(std::string_view boss) {
  for (const Envoy& e : kEnvoys)
    if (e.name == boss) return &e;
  return nullptr;
}

constexpr Point kEnvoyTab{480, 88};
constexpr Point kPremiumYes{793, 566};
constexpr Point kBuyScroll{455, 387};
constexpr Point kBuyCancel{686, 96};
constexpr Point kHallCloseFirst{931, 63};
constexpr Point kHallClose{930, 63};
constexpr Point kGiveUpLeave{958, 550};
constexpr Point kLeave{960, 488};

constexpr Region kSmallMapArea{824, 205, 1083, 492};
constexpr std::string_view kArrowDelta = "444444";

void Click(Script& s, Point p) {
  ClickAt(s, p.x, p.y);
}

bool Failed(FindResult r) {
  return r.x < 0 && r.y < 0;
}

FindResult FindEnvoyTemplate(Script& s, Region row) {
  return FindPic(s, row, "波斯0.bmp", "333333");
}

void KillOne(Script& s, const Envoy& e) {
  KillEnvoyBoss(s, e.row, e.name, e.at);
}

// The respawn chain: true when all three envoys are more than 3 away, read in table order and
// stopping at the first that is not.
bool AllEnvoysAway(Script& s) {
  for (const Envoy& e : kEnvoys)
    if (ReadRespawn(s, e.row, e.respawn_prefix) <= 3) return false;
  return true;
}

void PickUp(Script& s, int presses, void (*revive)(Script&)) {
  PressPickUp(s, presses, "波斯三使BOSS击杀完毕，，，拾取中。。。。。。。。。", revive);
}

// Unfolds the Persian small map when the fight has folded it, looking for the arrow in its place.
// False when it was folded and the envoy's row shows no green dot once unfolded: the fight is over.
bool UnfoldedAndUp(Script& s, Region row, Point at, std::string_view unfold_log,
                   std::string_view up_log) {
  RevivePersianMap(s);
  const FindResult arrow = FindMapArrow(s, kArrowDelta);
  if (!found(arrow)) return true;
  s.Log(unfold_log);
  RevivePersianMap(s);
  ClickAt(s, arrow.x + 4, arrow.y + 5);
  RevivePersianMap(s);
  if (!found(FindGreenDot(s, row))) return false;
  s.Log(up_log);
  Click(s, at);
  return true;
}

}  // namespace

bool IsEnvoyBoss(std::string_view boss) {
  return FindEnvoy(boss) != nullptr;
}

void HuntEnvoyBoss(Script& s, std::string_view boss) {
  const Envoy* e = FindEnvoy(boss);
  if (e == nullptr) return;
  if (found(FindKillNotice(s, e->name))) HandBack(s);
  OpenBossHall(s, kEnvoyTab, e->hall_row);
  if (!e->spawn_log.empty()) s.Log(e->spawn_log);
  EnterEnvoyMap(s, boss);
}

void TravelToEnvoyBoss(Script& s, std::string_view boss, std::string_view list_text) {
  if (FindEnvoy(boss) == nullptr) return;
  const HallListRow row = FindInHallList(s, list_text);
  switch (row.state) {
    case HallListRow::kAbsent:
    case HallListRow::kNotDue:
      return;
    case HallListRow::kKillable:
      break;
    case HallListRow::kWaiting:
      s.Log("准备前往击杀波斯BOSS");
      break;
  }
  Click(s, row.at);
  EnterEnvoyMap(s, boss);
}

void EnterEnvoyMap(Script& s, std::string_view boss) {
  const Envoy* e = FindEnvoy(boss);
  if (e == nullptr) return;
  s.Log("准备前往击杀波斯BOSS");
  // No limit: the hall's enter button takes the character in, or the game asks for a scroll.
  FindResult dialog;
  do {
    Delay(s, 500);
    if (found(FindMapName(s, "波斯"))) {
      s.Log("来到飞波斯BOSS地图。。。。。。。。.");
      KillOne(s, *e);
      return;
    }
    if (found(dialog = FindBuyDialog(s))) break;
    CloseStrongerList(s);
    if (found(FindPremiumPrompt(s))) Click(s, kPremiumYes);
    s.Log("是否购买卷轴");
  } while (dialog.x < 0);
  if (!found(dialog)) return;  // the dialog's x alone ended the wait: neither in nor asked

  if (!s.On("选择框_元宝")) {
    Click(s, kBuyCancel);
    Click(s, kHallCloseFirst);
    Delay(s, 1000);
    if (found(FindHallHeader(s))) {
      s.Log("关闭首领大厅000");
      Click(s, kHallClose);
      Delay(s, 1000);
    }
    HandBack(s);
  }
  s.Log("花费元宝购买副本卷轴。。。");
  Click(s, kBuyScroll);
  s.Log("准备前往击杀波斯BOSS");
  KillOne(s, *e);
}

void KillEnvoyBoss(Script& s, Region row, std::string_view name, Point at) {
  // Reach the map.
  FindResult map;
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    RevivePersianMap(s);
    if (pass == 120) {
      Click(s, kGiveUpLeave);
      Delay(s, 3000);
      if (found(FindHallHeader(s))) {
        s.Log("关闭首领大厅000");
        Click(s, kHallClose);
      }
      HandBack(s);
    }
    if (found(FindPremiumPrompt(s))) Click(s, kPremiumYes);
    Delay(s, 500);
    map = FindMapName(s, "波斯");
    s.Log("进入波斯三使------BOSS地图中。。。。");
    if (!Failed(map)) break;
  }

  // Wait for the respawn, walking to the row.
  bool killed = false;
  bool given_up = false;
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    RevivePersianMap(s);
    if (pass == 720) {
      given_up = true;
      break;
    }
    Click(s, at);
    Delay(s, 200);
    if (found(FindGreenDot(s, row))) {
      s.Log("发现波斯三使可击杀。。。。。。。。");
      Click(s, at);
      Delay(s, 1000);
    } else if (found(FindEnvoyTemplate(s, row))) {
      s.Log("前往波斯三使可击杀。。。。。。。。，，，，");
      Click(s, at);
      Delay(s, 1000);
    }
    if (BossHpShows(s)) break;
    s.Log("等待波斯三使BOSS刷新中。。。。");
    if (found(FindKillNotice(s, name))) {
      killed = true;
      break;
    }
    const FindResult arrow = FindMapArrow(s, kArrowDelta);
    if (found(arrow)) {
      s.Log("打开波斯小地图1");
      ClickAt(s, arrow.x + 4, arrow.y + 5);
    }
    if (AllEnvoysAway(s)) {
      given_up = true;
      break;
    }
    if (!Failed(FindGreenDot(s, row))) break;
  }
  if (given_up) {
    s.Log("波斯三使BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。");
    Click(s, kLeave);
    s.Log("离开波斯三使BOSS地图0000..........");
    Delay(s, 3000);
    if (found(FindHallHeader(s))) {
      s.Log("关闭首领大厅0000");
      Click(s, kHallClose);
    }
    HandBack(s);
  }
  if (killed) {
    // Someone else killed it while we waited: pick up what lies about and go.
    if (found(FindLootColours(s))) s.Log("波斯BOSS击杀完毕，，，，，拾取。。。’‘’2");
    FindResult loot;
    if (found(loot = FindLootList1(s))) {
      s.Log("波斯三使BOSS击杀完毕，，，，，拾取。。。’‘’1");
      ClickAt(s, loot.x + 4, loot.y + 5);
    }
    if (found(loot = FindLootList2(s))) {
      s.Log("波斯三使BOSS击杀完毕，，，，，拾取我。。。’‘1’");
      ClickAt(s, loot.x + 4, loot.y + 5);
    }
    PickUp(s, PickUpPresses(s), RevivePersianMap);
    if (s.On("选择框_波斯退出")) RecheckEnvoyMap(s);
    Click(s, kLeave);
    Delay(s, 3000);
    HandBack(s);
  }

  // The fight.
  s.Log("波斯三使BOSS刷新了，击杀中。。。。");
  const bool skill_one = s.Option(kSkillOneOption) == "1";
  const int presses = PickUpPresses(s);
  for (int pass = 1; pass < 240000; ++pass) {
    ClearPopups(s);
    Click(s, at);
    Delay(s, 100);
    if (found(FindTargetFrame(s))) {
      s.Log("波斯BOSS击杀，，，，，。。。’‘’2");
      if (skill_one) PressSkillOne(s);
      if (found(FindGreenDot(s, row))) {
        RevivePersianMap(s);
        if (found(FindLootList3(s))) {
          PickUp(s, presses, nullptr);
          break;
        }
        Click(s, at);
        CastBossSkill(s);
        s.Log("击杀波斯三使BOSS中。。。。");
      } else {
        RevivePersianMap(s);
        if (BossHpShows(s)) {
          if (found(FindLootList3(s))) {
            s.Log("击杀BOSS完毕了,,,,捡取中。。。。。。");
            PickUp(s, presses, nullptr);
            break;
          }
          RevivePersianMap(s);
          s.Log("奋力击杀波斯三使BOSS中。。。。。。。。。。。。");
        } else if (!UnfoldedAndUp(s, row, at, "打开波斯小地图", "击杀波斯三使BOSS中。。。。")) {
          break;
        }
      }
    } else {
      PressTab(s);
      if (found(FindGreenDot(s, row))) {
        s.Log("波斯boss.....");
      } else if (!UnfoldedAndUp(s, row, at, "打开波斯小地图.....",
                                "击杀波斯三使BOSS中。。。。....")) {
        break;
      }
    }
    if (found(FindKillNotice(s, name))) {
      // Loot is only looked at here; the presses pick it up.
      s.Log("波斯三使BOSS击杀完毕，，，拾取中。。。。。。。。。");
      if (found(FindLootList1(s))) s.Log("波斯三使BOSS击杀完毕，，，，，拾取。。。’‘’");
      if (found(FindLootList2(s))) s.Log("波斯三使BOSS击杀完毕，，，，，拾取我。。。’‘’");
      PickUp(s, presses, RevivePersianMap);
      RecheckEnvoyMap(s);  // whatever the player's option: it ends with the hand-back
    } else {
      s.Log("击杀波斯三使BOSS中。。。。。。。。。");
    }
  }

  s.Log("击杀波斯三使BOSS完毕了");
  PickUpLoot(s);
  if (s.On("选择框_波斯退出")) RecheckEnvoyMap(s);
  Click(s, kLeave);
  Delay(s, 3000);
  const FindResult small_map = FindPic(s, kSmallMapArea, "波斯地图.bmp|波斯地图2.bmp", "333333");
  if (found(small_map) && UnfoldMapAt(s, {small_map.x, small_map.y}, "打开波斯小地图再次离开")) {
    Click(s, kLeave);
    Delay(s, 3000);
  }
  HandBack(s);
}

void RecheckEnvoyMap(Script& s) {
  Delay(s, 500);
  const FindResult map = FindPic(s, kSmallMapArea, "波斯地图.bmp", "333333");
  if (found(map)) UnfoldMapAt(s, {map.x, map.y}, "打开波斯小地图");
  Delay(s, 2000);
  for (const Envoy& e : kEnvoys) {
    if (!s.On(e.option)) continue;
    if (!found(FindEnvoyTemplate(s, e.row))) {
      if (ReadRespawn(s, e.row, e.respawn_prefix) > 3) continue;
      Delay(s, 2000);
      if (ReadRespawn(s, e.row, e.respawn_prefix) > 3) continue;
    }
    s.Log(e.recheck_log);
    Click(s, e.recheck);
    Delay(s, 1000);
    KillOne(s, e);
  }
  Click(s, kLeave);
  Delay(s, 3000);
  HandBack(s);
}

void PickUpLoot(Script& s) {
  if (!found(FindLootList3(s))) return;
  s.Log("击杀BOSS完毕了,,,,捡取中。。。。。。");
  PressPickUpHundred(s);
}

}  // namespace qelvo
