/*
 * Looks for reasons to interrupt the running routine, in a fixed order of precedence: field bosses
 * by clock or chat, other announced bosses, priority bosses, then the schedule. The schedule comes
 * back here through JoinEvent, which opens the event panel and picks the handler by name. Handlers
 * inside an event use a shorter check that covers only announced and priority bosses.
 */
#include "script/events/timed_events.h"

#include <string>

#include "core/clock.h"
#include "script/bosses/field.h"
#include "script/bosses/ice_fire_island.h"
#include "script/bosses/priority.h"
#include "script/bosses/priority_leave.h"
#include "script/events/announcements.h"
#include "script/events/handlers.h"
#include "script/events/schedule.h"
#include "script/guards/popups.h"
#include "script/screen.h"

namespace qelvo {
namespace {

constexpr std::string_view kFieldBossOption = "选择框_野外BOSS";

// The minutes around the field bosses' spawns.
constexpr int kFieldBossMinutes[] = {1028, 1029, 1030, 1428, 1429, 1430,
                                     1828, 1829, 1830, 2228, 2229, 2230};

// A white pixel in the top bar; when it shows, the priority bosses come first.
constexpr Region kPriorityMark{671, 0, 711, 40};
constexpr std::string_view kWhite = "ffffff-030303";

struct EventHandler {
  std::string_view event;
  void (*run)(Script&);
};

// Names must equal the event texts in the schedule's tables exactly, or JoinEvent finds no
// handler. 楼兰地宫 is absent because the schedule calls its handler itself.
constexpr EventHandler kEventHandlers[] = {
    {"祭旗", RunFlagSacrifice},    {"王旗争夺", RunBannerContest},
    {"全民乱斗", RunFreeForAll},   {"宝刀争霸战", RunSabreContest},
    {"势力争夺战", RunFactionWar}, {"密令争夺战", RunSecretOrderContest},
    {"魔教秘境", RunCultRealm},    {"西域探宝", RunTreasureHunt},
    {"藏宝阁缉盗", RunThiefHunt},  {"葬龙魔穴", RunDragonLair},
    {"边境运镖", RunBorderEscort}};

// Exact minutes only: 1030 matches, 1031 does not. A check that falls outside them depends on the
// chat announcement instead.
bool IsFieldBossMinute(int clock_number) {
  for (int m : kFieldBossMinutes)
    if (m == clock_number) return true;
  return false;
}

// Leaves the event, the dungeon and the border map before the journal entry opens, so the entry
// covers just the hunt and the kill.
void HuntFieldBossesNow(Script& s) {
  s.Log("。。限时活动中。。。击杀BOSS野外首领");
  LeaveTimedEvent(s);
  LeaveDungeon(s);
  LeaveBorderMapAndPanels(s);
  Journaled(s, ActivityKind::kBoss, "野外首领", "野外", [&] {
    HuntFieldBosses(s);
    s.Log("发现野外首领可击杀");
    Delay(s, 600);
    KillChosenFieldBoss(s);
  });
}

}  // namespace

void CheckTimedEvents(Script& s) {
  s.Log("查看是否有定时活动。。如没有将继续当前运行程序。。");
  Delay(s, 300);
  // Only logged: it shows in the log what the chat announced.
  s.Log("查看当前：" + Ocr(s, screen::kChatArea, kAnnouncementColor));

  if (s.On(kFieldBossOption) && IsFieldBossMinute(ClockNumber(s.clock().Now())))
    HuntFieldBossesNow(s);
  // Independent of the minute, so an announcement still in the chat starts the hunt at any time of
  // day.
  if (s.On(kFieldBossOption) &&
      AtOrPastOrigin(FindStrFast(s, screen::kChatArea, "野外首领", kAnnouncementColor)))
    HuntFieldBossesNow(s);

  HuntAnnouncedBosses(s, AnnouncementCheck::kScheduler);

  if (AtOrPastOrigin(FindColor(s, kPriorityMark, kWhite))) {
    LeaveIceFireIsland(s);
    LeaveDungeon(s);
    LeaveBorderMapAndPanels(s);
    CheckPriorityBosses(s);
  }

  s.Log("判断您当前配置选中BOSS是否有可击杀。如没有将继续当前运行程序。。。");
  // No timed event is started at 10:xx and 13:xx.
  const int hour = s.clock().Now().hour;
  // No window in kSchedule touches these two hours, so the gate saves the screen searches without
  // dropping a row.
  if (hour != 10 && hour != 13) {
    // The two tests are independent. If pass A returns and the score template shows, pass B walks
    // the table again with a fresh clock reading.
    if (found(FindStrFast(s, {684, 106, 905, 242}, "活动结束", "00ff00-030303")))
      RunSchedulePass(s, SchedulePass::kA);
    if (found(FindPic(s, {709, 141, 868, 200}, "0分.bmp", "222222")))
      RunSchedulePass(s, SchedulePass::kB);
  }
  s.Log("当前没有可执行定时活动。。。将继续当前运行程序。。。。。");
}

// Clicks the event entry again on every turn until the rules text is read, then presses the
// panel's button and runs the first handler whose name matches.
void JoinEvent(Script& s, std::string_view event) {
  // No retry limit: only the stop button ends a wait for a panel that never shows.
  do {
    ClickAt(s, 776, 166);
    Delay(s, 1000);
    ClearPopups(s);
  } while (HasText(s, {661, 364, 859, 513}, "活动规则|可", "ffffff-030303") != 1);
  Delay(s, 300);
  ClickAt(s, 793, 579);
  Delay(s, 500);
  for (const EventHandler& h : kEventHandlers) {
    if (h.event != event) continue;
    s.Log(event);
    h.run(s);
    return;
  }
}

void CheckBossesDuringEvent(Script& s) {
  s.Log("处理_限时。。。。。。。");
  ClearPopups(s);
  Delay(s, 300);
  HuntAnnouncedBosses(s, AnnouncementCheck::kInEvent);
  if (AtOrPastOrigin(FindColor(s, kPriorityMark, kWhite))) {
    // Here the character is inside an event, so that is what it leaves, where CheckTimedEvents
    // leaves the island and the dungeon.
    LeaveTimedEvent(s);
    LeaveBorderMapAndPanels(s);
    CheckPriorityBosses(s);
  }
}

}  // namespace qelvo
