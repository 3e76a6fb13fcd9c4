// The run journal on disk: one JSON object per line, beside the log of the instance and day
// (docs/journal.md describes every field). The worker thread of a run is its only writer; the
// start-up writes its own lines (a failed sign-in) before any run begins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/log_folder.h"
#include "core/clock.h"
#include "core/own_file.h"
#include "ports/ports.h"
#include "script/journal.h"

namespace qelvo {

// The journal of `instance` for the day of `t`, beside its log of the day (app/log_folder.h):
// run_dir/logs/<instance made safe>/<YYYY-MM-DD>.journal.jsonl.
std::filesystem::path JournalPath(const std::filesystem::path& run_dir, std::string_view instance,
                                  const LocalTime& t);

// "YYYY-MM-DD HH:MM:SS.mmm" of local milliseconds, as the journal writes its times.
std::string JournalTime(int64_t local_ms);

class JournalFile : public Journal {
 public:
  // Where the journal of a day goes; asked again whenever the day changes.
  using PathForDay = std::function<std::filesystem::path(const LocalTime& day)>;

  // `named_by_user`: the file is one a user named (the simulator's), appended to as any program
  // would, links and devices included; otherwise it lies in the instance's log folder and is
  // never reached through a link.
  JournalFile(Clock& clock, std::string instance, PathForDay path_for_day,
              bool named_by_user = false);
  ~JournalFile() override;

  // Run control: `why` says who started it or why it ended. A stop ends every activity still
  // open, innermost first, as stopped.
  void RunStarted(std::string_view why);
  void RunStopped(std::string_view why);
  // A click or key went out: ends a stretch without input.
  void Input();
  // Where the run's engine cost comes from (the cost since the last call; false when the engine
  // counts none). Asked at each input and at the run's end; a "cost" line is written for each
  // clock hour of the run, and one for the whole run before its run_stop.
  void set_engine_cost(std::function<bool(EngineCost&)> take) { take_cost_ = std::move(take); }
  // The sign-in of automatic mode did not end signed in: `outcome` is "refused" or "rejected",
  // `why` the sign-in's own reason (which names no secret). Written outside any run.
  void SignInFailed(std::string_view outcome, std::string_view why);
  // The watchdog acted: "handback" or "stop".
  void Watchdog(std::string_view action, std::string_view verb, const int (&region)[4],
                std::string_view words, std::string_view evidence, int within_hour);

  void BeginActivity(ActivityKind kind, std::string_view name, std::string_view family) override;
  void EndActivity(Ending how) override;
  void HandedBack() override;
  void PopupClosed(std::string_view name) override;
  void Death() override;
  void Revived(std::string_view how) override;
  void KillNoticeSeen(std::string_view boss) override;

  // Bytes written so far by this writer.
  uint64_t bytes() const { return bytes_; }

 private:
  struct Open {
    ActivityKind kind;
    std::string name, family;
    int64_t begun;
    bool written = false;  // its begin line is in the file
    std::set<std::string> kills;
  };
  class Line;
  void Write(const std::string& json, int64_t now);
  void FlushBegins();
  void Quiet(int64_t from, int64_t to);
  // Adds the cost since the last look; writes the hour's line when the hour has changed or the
  // run ends.
  void SampleCost(int64_t now, bool run_ends);
  void WriteCost(const char* scope, int64_t from, const EngineCost& c, int64_t now);

  Clock& clock_;
  std::string instance_;
  PathForDay path_for_day_;
  bool named_by_user_ = false;
  OwnFile out_;  // never through a link at the journal's name
  std::optional<std::filesystem::path> path_;
  std::vector<Open> open_;
  bool dead_ = false;
  int64_t last_input_ = 0;
  int64_t quiet_day_ = -1;  // the day of longest_quiet_, in days of local time
  int64_t longest_quiet_ = 0;
  bool running_ = false;
  uint64_t bytes_ = 0;
  std::function<bool(EngineCost&)> take_cost_;
  bool counted_ = false;  // the engine told a cost in this run
  EngineCost hour_cost_, run_cost_;
  int64_t hour_from_ = 0, run_from_ = 0;
};

}  // namespace qelvo
