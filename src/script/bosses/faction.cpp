/*
 * Fights the masters of 飞羽帮 through the same map_bosses routines as the envoys, with kFaction
 * holding the coordinates, templates, log lines and function pointers they work from. The public
 * functions mostly pass that table on. Fight repeats a pass that clicks the master's row, then
 * judges by target frame, green dot, HP text, loot and kill notice whether the master still
 * stands. Once the loop ends it takes leftover loot and gives the way out to map_bosses::Leave.
 * CastBossSkill is shared with the envoys' fight.
 */
#include "script/bosses/faction.h"

#include <string>

#include "script/bosses/faction_maps.h"
#include "script/bosses/map_bosses.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"

namespace qelvo {
namespace {

using map_bosses::Boss;
using map_bosses::RecheckForm;

// The last master's digits, as the wait and the recheck-and-leave read them: from the top of the
// row above down to the bottom of its own.
constexpr Region kWhiteDigits{998, 413, 1038, 468};

// clang-format off
constexpr Boss kMasters[] = {
    {"程堂主",  "选择框_飞羽帮程堂主",  {998, 324, 1038, 355}, {998, 324, 1038, 355}, {929, 345}, {306, 156}, {927, 346}, "发现飞羽帮首领---程堂主可击杀",  "程堂主刷新剩余时间：",  "前往飞羽帮程堂主可击杀。。。。。。。。，，，，，，"},
    {"高堂主",  "选择框_飞羽帮高堂主",  {998, 357, 1038, 381}, {998, 357, 1038, 381}, {927, 372}, {306, 256}, {927, 371}, "发现飞羽帮首领---高堂主可击杀",  "高堂主刷新剩余时间：",  "前往飞羽帮高堂主可击杀。。。。。。。。，，，，，，"},
    {"常堂主",  "选择框_飞羽帮常堂主",  {998, 383, 1038, 411}, {998, 383, 1038, 411}, {928, 398}, {306, 356}, {927, 399}, "发现飞羽帮首领---常堂主可击杀",  "常堂主刷新剩余时间：",  "前往飞羽帮常堂主可击杀。。。。。。。。，，，，，，"},
    {"封堂主",  "选择框_飞羽帮封堂主",  {998, 413, 1038, 438}, {998, 413, 1038, 438}, {929, 425}, {306, 456}, {927, 426}, "发现飞羽帮首领---封堂主可击杀", "封堂主刷新剩余时间：", "前往飞羽帮封堂主可击杀。。。。。。。。，，，，，，"},
    {"白堂主", "选择框_飞羽帮白堂主", {998, 439, 1038, 468}, kWhiteDigits,          {928, 453}, {306, 556}, {927, 455}, {},    "白堂主刷新剩余时间：", "前往飞羽帮白堂主可击杀。。。。。。。。，，，，，，"},
};

// The two looks before leaving; the first is the one the Persian map has too, under its words.
constexpr RecheckForm kRecheck{"选择框_飞羽帮退出", "分舵.bmp", "打开波斯小地图", "飞羽帮击杀2.bmp|飞羽帮击杀3.bmp|飞羽帮击杀6.bmp|飞羽帮可等待.bmp", 10, false, false, {928, 398}, {928, 453}, false};
constexpr RecheckForm kRecheckAndLeave{"选择框_飞羽帮退出1", "分舵.bmp", "打开飞羽帮小地图1", "飞羽帮击杀4.bmp|飞羽帮封.bmp|飞羽帮常.bmp|飞羽帮程.bmp|飞羽帮程1.bmp|飞羽帮高.bmp|飞羽帮01.bmp", 3, true, true, {927, 398}, {929, 453}, true};
// The same two forms are also run singly, by RecheckFactionMap and RecheckFactionMapAndLeave, so a
// change to one reaches both uses.
constexpr RecheckForm kLeaveRechecks[] = {kRecheck, kRecheckAndLeave};
// clang-format on

constexpr Point kSkillBar{213, 615};
// Used for the arrow only inside Fight; the family's own arrow_delta is a different value, so
// changing one does not change the other.
constexpr std::string_view kArrowFighting = "444444";

// Declared ahead because kFaction needs its address and the body needs kFaction.
void Fight(Script& s, Region row, std::string_view name, Point at);

// clang-format off
constexpr map_bosses::Family kFaction{
    .bosses = kMasters,
    .tab = {371, 88},
    .map_name = "飞羽帮",
    .waiting_log = "准备前往击杀飞羽帮BOSS",
    .enter_log = {},
    .arrived_log = "来到飞羽帮BOSS地图。。。。。。。。.",
    .asking_log = {},
    .confirm_purchase = true,
    .revive = ReviveFactionMap,
    .prompt_first = false,
    .reaching_log = "进入飞羽帮------BOSS地图中。。。。",
    .up_templates = "飞羽帮击杀.bmp|飞羽帮击杀1.bmp|飞羽帮击杀5.bmp|飞羽帮封.bmp|飞羽帮常.bmp|飞羽帮程.bmp|飞羽帮程1.bmp|飞羽帮高.bmp",
    .dot_log = "发现飞羽帮可击杀。。。。。。。。",
    .template_log = "前往飞羽帮可击杀。。。。。。。。，，，，，，",
    .waiting_respawn_log = "等待飞羽帮BOSS刷新中。。。。",
    .walk_wait = 0,
    .arrow_delta = "333333",
    .arrow_log = "打开飞羽帮小地图2",
    .arrow_wait = 1000,
    .gave_up_log = "飞羽帮BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
    .leaving_log = "离开飞羽帮BOSS地图0000..........",
    .loot_colours_log = "飞羽帮BOSS击杀完毕，，，，，拾取。。。’‘’2",
    .loot_list1_log = "飞羽帮BOSS击杀完毕，，，，，拾取。。。’‘’1",
    .loot_list2_log = "飞羽帮BOSS击杀完毕，，，，，拾取我。。。’‘1’",
    .pick_up_log = "飞羽帮BOSS击杀完毕，，，拾取中。。。。。。。。。",
    .leave_rechecks = kLeaveRechecks,
    .fight = Fight,
};
// clang-format on

// The fight with a master once it is up; the map is left at its end, by the leave options.
void Fight(Script& s, Region row, std::string_view name, Point at) {
  s.Log("飞羽帮BOSS刷新了，击杀中。。。。");
  s.Log("击杀飞羽帮BOSS中。。。。。。。。。");
  const bool skill_one = s.Option(kSkillOneOption) == "1";
  // Worked out once before the loop: a profile value of 3 gives 150 presses for each timed
  // pick-up.
  const int presses = PickUpPresses(s);
  // The bound keeps a fight whose end is never recognised from running forever; after 239999
  // passes the steps below the loop follow as they do after a break.
  for (int pass = 1; pass < 240000; ++pass) {
    ClearPopups(s);
    ClickAt(s, at);
    Delay(s, 100);
    if (found(FindTargetFrame(s))) {
      s.Log("飞羽帮BOSS击杀，，，，，。。。’‘’2");
      if (skill_one) PressSkillOne(s);
      if (found(FindGreenDot(s, row))) {
        ReviveFactionMap(s);
        // Loot is looked for before the skill is cast, so a master already dead gets no further
        // cast. The null revive means that this pick-up runs without a revive check between
        // presses, unlike the one after a kill notice.
        if (found(FindLootList3(s))) {
          map_bosses::PickUp(s, kFaction, presses, nullptr);
          break;
        }
        s.Log("击杀飞羽帮BOSS中。。。。");
        // With the option on, this is the second use of the skill bar in the pass: PressSkillOne
        // has already clicked the same point and pressed the key.
        CastBossSkill(s);
      } else {
        ReviveFactionMap(s);
        // No dot but HP text still showing: the fight goes on unless loot is found. Only when both
        // are missing is the small map suspected of being folded.
        if (BossHpShows(s)) {
          if (found(FindLootList3(s))) {
            s.Log("击杀BOSS完毕了,,,,捡取中。。。。。。");
            map_bosses::PickUp(s, kFaction, presses, nullptr);
            break;
          }
          ReviveFactionMap(s);
          s.Log("奋力击杀飞羽帮BOSS中。。。。。。。。。。。。");
        } else {
          ReviveFactionMap(s);
          const FindResult arrow = FindMapArrow(s, kArrowFighting);
          // Without an arrow the map counts as unfolded, and the missing dot alone does not end
          // the fight; the next pass looks again.
          if (found(arrow)) {
            ReviveFactionMap(s);
            s.Log("打开飞羽帮小地图.....");
            ClickAt(s, arrow.x + 4, arrow.y + 5);
            // The map needs time to unfold before its row is read; a look made too early would
            // find no dot and end the fight as if the master were dead.
            Delay(s, 500);
            ReviveFactionMap(s);
            if (!found(FindGreenDot(s, row))) break;
            ReviveFactionMap(s);
            s.Log("击杀飞羽帮BOSS中。。。。");
            ClickAt(s, at);
          }
        }
      }
    } else {
      PressTab(s);
      // PressTab has waited 200 ms, so the frame is looked for again at once. When Tab caught a
      // target, the small map is left alone.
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
          // With the dot there, no click is needed here, since the next pass begins by clicking
          // the row.
          if (!found(FindGreenDot(s, row))) break;
        }
      }
    }
    // Reached from both branches above unless they broke out, so a kill is noticed even when the
    // target frame is already gone.
    if (found(FindKillNotice(s, name))) {
      FindResult loot;
      if (found(loot = FindLootList1(s))) {
        ClickAt(s, loot.x + 4, loot.y + 5);
        s.Log("飞羽帮BOSS击杀完毕，，，，，拾取。。。’‘’");
      }
      // A separate look rather than an else, so loot of both lists is clicked in the same pass
      // when both show.
      if (found(loot = FindLootList2(s))) {
        ClickAt(s, loot.x + 4, loot.y + 5);
        s.Log("飞羽帮BOSS击杀完毕，，，，，拾取我。。。’‘’");
      }
      s.Log("飞羽帮BOSS击杀完毕，，，，，了’‘。。。’");
      map_bosses::PickUp(s, kFaction, presses, ReviveFactionMap);
      break;
    }
  }

