// The report of run journals: per instance and day, the time spent per activity, the counts of
// what happened, the longest stretch without a click or key, and the day's timeline of bands
// (what ran when) and marks (deaths, kills, watchdog actions).
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qelvo::report {

// What the time of a band went to. The hub is the task list itself, between activities.
enum class BandKind { kHub, kTask, kBoss, kEvent, kFarming };

struct Band {
  int64_t from = 0, to = 0;  // ms since the day's midnight
  BandKind kind = BandKind::kHub;
  std::string label;
};

struct Mark {
  int64_t at = 0;     // ms since the day's midnight
  std::string kind;   // "death", "kill", "watchdog"
  std::string label;  // the boss, or the watchdog's action
};

// What our recognition engine cost: real time in microseconds.
struct EngineCostSum {
  int64_t searches = 0, frames = 0;
  int64_t capture_us = 0, capture_max_us = 0;
  int64_t search_us = 0, search_max_us = 0;
  bool empty() const { return searches == 0 && frames == 0; }
};

// How a run ended: the time of its run_stop line and its reason.
struct RunEnd {
  std::string at;   // HH:MM:SS
  std::string why;  // the journal's word: returned, stop, watchdog, handback, limit
};

// The reason of a run's end in the player's words.
std::string RunEndReason(const std::string& why);

struct Day {
  std::string instance;
  std::string date;    // YYYY-MM-DD
  int64_t run_ms = 0;  // time covered by runs
  // Time by activity ("kind·name"), each moment counted once, for the innermost activity.
  std::map<std::string, int64_t> activity_ms;
  std::map<std::string, BandKind> activity_kind;
  int tasks_done = 0;
  std::map<std::string, int> kills_by_family;
  int events_joined = 0;
  int deaths = 0;
  int popups_closed = 0;
  int hand_backs = 0;
  int stops = 0;
  int watchdog_actions = 0;
  int64_t longest_quiet_ms = 0;
  std::string longest_quiet_from;  // HH:MM:SS
  std::vector<Band> bands;
  std::vector<Mark> marks;
  // The engine's cost from the journal's hour lines: the day's and each clock hour's.
  EngineCostSum cost;
  EngineCostSum cost_by_hour[24];
  std::vector<RunEnd> run_ends;  // in time order
};

struct Report {
  std::vector<Day> days;  // by instance, then date
  int64_t lines = 0;
  int64_t bad_lines = 0;  // not a journal line: skipped
};

// Reads journals, in any order and any number; lines of one instance may come from several files.
class Builder {
 public:
  // Reads one journal; `source` names it in messages.
  void Read(std::istream& in);
  Report Finish();

 private:
  struct Event {
    int64_t t;
    int64_t seq;
    std::string instance;
    std::string json;
  };
  std::vector<Event> events_;
  int64_t bad_lines_ = 0;
};

// The text summary, instance by instance and day by day.
void WriteText(const Report& r, std::ostream& out);
// One self-contained page: a timeline per instance and the same tables.
void WriteHtml(const Report& r, std::ostream& out);

// "识别 搜索 N 次  截图 M 帧  截图用时 … 毫秒（最慢 …）  搜索用时 … 毫秒（最慢 …）".
std::string CostText(const EngineCostSum& c);

// "H:MM:SS" of a duration.
std::string Duration(int64_t ms);

}  // namespace qelvo::report
