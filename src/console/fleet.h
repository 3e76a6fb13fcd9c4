// What the console knows of a run directory: the instances found in it (the controller's files
// and the log folders) and, for each, what its files tell: the run, the current activity, the
// day's counts and timeline, the last log lines and the watchdog's last incident. The files are
// read again only when they changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/report.h"

namespace qelvo::console {

// The instance names of a run directory: the sections of "zh.ini", "当前窗口" of "pz.ini" and the
// folders of logs/ that belong to no name already found, in that order, each once.
std::vector<std::string> FindInstances(const std::filesystem::path& run_dir);

// The profile names listed in "pz.ini" (as the profile list shows them).
std::vector<std::string> ListProfiles(const std::filesystem::path& run_dir);

// The section names of an ini file's bytes (GBK), as UTF-8, in file order.
std::vector<std::string> IniSections(std::string_view gbk_text);

struct Incident {
  std::string at;       // the journal's time
  std::string action;   // "handback" or "stop"
  std::string what;     // what the run waited for: verb, region, words
  std::string picture;  // the evidence picture, relative to logs/ ("甲/evidence/x.png"); or empty
  int within_hour = 0;
};

// The last sign-in of the instance's automatic start that did not end signed in.
struct SignInFailure {
  std::string at;       // the journal's time; empty with none
  std::string outcome;  // "refused" or "rejected"
  std::string why;      // the sign-in's reason
};

struct InstanceState {
  std::string name;
  std::string folder;   // the folder name under logs/
  std::string profile;  // "配置" in zh.ini
  bool running = false;
  std::string since;  // the start (running) or the end of the last run
  std::string stop_why;
  std::string activity;  // "kind·name" of the innermost open activity, or empty
  std::string activity_since;
  int64_t activity_ms = 0;
  std::string day;  // the date of the newest journal
  int tasks_done = 0, kills = 0, deaths = 0, events = 0, hand_backs = 0, watchdog_actions = 0;
  int deaths_last_hour = 0;
  std::vector<report::Band> bands;
  std::vector<report::Mark> marks;
  std::vector<std::string> log_tail;  // the last 20 log lines
  int64_t quiet_ms = -1;              // since the log last changed; -1 with no log
  bool stuck = false;  // running, and the log quiet or the watchdog acted within its time
  Incident incident;   // at is empty with none
  SignInFailure sign_in_failure;
  std::string last_line_t;  // the time of the newest journal line
};

struct FleetState {
  std::vector<InstanceState> instances;
  int running = 0, stuck = 0, dead_last_hour = 0;
  int watchdog_minutes = 0;
};

// Reads a run directory, keeping what it parsed of each file until the file changes.
class FleetReader {
 public:
  explicit FleetReader(std::filesystem::path run_dir);
  ~FleetReader();
  // `now_ms`: the machine's wall clock (milliseconds since the epoch), for the quiet time.
  FleetState Read(int64_t now_ms);
  const std::filesystem::path& run_dir() const { return run_dir_; }

  static constexpr size_t kLogLines = 20;

 private:
  struct Cache;
  std::filesystem::path run_dir_;
  std::map<std::string, std::unique_ptr<Cache>> cache_;  // by folder
};

}  // namespace qelvo::console
