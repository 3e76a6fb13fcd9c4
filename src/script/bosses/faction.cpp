#include "script/bosses/faction.h"

#include <string>

#include "script/bosses/boss_hall.h"
#include "script/bosses/faction_maps.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"

namespace qelvo {
namespace {

struct Master {
  std::string_view name;  // also its kill notice
  std::string_view option;
  Region row;                  // its row in the branch map's small map
  Point at;                    // where the row is clicked to walk there
  Point hall_row;              // its row on the hall's faction tab
  Point recheck;               // where a recheck clicks the row
  std::string_view spawn_log;  // empty: none written
  std::string_view respawn_prefix;
  std::string_view recheck_log;
};

// clang-format off
constexpr Master kMasters[] = {
    {"程堂主",  "选择框_飞羽帮程堂主",  {998, 324, 1038, 355}, {929, 345}, {306, 156}, {927, 346}, "发现飞羽帮首领---程堂主可击杀",  "程堂主刷新剩余时间：",  "前往飞羽帮程堂主可击杀。。。。。。。。，，，，，，"},
    {"高堂主",  "选择框_飞羽帮高堂主",  {998, 357, 1038, 381}, {927, 372}, {306, 256}, {927, 371}, "发现飞羽帮首领---高堂主可击杀",  "高堂主刷新剩余时间：",  "前往飞羽帮高堂主可击杀。。。。。。。。，，，，，，"},
    {"常堂主",  "选择框_飞羽帮常堂主",  {998, 383, 1038, 411}, {928, 398}, {306, 356}, {927, 399}, "发现飞羽帮首领---常堂主可击杀",  "常堂主刷新剩余时间：",  "前往飞羽帮常堂主可击杀。。。。。。。。，，，，，，"},
    {"封堂主",  "选择框_飞羽帮封堂主",  {998, 413, 1038, 438}, {929, 425}, {306, 456}, {927, 426}, "发现飞羽帮首领---封堂主可击杀", "封堂主刷新剩余时间：", "前往飞羽帮封堂主可击杀。。。。。。。。，，，，，，"},
    {"白堂主", "选择框_飞羽帮白堂主", {998, 439, 1038, 468}, {928, 453}, {306, 556}, {927, 455}, {},    "白堂主刷新剩余时间：", "前往飞羽帮白堂主可击杀。。。。。。。。，，，，，，"},
};
// clang-format on

constexpr size_t kThird = 2;
constexpr size_t kWhite = 4;
// The last master's digits, as the kill and the recheck-and-leave read them: from the top of the
// row above down to the bottom of its own.
constexpr Region kWhiteDigits{998, 413, 1038, 468};

const Master* FindMaster(std::string_view boss) {
  for (const Master& m : kMasters)
    if (m.name == boss) return &m;
  return nullptr;
}

constexpr Point kFactionTab{371, 88};
constexpr Point kPremiumYes{793, 566};
constexpr Point kBuyScroll{455, 387};
constexpr Point kBuyCancel{686, 96};
constexpr Point kHallCloseFirst{931, 63};
constexpr Point kHallClose{930, 63};
constexpr Point kGiveUpLeave{958, 550};
constexpr Point kLeave{960, 488};
constexpr Point kSkillBar{213, 615};

constexpr std::string_view kArrowWaiting = "333333";
constexpr std::string_view kArrowFighting = "444444";

void Click(Script& s, Point p) {
  ClickAt(s, p.x, p.y);
}

bool Failed(FindResult r) {
  return r.x < 0 && r.y < 0;
}

FindResult FindKillableTemplate(Script& s, Region row) {
  return FindPic(s, row,
                 "飞羽帮击杀.bmp|飞羽帮击杀1.bmp|飞羽帮击杀5.bmp|飞羽帮封.bmp|飞羽帮常.bmp|"
                 "飞羽帮程.bmp|飞羽帮程1.bmp|飞羽帮高.bmp",
                 "333333");
}
FindResult FindBranchMap(Script& s) {
  return FindPic(s, {824, 205, 1083, 492}, "分舵.bmp", "333333");
}

void KillMaster(Script& s, const Master& m) {
  KillFactionBoss(s, m.row, m.name, m.at);
}

// The respawn chain: true when every master is more than 3 away, read in table order and
// stopping at the first that is not.
bool AllMastersAway(Script& s) {
  for (size_t i = 0; i < std::size(kMasters); ++i) {
    const Master& m = kMasters[i];
    if (ReadRespawn(s, i == kWhite ? kWhiteDigits : m.row, m.respawn_prefix) <= 3) return false;
  }
  return true;
}

void PickUp(Script& s, int presses, void (*revive)(Script&)) {
  PressPickUp(s, presses, "飞羽帮BOSS击杀完毕，，，拾取中。。。。。。。。。", revive);
}

// Before leaving, the other masters may be looked at: each recheck ends with its own hand-back.
[[noreturn]] void LeaveFactionMap(Script& s) {
  if (s.On("选择框_飞羽帮退出")) RecheckFactionMap(s);
  if (s.On("选择框_飞羽帮退出1")) RecheckFactionMapAndLeave(s);
  Click(s, kLeave);
  Delay(s, 3000);
  HandBack(s);
}

// The two forms of the recheck differ in these.
struct RecheckForm {
  std::string_view unfold_log;
  std::string_view up_templates;
  int near;                  // a master this close to its respawn is waited for
  bool first_line;           // whether the first master's line is written after the digits
  bool whole_white_row;      // the last master's digits read as the kill reads them
  Point third_at, fifth_at;  // where the third and last masters are walked to after their digits
  bool leave_twice;
};

// clang-format off
constexpr RecheckForm kRecheck{"打开波斯小地图", "飞羽帮击杀2.bmp|飞羽帮击杀3.bmp|飞羽帮击杀6.bmp|飞羽帮可等待.bmp", 10, false, false, {928, 398}, {928, 453}, false};
constexpr RecheckForm kRecheckAndLeave{"打开飞羽帮小地图1", "飞羽帮击杀4.bmp|飞羽帮封.bmp|飞羽帮常.bmp|飞羽帮程.bmp|飞羽帮程1.bmp|飞羽帮高.bmp|飞羽帮01.bmp", 3, true, true, {927, 398}, {929, 453}, true};
// clang-format on

[[noreturn]] void Recheck(Script& s, const RecheckForm& form) {
  Delay(s, 500);
  const FindResult map = FindBranchMap(s);
  if (found(map)) UnfoldMapAt(s, {map.x, map.y}, form.unfold_log);
  Delay(s, 2000);
  for (size_t i = 0; i < std::size(kMasters); ++i) {
    const Master& m = kMasters[i];
    if (!s.On(m.option)) continue;
    if (found(FindPic(s, m.row, form.up_templates, "333333"))) {
      s.Log(m.recheck_log);
      Click(s, m.recheck);
      Delay(s, 1000);
      KillMaster(s, m);  // ends with the hand-back
      continue;
    }
    const Region digits = form.whole_white_row && i == kWhite ? kWhiteDigits : m.row;
    if (ReadRespawn(s, digits, m.respawn_prefix) > form.near) continue;
    Delay(s, 2000);
    if (ReadRespawn(s, digits, m.respawn_prefix) > form.near) continue;
    if (i != 0 || form.first_line) s.Log(m.recheck_log);
    Click(s, m.recheck);
    Delay(s, 1000);
    Point at = m.at;
    if (i == kThird) at = form.third_at;
    if (i == kWhite) at = form.fifth_at;
    KillFactionBoss(s, m.row, m.name, at);
  }
  if (form.leave_twice) {
    Click(s, kLeave);
    Delay(s, 3000);
    const FindResult again = FindBranchMap(s);
    if (found(again)) UnfoldMapAt(s, {again.x, again.y}, "打开波斯小地图再次离开");
  }
  Click(s, kLeave);
  Delay(s, 3000);
  HandBack(s);
}

}  // namespace

bool IsFactionBoss(std::string_view boss) {
  return FindMaster(boss) != nullptr;
}

void HuntFactionBoss(Script& s, std::string_view boss) {
  const Master* m = FindMaster(boss);
  if (m == nullptr) return;
  if (found(FindKillNotice(s, m->name))) HandBack(s);
  OpenBossHall(s, kFactionTab, m->hall_row);
  if (!m->spawn_log.empty()) s.Log(m->spawn_log);
  EnterFactionMap(s, boss);
}

void TravelToFactionBoss(Script& s, std::string_view boss, std::string_view list_text) {
  if (FindMaster(boss) == nullptr) return;
  const HallListRow row = FindInHallList(s, list_text);
  switch (row.state) {
    case HallListRow::kAbsent:
    case HallListRow::kNotDue:
      return;
    case HallListRow::kKillable:
      break;
    case HallListRow::kWaiting:
      s.Log("准备前往击杀飞羽帮BOSS");
      break;
  }
  Click(s, row.at);
  EnterFactionMap(s, boss);
}

void EnterFactionMap(Script& s, std::string_view boss) {
  const Master* m = FindMaster(boss);
  if (m == nullptr) return;
  // No limit: the hall's enter button takes the character in, or the game asks for a scroll.
  FindResult dialog;
  do {
    Delay(s, 500);
    if (found(FindMapName(s, "飞羽帮"))) {
      s.Log("来到飞羽帮BOSS地图。。。。。。。。.");
      KillMaster(s, *m);
      return;
    }
    if (found(dialog = FindBuyDialog(s))) break;
    CloseStrongerList(s);
    if (found(FindPremiumPrompt(s))) Click(s, kPremiumYes);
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
  s.Log("准备前往击杀飞羽帮BOSS");
  Click(s, kPremiumYes);
  KillMaster(s, *m);
}

void KillFactionBoss(Script& s, Region row, std::string_view name, Point at) {
  // Reach the map.
  FindResult map;
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    ReviveFactionMap(s);
    if (pass == 120) {
      Click(s, kGiveUpLeave);
      Delay(s, 3000);
      if (found(FindHallHeader(s))) {
        s.Log("关闭首领大厅000");
        Click(s, kHallClose);
      }
      HandBack(s);
    }
    Delay(s, 500);
    if (found(FindPremiumPrompt(s))) Click(s, kPremiumYes);
    map = FindMapName(s, "飞羽帮");
    s.Log("进入飞羽帮------BOSS地图中。。。。");
    if (!Failed(map)) break;
  }

  // Wait for the respawn, walking to the row.
  bool killed = false;
  bool given_up = false;
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    ReviveFactionMap(s);
    if (pass == 720) {
      given_up = true;
      break;
    }
    Click(s, at);
    Delay(s, 200);
    if (found(FindGreenDot(s, row))) {
      s.Log("发现飞羽帮可击杀。。。。。。。。");
      Click(s, at);
    } else if (found(FindKillableTemplate(s, row))) {
      s.Log("前往飞羽帮可击杀。。。。。。。。，，，，，，");
      Click(s, at);
    }
    if (BossHpShows(s)) break;
    s.Log("等待飞羽帮BOSS刷新中。。。。");
    if (found(FindKillNotice(s, name))) {
      killed = true;
      break;
    }
    const FindResult arrow = FindMapArrow(s, kArrowWaiting);
    if (found(arrow)) {
      s.Log("打开飞羽帮小地图2");
      ClickAt(s, arrow.x + 4, arrow.y + 5);
      Delay(s, 1000);
    }
    if (AllMastersAway(s)) {
      given_up = true;
      break;
    }
    if (!Failed(FindGreenDot(s, row))) break;
  }
  if (given_up) {
    s.Log("飞羽帮BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。");
    Click(s, kLeave);
    s.Log("离开飞羽帮BOSS地图0000..........");
    Delay(s, 3000);
    if (found(FindHallHeader(s))) {
      s.Log("关闭首领大厅0000");
      Click(s, kHallClose);
    }
    HandBack(s);
  }
  if (killed) {
    // Someone else killed it while we waited: pick up what lies about and go.
    if (found(FindLootColours(s))) s.Log("飞羽帮BOSS击杀完毕，，，，，拾取。。。’‘’2");
    FindResult loot;
    if (found(loot = FindLootList1(s))) {
      s.Log("飞羽帮BOSS击杀完毕，，，，，拾取。。。’‘’1");
      ClickAt(s, loot.x + 4, loot.y + 5);
    }
    if (found(loot = FindLootList2(s))) {
      s.Log("飞羽帮BOSS击杀完毕，，，，，拾取我。。。’‘1’");
      ClickAt(s, loot.x + 4, loot.y + 5);
    }
    PickUp(s, PickUpPresses(s), ReviveFactionMap);
    LeaveFactionMap(s);
  }

