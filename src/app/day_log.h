// The log file of the main window: one file per instance and day (see app/log_folder.h), written
// in the background. Lines are kept in memory and written out in one piece at least once a
// second, when the log is flushed (the end and the stop of a run) and when it is destroyed; each
// piece is whole lines and is handed to the system in one write, so a reader or another writer
// never sees part of a line. A crash loses at most the lines of the last second.
//
// The day of a line is the day of its time stamp (the run's clock), so the file changes at the
// run's midnight; a line never goes to a day before the newest day written. Opening the file of a
// new day or a new instance tidies that instance's folder in the background: old days are
// deleted, closed days compressed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/clock.h"
#include "core/own_file.h"

namespace qelvo {

class DayLog {
 public:
  explicit DayLog(std::filesystem::path run_dir);
  ~DayLog();  // writes what is held, then waits for a tidy under way
  DayLog(const DayLog&) = delete;
  DayLog& operator=(const DayLog&) = delete;

  // The instance's name (the window caption) from now on. Lines added before the first name
  // wait for it for up to a second, so the start-up's first lines land in the instance's folder.
  void SetInstance(std::string_view name);
  // Adds `text` (whole lines) stamped at `at`.
  void Add(const LocalTime& at, std::string_view text);
  // Writes every line added so far; returns when they are in the file.
  void Flush();
  // The folder of the instance's log files.
  std::filesystem::path folder() const;

 private:
  using Steady = std::chrono::steady_clock;
  struct Piece {
    std::optional<std::string> instance;  // none until the first name
    LocalTime day;
    int64_t day_number;
    std::string text;
    Steady::time_point since;  // when its first line came
  };

  void FlushLoop();
  void WriteOut(bool all);
  void Write(const Piece& piece);  // write_mu_ held
  void StartTidy(const std::filesystem::path& folder, const LocalTime& today);

  const std::filesystem::path run_dir_;

  mutable std::mutex mu_;
  std::condition_variable wake_;
  bool closing_ = false;
  std::optional<std::string> instance_;
  int64_t newest_day_ = INT64_MIN;  // the latest day of any line, as a day number
  LocalTime newest_;
  std::deque<Piece> pending_;

  std::mutex write_mu_;  // one writer of the file at a time, in order
  OwnFile out_;          // never through a link at the day file's name
  std::filesystem::path out_path_;
  std::filesystem::path tidied_folder_;
  int64_t tidied_day_ = INT64_MIN;
  std::thread tidy_;

  std::thread flusher_;  // last: starts once everything above is ready
};

}  // namespace qelvo
