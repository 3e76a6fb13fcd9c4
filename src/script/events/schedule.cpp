/*
 * Walks a fixed table of clock windows and joins the events whose window is open, whose option is
 * on and whose done mark is not yet the one the row looks for. Evening battles are resolved in a
 * second table keyed by weekday. Both routes leave the ice-fire island first and run the event
 * inside a journal entry. Marks are only read here, while the event handlers set them.
 */
#include "script/events/schedule.h"

#include <string>
#include <string_view>

#include "core/clock.h"
#include "script/bosses/ice_fire_island.h"
#include "script/events/handlers.h"
#include "script/events/timed_events.h"

namespace qelvo {
namespace {

enum class Action {
  kJoin,           // LeaveIceFireIsland, then JoinEvent
  kPalace,         // LeaveIceFireIsland, then RunPalaceEvent directly
  kWeekdayBattle,  // the battle of the day, if any (kWeekdayBattles)
};

constexpr std::string_view kDone = "已完成";
constexpr std::string_view kFirstRunDone = "一次已完成";
constexpr std::string_view kSecondRunDone = "两次已完成";

// A row names only what differs from the defaults. The weekday row leaves event, option and label
// empty because those come from kWeekdayBattles.
struct ScheduleRow {
  Action action = Action::kJoin;
  std::string_view event{};
  std::string_view option{};
  // Clock numbers are hour * 100 + minute, so an end such as 1699 simply means through 16:59.
  int from = 0, to = 0;      // ClockNumber, both ends included
  std::string_view label{};  // the label holding the done mark; empty: no mark, joined every time
  // Compared for equality, which lets one label serve two runs a day. At 17:35 a label reading
  // 一次已完成 does not equal 两次已完成, so the second thief hunt is still joined.
  std::string_view done{};   // the mark that skips the row
  // Logged before leaving for the event, per pass; empty: none.
  std::string_view line_a{}, line_b{};
  bool line_shows_mark = false;                   // the line is followed by the mark as it reads
  std::string_view open_line_a{}, open_line_b{};  // logged whenever the window is open
};

// Rows are tried in this order, not by time of day. Order matters only where windows overlap,
// which is the palace and the escort from 15:01 to 15:29.
constexpr ScheduleRow kSchedule[] = {
    {.action = Action::kPalace,
     .event = "楼兰地宫",
     .option = "选择框_楼兰地宫",
     .from = 1501,
     .to = 1529,
     .line_a = "定时活动楼兰地宫",
     .line_b = "定时活动楼兰地宫"},
    {.event = "边境运镖",
     .option = "选择框_边境运镖",
     .from = 1501,
     .to = 1699,
     .label = "透明标签_边境运镖",
     .done = kDone,
     .line_a = "定时活动22222222",
     .line_b = "定时活动222222223",
     .open_line_a = "定时活动11111",
     .open_line_b = "定时活动1111122"},
    {.event = "藏宝阁缉盗",
     .option = "选择框_藏宝阁缉盗",
     .from = 1731,
     .to = 1742,
     .label = "透明标签_藏宝阁缉盗",
     .done = kSecondRunDone,
     .line_a = "藏宝阁缉盗",
     .line_shows_mark = true},
    {.event = "西域探宝",
     .option = "选择框_西域探宝",
     .from = 1816,
     .to = 1827,
     .label = "透明标签_西域探宝",
     .done = kDone},
    {.event = "全民乱斗",
     .option = "选择框_全民乱斗",
     .from = 1846,
     .to = 1899,
     .label = "透明标签_全民乱斗",
     .done = kSecondRunDone,
     .line_a = "全民乱斗",
     .line_shows_mark = true},
    {.event = "葬龙魔穴",
     .option = "选择框_葬龙魔穴",
     .from = 1901,
     .to = 1999,
     .label = "透明标签_葬龙魔穴",
     .done = kDone},
    {.action = Action::kWeekdayBattle, .from = 2001, .to = 2099, .done = kDone},
    {.event = "王旗争夺",
     .option = "选择框_王旗争夺",
     .from = 2100,
     .to = 2129,
     .label = "透明标签_王旗争夺",
     .done = kDone,
     .line_a = "王旗争夺",
     .line_b = "王旗争夺"},
    {.event = "魔教秘境",
     .option = "选择框_魔教秘境",
     .from = 2131,
     .to = 2227,
     .label = "透明标签_魔教秘境",
     .done = kDone,
     .line_a = "魔教秘境",
     .line_b = "魔教秘境"},
    {.event = "藏宝阁缉盗",
     .option = "选择框_藏宝阁缉盗",
     .from = 1131,
     .to = 1142,
     .label = "透明标签_藏宝阁缉盗",
     .done = kFirstRunDone,
     .line_a = "藏宝阁缉盗",
     .line_shows_mark = true},
    {.event = "祭旗", .option = "选择框_祭旗", .from = 1201, .to = 1229},
    {.event = "全民乱斗",
     .option = "选择框_全民乱斗",
     .from = 1446,
     .to = 1499,
     .label = "透明标签_全民乱斗",
     .done = kFirstRunDone},
};

struct WeekdayBattle {
  std::string_view weekday;
  std::string_view event;
  std::string_view option;
  std::string_view label;
};

// The other four weekdays have no battle.
constexpr WeekdayBattle kWeekdayBattles[] = {
    {"星期日", "宝刀争霸战", "选择框_宝刀争霸战", "透明标签_宝刀争霸战"},
    {"星期三", "势力争夺战", "选择框_势力争夺战", "透明标签_势力争夺战"},
    {"星期五", "密令争夺战", "选择框_密令争夺战", "透明标签_密令争夺战"},
};

void Join(Script& s, std::string_view event) {
  LeaveIceFireIsland(s);
  Journaled(s, ActivityKind::kEvent, event, {}, [&] { JoinEvent(s, event); });
}

// Takes the first row matching today's weekday text and stops there, joined or not. On 星期三 with
// the faction war switched off, it logs the date and returns.
void JoinWeekdayBattle(Script& s, std::string_view done) {
  const std::string today = WeekdayText(s.clock().Now().weekday);
  s.Log("当前日期" + today);
  for (const WeekdayBattle& b : kWeekdayBattles) {
    if (b.weekday != today) continue;
    if (s.On(b.option) && s.Mark(b.label) != done) Join(s, b.event);
    return;
  }
}

}  // namespace

void RunSchedulePass(Script& s, SchedulePass pass) {
  const bool a = pass == SchedulePass::kA;
  s.Log(a ? "定时活动" : "定时活动11");
  // One reading for the whole walk, however long the events joined on the way take.
  const int now = ClockNumber(s.clock().Now());
  s.Log(std::to_string(now));
  for (const ScheduleRow& row : kSchedule) {
    // Both ends count: for 1131 to 1142, 11:31 and 11:42 pass while 11:43 does not.
    if (now < row.from || now > row.to) continue;
    const std::string_view open_line = a ? row.open_line_a : row.open_line_b;
    if (!open_line.empty()) s.Log(open_line);
    // Must come before the option test, since this row has no option of its own.
    if (row.action == Action::kWeekdayBattle) {
      JoinWeekdayBattle(s, row.done);
      continue;
    }
    if (!s.On(row.option)) continue;
    std::string mark;
    if (!row.label.empty()) {
      mark = s.Mark(row.label);
      if (mark == row.done) continue;
    }
    const std::string_view line = a ? row.line_a : row.line_b;
    // With the mark shown, a thief hunt at 17:35 after one run logs 藏宝阁缉盗一次已完成, and only in pass
    // A, because its line_b is empty.
    if (!line.empty()) s.Log(row.line_shows_mark ? std::string(line) + mark : std::string(line));
    // The palace has no entry in JoinEvent's handler table and opens its own panel, so it is
    // called directly. It also returns, and the walk goes on with the old reading: started at
    // 15:10, the escort row is still tested against 1510 after the farming ends.
    if (row.action == Action::kPalace) {
      LeaveIceFireIsland(s);
      Journaled(s, ActivityKind::kEvent, row.event, {}, [&] { RunPalaceEvent(s); });
    } else {
      Join(s, row.event);
    }
  }
}

}  // namespace qelvo