  // The fight.
  s.Log("飞羽帮BOSS刷新了，击杀中。。。。");
  s.Log("击杀飞羽帮BOSS中。。。。。。。。。");
  const bool skill_one = s.Option(kSkillOneOption) == "1";
  const int presses = PickUpPresses(s);
  for (int pass = 1; pass < 240000; ++pass) {
    ClearPopups(s);
    Click(s, at);
    Delay(s, 100);
    if (found(FindTargetFrame(s))) {
      s.Log("飞羽帮BOSS击杀，，，，，。。。’‘’2");
      if (skill_one) PressSkillOne(s);
      if (found(FindGreenDot(s, row))) {
        ReviveFactionMap(s);
        if (found(FindLootList3(s))) {
          PickUp(s, presses, nullptr);
          break;
        }
        s.Log("击杀飞羽帮BOSS中。。。。");
        CastBossSkill(s);
      } else {
        ReviveFactionMap(s);
        if (BossHpShows(s)) {
          if (found(FindLootList3(s))) {
            s.Log("击杀BOSS完毕了,,,,捡取中。。。。。。");
            PickUp(s, presses, nullptr);
            break;
          }
          ReviveFactionMap(s);
          s.Log("奋力击杀飞羽帮BOSS中。。。。。。。。。。。。");
        } else {
          ReviveFactionMap(s);
          const FindResult arrow = FindMapArrow(s, kArrowFighting);
          if (found(arrow)) {
            ReviveFactionMap(s);
            s.Log("打开飞羽帮小地图.....");
            ClickAt(s, arrow.x + 4, arrow.y + 5);
            Delay(s, 500);
            ReviveFactionMap(s);
            if (!found(FindGreenDot(s, row))) break;
            ReviveFactionMap(s);
            s.Log("击杀飞羽帮BOSS中。。。。");
            Click(s, at);
          }
        }
      }
    } else {
      PressTab(s);
      if (found(FindTargetFrame(s))) {
        s.Log("飞羽帮BOSS.....,,,,,");
      } else {
        ReviveFactionMap(s);
        const FindResult arrow = FindMapArrow(s, kArrowFighting);
        if (found(arrow)) {
          ReviveFactionMap(s);
          s.Log("打开飞羽帮小地图.....,,,,");
          ClickAt(s, arrow.x + 4, arrow.y + 5);
          Delay(s, 500);
          ReviveFactionMap(s);
          if (!found(FindGreenDot(s, row))) break;
        }
      }
    }
    if (found(FindKillNotice(s, name))) {
      FindResult loot;
      if (found(loot = FindLootList1(s))) {
        ClickAt(s, loot.x + 4, loot.y + 5);
        s.Log("飞羽帮BOSS击杀完毕，，，，，拾取。。。’‘’");
      }
      if (found(loot = FindLootList2(s))) {
        ClickAt(s, loot.x + 4, loot.y + 5);
        s.Log("飞羽帮BOSS击杀完毕，，，，，拾取我。。。’‘’");
      }
      s.Log("飞羽帮BOSS击杀完毕，，，，，了’‘。。。’");
      PickUp(s, presses, ReviveFactionMap);
      break;
    }
  }

  s.Log("击杀飞羽帮BOSS完毕了");
  Delay(s, 300);
  if (found(FindLootList3(s))) PressPickUpHundred(s);
  LeaveFactionMap(s);
}

void RecheckFactionMap(Script& s) {
  Recheck(s, kRecheck);
}

void RecheckFactionMapAndLeave(Script& s) {
  Recheck(s, kRecheckAndLeave);
}

void CastBossSkill(Script& s) {
  if (s.Option(kSkillOneOption) != "1") return;
  Click(s, kSkillBar);
  Delay(s, 10 + static_cast<int>(s.random()() % 21));
}

}  // namespace qelvo