  s.Log("击杀飞羽帮BOSS完毕了");
  Delay(s, 300);
  // A second chance for loot that the timed presses left behind, and the first one when the loop
  // ended without a pick-up. It must come before Leave, which takes the character off the map.
  if (found(FindLootList3(s))) PressPickUpHundred(s);
  map_bosses::Leave(s, kFaction);
}

}  // namespace

bool IsFactionBoss(std::string_view boss) {
  return map_bosses::Find(kFaction, boss) != nullptr;
}

void HuntFactionBoss(Script& s, std::string_view boss) {
  map_bosses::Hunt(s, kFaction, boss);
}

void TravelToFactionBoss(Script& s, std::string_view boss, std::string_view list_text) {
  map_bosses::Travel(s, kFaction, boss, list_text);
}

void EnterFactionMap(Script& s, std::string_view boss) {
  map_bosses::Enter(s, kFaction, boss);
}

void KillFactionBoss(Script& s, Region row, std::string_view name, Point at) {
  map_bosses::Kill(s, kFaction, row, name, at);
}

void RecheckFactionMap(Script& s) {
  map_bosses::Recheck(s, kFaction, kRecheck);
}

void RecheckFactionMapAndLeave(Script& s) {
  map_bosses::Recheck(s, kFaction, kRecheckAndLeave);
}

void CastBossSkill(Script& s) {
  // The option is checked here, so callers may cast in each pass without asking first; a value
  // other than "1" casts nothing and waits for nothing.
  if (s.Option(kSkillOneOption) != "1") return;
  ClickAt(s, kSkillBar);
  // Waits 10 to 30 ms: the remainder is 0 to 20, so a random value of 47 gives 5 and a wait of 15
  // ms. It is taken before the cast, which keeps large values out of int.
  Delay(s, 10 + static_cast<int>(s.random()() % 21));
}

}  // namespace qelvo
