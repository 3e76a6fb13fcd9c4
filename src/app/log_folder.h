// Where the log files lie and how long they are kept. Each instance writes its own folder beside
// the program, logs/<instance name>/, one file a day named after the day, so instances started
// from one folder never share a file. Other per-instance files belong in the same folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace qelvo {

// The folder of all logs, in the run directory.
inline constexpr const char* kLogsFolderName = "logs";
// The folder name of an instance whose window has no caption.
inline constexpr const char* kUnnamedInstance = "unnamed";
// In the settings file: how many days of logs are kept.
inline constexpr const char* kLogSection = "日志";
inline constexpr const char* kLogKeepDaysKey = "保留天数";
inline constexpr int kDefaultLogKeepDays = 7;
// The watchdog's evidence, a folder in the instance's: section [看门狗] of the settings file says
// how many days of it are kept; and it never holds more than kEvidenceMaxBytes.
inline constexpr const char* kEvidenceFolderName = "evidence";
inline constexpr const char* kWatchdogSection = "看门狗";
inline constexpr const char* kEvidenceKeepDaysKey = "证据天数";
inline constexpr int kDefaultEvidenceKeepDays = 7;
inline constexpr uint64_t kEvidenceMaxBytes = 50'000'000;

// `name` as a file name valid on Windows and on Linux. A name that is already valid stays as it
// is. Otherwise the characters no file name may hold become "_", a device name ("CON", "lpt1.x")
// gets a "_" in front, trailing dots and blanks become "_", and a "~" with eight hex digits of the
// name's hash follows, so two names made safe do not meet in one name. Long names are cut to a
// length every file system takes. An empty name gives kUnnamedInstance.
std::string SafeFileName(std::string_view name);

// The folder of the instance named `instance` (its window caption): run_dir/logs/<safe name>.
std::filesystem::path InstanceLogDir(const std::filesystem::path& run_dir,
                                     std::string_view instance);

// The log file name of the day of `t`: "YYYY-MM-DD.log"; compressed, with ".gz" after it.
std::string DayLogName(const LocalTime& t);

// Days of logs kept: "保留天数" of [日志] in the settings file, default 7 when missing or not a
// number of zero or more.
int LogKeepDays(const std::filesystem::path& run_dir);
// Days of evidence kept: "证据天数" of [看门狗] in the settings file, by the same rule.
int EvidenceKeepDays(const std::filesystem::path& run_dir);

// Tidies one instance's folder on the day `today`: deletes the day logs and journals (compressed
// or not, and compressions left unfinished) more than `keep_days` days older than today,
// compresses each remaining log and journal of a day before today, and prunes the evidence
// folder (PruneEvidence). Files of any other name, and links of any name, are left alone: the
// tidying never reaches through a link, and its temporary files are made new under names of
// their own.
void TidyLogFolder(const std::filesystem::path& folder, const LocalTime& today, int keep_days,
                   int evidence_keep_days = kDefaultEvidenceKeepDays);

// Deletes the watchdog's evidence files in `dir` ("YYYY-MM-DD_HH-MM-SS.log" and ".png") more than
// `keep_days` days older than `today`, then the oldest ones until those left hold at most
// `max_bytes`. The files of the stamp `spare` (the evidence just written) are always kept.
void PruneEvidence(const std::filesystem::path& dir, const LocalTime& today, int keep_days,
                   uint64_t max_bytes = kEvidenceMaxBytes, std::string_view spare = {});

}  // namespace qelvo
