// KillBorderBoss: into the border map, wait at the boss's row for its respawn, fight it, pick up
// the loot and look at the small map again for the next boss.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

#include "script/bosses/border.h"
#include "script/bosses/faction_maps.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"
#include "script/guards/skills.h"
#include "script/screen.h"

namespace qelvo {
namespace {

constexpr std::string_view kGreen = "00ff00-030303";
using guards::kDelta;

// The integer a text of the game starts with; 0 when it starts with none.
int LeadingNumber(std::string_view text) {
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  return error == std::errc() ? n : 0;
}

FindResult FindSoulRefining(Script& s) {
  return FindPic(s, {409, 0, 683, 112}, "炼魂图.bmp", kDelta);
}
void CloseSoulRefining(Script& s) {
  if (!found(FindSoulRefining(s))) return;
  s.Log("关闭炼魂");
  ClickAt(s, 1001, 69);
}

// The travel bar under the hall and the other-server list.
constexpr Region kTravelBar{487, 540, 949, 637};
FindResult FindTravelWait(Script& s) {
  return FindPic(s, kTravelBar, "边等待.bmp|边等待1.bmp|边等待2.bmp|边等待3.bmp", kDelta);
}
FindResult FindTravelKillable(Script& s) {
  return FindStrFast(s, kTravelBar, "可击杀", kGreen);
}

FindResult FindMapName(Script& s) {
  return FindStrFast(s, {877, 0, 1078, 49}, "蛮荒之地|冰", "ffffff-030303");
}

FindResult FindKillableGlyph(Script& s, Region row) {
  return FindStrFast(s, row, "可", kGreen);
}

// The fold-out arrow of the unfolded border small map: looser while waiting, looser still in
// the fight, where effects cover it.
constexpr std::string_view kWaitingArrowDelta = "333333";
constexpr std::string_view kFightArrowDelta = "444444";

// The chat tells of the kill in yellow (ours) or brown.
bool YellowKillNotice(Script& s, std::string_view name) {
  return NoteKillNotice(s, name, found(FindStrFast(s, screen::kChatArea, name, "fff09b-000000")));
}
bool BrownKillNotice(Script& s, std::string_view name) {
  return NoteKillNotice(
      s, name, found(FindStrFast(s, screen::kChatArea, name, "827701-000000|827a4f-000000")));
}

bool TargetSelected(Script& s) {
  return found(FindColor(s, {365, 0, 581, 42}, "ff7f00-030303"));
}

bool LootColoursShow(Script& s) {
  return found(FindLootColours(s));
}

constexpr int kPickUpKey = 88;  // X
constexpr int kSkillOneKey = 49;
constexpr int kTabKey = 9;
constexpr Point kSkillOneSlot{213, 615};

// The death dialog in the fight: revive by the player's choice, then unfold the small map again.
void ReviveInFight(Script& s) {
  s.Log("死亡复活处理.....");
  PressReviveByOptions(s);
  if (const FindResult arrow = FindMapArrow(s, kFightArrowDelta); found(arrow)) {
    s.Log("打开边境小地图.....");
    ClickAt(s, arrow.x + 4, arrow.y + 5);
    Delay(s, 500);
  }
}

// The texts that tell the two map-arrow steps of the fight apart.
struct ArrowStep {
  std::string_view found_log;
  std::string_view unfold_log;
  std::string_view look_log;
  std::string_view engage_log;
};
constexpr ArrowStep kTargetArrowStep{"边境地图.....。。。。2", "打开边境小地图。。。。",
                                     "边境地图.....。。。。3",
                                     "前往击杀边境BOSS中---------------1111"};
constexpr ArrowStep kNoTargetArrowStep{"边境地图.....。。。1。2", "打开边境小地图。。。。1",
                                       "边境地图.....。。。。13",
                                       "前往击杀边境BOSS中---------------111111"};

enum class Next { kKillCheck, kLeave };

// The small map unfolded again shows whether the row is still killable; when it no longer is,
// the fight is over.
Next UnfoldAndLookAgain(Script& s, FindResult arrow, Region row, const ArrowStep& t) {
  s.Log(t.found_log);
  Revive(s);
  s.Log(t.unfold_log);
  ClickAt(s, arrow.x + 4, arrow.y + 5);
  Delay(s, 500);
  Revive(s);
  s.Log(t.look_log);
  const FindResult glyph = FindKillableGlyph(s, row);
  if (!found(glyph)) return Next::kLeave;
  s.Log(t.engage_log);
  ClickAt(s, glyph.x - 74, glyph.y + 4);
  return Next::kKillCheck;
}

// One pass of the fight with the boss targeted.
Next FightTargeted(Script& s, Region row, Point at, const std::string& skill) {
  if (found(FindKillableGlyph(s, row))) {
    Revive(s);
    s.Log("前往击杀边境BOSS中");
    ClickAt(s, at);
    s.Log("边境BOSS击杀，，，，，。。。’‘’2");
    if (skill == "1") {
      ClickAt(s, kSkillOneSlot);
      Delay(s, 50);
      KeyPress(s, kSkillOneKey);
      Delay(s, 50);
    }
    return Next::kKillCheck;
  }
  s.Log("检测当前状态2.....。。。。");
  if (BossHpShows(s)) {
    Revive(s);
    if (s.On("选择框_BOSS技能1")) {
      ClickAt(s, kSkillOneSlot);
      RandomPause(s);
    }
    return Next::kKillCheck;
  }
  s.Log("检测当前状态3.....。。。。");
  if (DeathDialogShows(s)) {
    ReviveInFight(s);
    return Next::kKillCheck;
  }
  s.Log("检测当前状态4.....。。。。");
  Revive(s);
  if (const FindResult arrow = FindMapArrow(s, kFightArrowDelta); found(arrow))
    return UnfoldAndLookAgain(s, arrow, row, kTargetArrowStep);
  s.Log("检测当前状态5.....。。。。");
  ClickAt(s, 1068, 283);
  Delay(s, 500);
  return Next::kKillCheck;
}

// One pass of the fight with nothing targeted.
Next FightUntargeted(Script& s, Region row) {
  KeyPress(s, kTabKey);
  Delay(s, 200);
  Revive(s);
  if (found(FindKillableGlyph(s, row))) {
    s.Log("边境BOSS....。。。。13");
    return Next::kKillCheck;
  }
  if (DeathDialogShows(s)) {
    ReviveInFight(s);
    return Next::kKillCheck;
  }
  Revive(s);
  if (const FindResult arrow = FindMapArrow(s, kFightArrowDelta); found(arrow))
    return UnfoldAndLookAgain(s, arrow, row, kNoTargetArrowStep);
  return Next::kKillCheck;
}

void PickUpPresses(Script& s, int64_t pick_up_time) {
  const int64_t presses = pick_up_time > 0 ? std::min<int64_t>(pick_up_time, INT_MAX / 50) * 50 : 0;
  for (int64_t i = 0; i < presses; ++i) {
    s.Log("边境BOSS击杀完毕，，，拾取中。。。。。。。。。");
    Revive(s);
    KeyPress(s, kPickUpKey);
    Delay(s, 20);
  }
}

// 50 presses of the pick-up key, each with its line.
void PickUp50(Script& s, std::string_view log) {
  for (int i = 0; i < 50; ++i) {
    s.Log(log);
    KeyPress(s, kPickUpKey);
    Delay(s, 20);
  }
}

// True when the boss is dead, with its loot seen to.
bool KillCheck(Script& s, std::string_view name, int64_t pick_up_time) {
  if (YellowKillNotice(s, name)) {
    s.Log("边境BOSS击杀完毕，，，，，了’‘’");
    Revive(s);
    if (LootColoursShow(s)) s.Log("边境BOSS击杀完毕，，，，，拾取。。。’‘’2");
    if (const FindResult loot = FindLootList1(s); found(loot)) {
      s.Log("边境BOSS击杀完毕，，，，，拾取。。。’‘’3");
      ClickAt(s, loot.x + 4, loot.y + 5);
    }
    if (const FindResult loot = FindLootList2(s); found(loot)) {
      s.Log("边境BOSS击杀完毕，，，，，拾取我’‘’");
      ClickAt(s, loot.x + 4, loot.y + 5);
    }
    PickUpPresses(s, pick_up_time);
    return true;
  }
  if (BrownKillNotice(s, name)) {
    Revive(s);
    // Someone else's kill: the loot is only noted.
    if (LootColoursShow(s)) s.Log("边境BOSS击杀完毕，，，，，拾取。。。’‘’1");
    if (found(FindLootList2(s))) s.Log("边境BOSS击杀完毕，，，，，拾取我’‘’2");
    PickUpPresses(s, pick_up_time);
    return true;
  }
  s.Log("击杀边境BOSS中。。。。。。。。。。");
  return false;
}

// Leaves by the small map's leave button and hands back; nothing when the small map or its arrow
// is not there.
void LeaveStep(Script& s, bool given_up, std::string_view log) {
  const FindResult map = FindPic(s, {824, 205, 1083, 492},
                                 "小边境地图.bmp|小边境地图1.bmp|小边境地图2.bmp|小边境地图3.bmp|"
                                 "小边境地图4.bmp|小边境地图5.bmp",
                                 "333333");
  if (!found(map)) return;
  Revive(s);
  const Region strip{map.x - 5, map.y - 10, map.x + 120, map.y + 31};
  const FindResult arrow = FindPic(s, strip, guards::kFoldOutArrows, "333333");
  if (!found(arrow)) return;
  s.Log("打开边境小地图");
  Revive(s);
  ClickAt(s, arrow.x + 4, arrow.y + 5);
  Delay(s, 1000);
  if (given_up) Revive(s);
  ClickAt(s, screen::kSmallMapLeave);
  s.Log(log);
  Delay(s, 3000);
  HandBack(s);
}

constexpr int kWaitPassLimit = 720;
constexpr int kFightPassLimit = 360000;

}  // namespace

void KillBorderBoss(Script& s, std::string_view name, Region row, Point at) {
  bool given_up = false;
  bool killed = false;

  // Phase 1: the travel bar, unless the character stands in the border map already. No limit.
  bool in_map = false;
  FindResult travel;
  do {
    ClearPopups(s);
    Revive(s);
    CloseSoulRefining(s);
    Delay(s, 500);
    if (const FindResult bar = FindTravelWait(s); found(bar)) {
      travel = bar;
      break;
    }
    travel = FindTravelKillable(s);
    if (found(FindMapName(s))) {
      s.Log("已经在边境BOSS地图了");
      in_map = true;
      break;
    }
  } while (missed(travel));

  // Phase 2: travel until the map name shows. No limit.
  if (!in_map) {
    FindResult map;
    do {
      s.Log("准备前往击杀边境BOSS");
      ClearPopups(s);
      ClickAt(s, {travel.x, travel.y});
      Delay(s, 1000);
      map = FindMapName(s);
    } while (missed(map));
  }
  s.Log("进入边境BOSS地图。。。。。。。。");

  // Phase 3: wait at the boss's row for its respawn.
  for (int pass = 0;;) {
    ClearPopups(s);
    CloseSoulRefining(s);
    if (found(FindPic(s, screen::kTitleStrip, "打开首领大厅.bmp|打开首领大厅1.bmp", kDelta))) {
      s.Log("关闭首领大厅");
      ClickAt(s, screen::CloseButton(63));
    }
    if (++pass == kWaitPassLimit) {
      given_up = true;
      break;
    }
    ClickAt(s, at);
    Revive(s);
    Delay(s, 200);
    if (found(FindKillableGlyph(s, row))) {
      s.Log("发现边境BOSS前往击杀。。。。。。。。");
      ClickAt(s, at);
      break;
    }
    if (found(FindPic(s, row,
                      "可击杀零.bmp|可击杀零1.bmp|可击杀零2.bmp|可击杀零3.bmp|可击杀零5.bmp|"
                      "边境击杀.bmp|边境击杀3.bmp|边境击杀7.bmp",
                      "333333"))) {
      s.Log("发现边境BOSS前往击杀中了。。。。。。。。");
      ClickAt(s, at);
    } else if (found(FindPic(s, row,
                             "边境击杀1.bmp|边境击杀2.bmp|边境击杀4.bmp|边境击杀5.bmp|边境击杀6."
                             "bmp|边境击杀8.bmp",
                             "333333"))) {
      s.Log("发现边境BOSS前往击杀中了。。。。。。。。，，，，，，，");
      ClickAt(s, at);
    }
    if (const FindResult arrow = FindMapArrow(s, kWaitingArrowDelta); found(arrow)) {
      s.Log("打开边境小地图2");
      ClickAt(s, arrow.x + 4, arrow.y + 5);
      Delay(s, 1000);
    }
    const std::string respawn = Ocr(s, row,
                                    "d50902-222222|f10301-222222|fc0100-222222|c30d03-222222|"
                                    "f40201-222222|f10301-222222|e90501-222222|ff0000-222222|"
                                    "fc0100-222222|f70200-222222");
    s.Log("边境首领刷新剩余时间：" + respawn);
    // Further than that away: come back at its next respawn.
    if (LeadingNumber(respawn) > 2) {
      given_up = true;
      break;
    }
    if (found(FindStrFast(s, {811, 256, 1083, 533}, "血", "cc9966-000000"))) {
      s.Log("发现边境BOSS。。。。。。。。");
      break;
    }
    s.Log("等待边境BOSS刷新中。。。。。。。。");
    if (YellowKillNotice(s, name)) {
      s.Log("边境BOSS击杀完毕，，，，，了..");
      killed = true;
      break;
    }
    if (BrownKillNotice(s, name)) {
      Revive(s);
      killed = true;
      s.Log("边境BOSS击杀完毕，，，，，了’‘。。。,,,’");
      break;
    }
  }

  // Phase 4: the two early endings leave the map when its small map allows.
  if (given_up) {
    s.Log("边境BOSS已击杀了。。。。。。。。。。，只能退出等下次刷新。。。。。。。");
    Delay(s, 300);
    Revive(s);
    LeaveStep(s, true, "离开边境BOSS地图0");
  } else if (killed) {
    PickUp50(s, "击杀边境BOSS完毕了,,,,捡取中。。。。。。");
    LeaveStep(s, false, "离开边境BOSS地图。。。。。，，，，，，，，");
  }

  // Phase 5: the fight.
  s.Log("击杀边境BOSS中");
  const std::string skill = s.Option("选择框_BOSS技能1");
  const int64_t pick_up_time = s.Number("编辑框_捡取时间");
  for (int pass = 0;;) {
    ClearPopups(s);
    s.Log("当前BOSS前往坐标X:" + std::to_string(at.x));
    s.Log("当前BOSS前往坐标Y:" + std::to_string(at.y));
    if (++pass == kFightPassLimit) break;
    ClickAt(s, at);
    Delay(s, 100);
    const Next next =
        TargetSelected(s) ? FightTargeted(s, row, at, skill) : FightUntargeted(s, row);
    if (next == Next::kLeave) break;
    if (KillCheck(s, name, pick_up_time)) break;
  }

  // Phase 6: the loot left lying, the panels, and the next boss of the map.
  Delay(s, 300);
  if (LootColoursShow(s)) {
    s.Log("边境BOSS击杀完毕，，，，，拾取。。。’‘’2");
    Delay(s, 600);
  }
  if (found(FindLootList1(s))) {
    s.Log("击杀边境BOSS完毕了,,,,捡取中我字装备中。。。。。。");
    Revive(s);
    PickUp50(s, "击杀边境BOSS完毕了,,,,捡取中。。。。。。。。。。‘’‘");
  }
  if (found(FindLootList2(s))) {
    s.Log("边境BOSS击杀完毕，，，，，拾取我。。。。’‘’");
    Revive(s);
    PickUp50(s, "击杀边境BOSS完毕了,,,,捡取中。。。。。。。。。。‘’‘");
  }
  ClearPopups(s);
  if (found(FindPic(
          s, screen::kTitleStrip,
          "打开活动大厅.bmp|打开福利大厅.bmp|福利大厅.bmp|打开比武场.bmp|打开讨伐.bmp|打开江湖.bmp",
          kDelta))) {
    s.Log("关闭活动大厅等相关中。。。。");
    ClickAt(s, screen::CloseButton(63));
    Delay(s, 600);
  }
  ReviveIfDeadInWilds(s);
  s.Log("击杀边境BOSS完毕了");
  Delay(s, 300);
  Revive(s);
  if (const FindResult arrow = FindMapArrow(s, kFightArrowDelta); found(arrow)) {
    s.Log("打开边境小地图");
    Revive(s);
    ClickAt(s, arrow.x + 4, arrow.y + 5);
    Delay(s, 1000);
  }
  RecheckBorderBosses(s);
}

}  // namespace qelvo
