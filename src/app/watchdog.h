// The watchdog of a run: a run that makes no click, no key and no hand-back for a set time is
// waiting for a screen that will not come. The time counts from the start of the run, the wait
// for the game window included. The watchdog says what it waited for (the last search,
// its region and words), keeps the evidence (the last log lines, the last frame when the plugin
// can give one) and hands back to the task list; the third time within an hour it stops the run.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/journal_file.h"
#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// The settings key: section [看门狗] of the settings file, its minutes (0 turns it off).
inline constexpr const char* kWatchdogMinutesKey = "分钟";
inline constexpr int kWatchdogDefaultMinutes = 10;
// The minutes set in `settings_file`; the default when the file or key is missing or not a
// whole number from 0 up.
int ReadWatchdogMinutes(const std::filesystem::path& settings_file);

// Passes every log line on and keeps the last ones, stamped as the log file has them.
class LogTail : public LogSink {
 public:
  static constexpr size_t kLines = 200;
  LogTail(LogSink& next, Clock& clock) : next_(next), clock_(clock) {}
  void AppendLog(std::string_view message) override;
  // The kept lines, oldest first.
  std::vector<std::string> Lines() const;

 private:
  LogSink& next_;
  Clock& clock_;
  std::vector<std::string> ring_;
  size_t next_slot_ = 0;
};

class RunWatch : public SessionWatch {
 public:
  struct Settings {
    int minutes = 0;  // 0: no watchdog, only the journal's quiet stretches
    std::filesystem::path evidence_dir;
    int evidence_keep_days = kDefaultEvidenceKeepDays;  // EvidenceKeepDays (app/log_folder.h)
    // Writes the last frame as PNG to the path; false when the plugin cannot.
    std::function<bool(const std::filesystem::path&)> save_frame;
  };

  // `journal` and `tail` may be null.
  RunWatch(Clock& clock, LogSink& log, JournalFile* journal, const LogTail* tail,
           Settings settings);

  void Input() override;
  void Search(std::string_view verb, Region r, std::string_view words) override;
  void Wait() override;
  void HandedBack() override;

  // The start button's wait for the game window: while it lasts, the watchdog says once that
  // no game window came and keeps the evidence, and the wait goes on (there is no task list to
  // hand back to). Its end (the window bound) counts as progress.
  void WaitingForGameWindow(bool waiting);

  // The watchdog stopped the run (its StopSignal is on its way up).
  bool stopped_run() const { return stopped_run_; }

  static constexpr int64_t kHourMs = 3600 * 1000;
  static constexpr int kActionsToStop = 3;

 private:
  void Act(int64_t now);
  std::string SaveEvidence(int64_t now);

  Clock& clock_;
  LogSink& log_;
  JournalFile* journal_;
  const LogTail* tail_;
  Settings settings_;
  int64_t limit_ms_;
  int64_t last_progress_ = 0;  // the run's start, its last click, key or hand-back
  bool waiting_for_window_ = false;
  bool said_no_window_ = false;
  std::string verb_, words_;
  int region_[4] = {0, 0, 0, 0};
  std::deque<int64_t> actions_;
  bool stopped_run_ = false;
};

}  // namespace qelvo
