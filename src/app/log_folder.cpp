/*
 * Turns an instance name into the folder of its daily logs and keeps that folder small.
 * SafeFileName makes the name usable as one path part, and InstanceLogDir puts it under the run
 * directory. DayLogName writes the dated names that DayOfFile parses back, so TidyLogFolder judges
 * age by file name and not by file times. Nothing is remembered between calls.
 */
#include "app/log_folder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/gzip.h"
#include "core/ini.h"
#include "web/login.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

// Bytes of a name made safe, before its hash; far below what any file system takes.
constexpr size_t kMaxNameBytes = 100;
constexpr int64_t kMsPerDay = 86400000;

// Names Windows keeps for devices, with or without an extension.
constexpr const char* kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
constexpr std::string_view kForbidden = "<>:\"/\\|?*";

// Compares only the part before the first dot, ignoring ASCII case: "lpt1.tar.gz" is tested as
// "lpt1" and matches, while "COM10" differs in length and does not.
bool IsDeviceName(std::string_view name) {
  const std::string_view base = name.substr(0, name.find('.'));
  for (const char* device : kDeviceNames) {
    const std::string_view d = device;
    if (base.size() != d.size()) continue;
    if (std::equal(base.begin(), base.end(), d.begin(), [](char a, char b) {
          return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
        }))
      return true;
  }
  return false;
}

uint32_t Fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  // Unsigned bytes keep UTF-8 values above 0x7F from being sign-extended into the hash.
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// The day number of "YYYY-MM-DD" at the start of `name`, when the name is a day file:
// "YYYY-MM-DD.log", "YYYY-MM-DD.log.gz" or a compression left unfinished, "YYYY-MM-DD.log.gz.tmp".
bool DayOfFile(const std::string& name, int64_t& day, bool& plain) {
  // Ten characters of date and four of ".log"; the check also keeps substr(10) within the name.
  if (name.size() < 14) return false;
  const std::string rest = name.substr(10);
  if (rest != ".log" && rest != ".log.gz" && rest != ".log.gz.tmp") return false;
  int64_t ms;
  if (!ParseLocalTime(name.substr(0, 10) + " 00:00:00", ms)) return false;
  day = ms / kMsPerDay;
  plain = rest == ".log";
  return true;
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  if (name.empty()) return kUnnamedInstance;
  std::string safe(name);
  for (char& c : safe) {
    if (static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos)
      c = '_';
  }
  if (safe.size() > kMaxNameBytes) {
    // safe[cut] is the first byte dropped. With 34 characters of three bytes, byte 100 lies inside
    // the last one, so cut moves back to 99 and 33 whole characters stay.
    size_t cut = kMaxNameBytes;
    // Never in the middle of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
    safe.resize(cut);
  }
  // Runs after the cut, which may itself expose a dot or blank at the end. "a. ." becomes "a___".
  for (size_t i = safe.size(); i > 0 && (safe[i - 1] == '.' || safe[i - 1] == ' '); --i)
    safe[i - 1] = '_';
  if (IsDeviceName(safe)) safe = "_" + safe;
  if (safe == name) return safe;
  char hash[16];
  // The hash is of the original name: "a:b" and "a?b" both become "a_b" but get different
  // suffixes.
  std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(Fnv1a(name)));
  return safe + hash;
}

fs::path InstanceLogDir(const fs::path& run_dir, std::string_view instance) {
  const std::string safe = SafeFileName(instance);
  return run_dir / kLogsFolderName /
         fs::path(std::u8string(reinterpret_cast<const char8_t*>(safe.data()), safe.size()));
}

std::string DayLogName(const LocalTime& t) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d.log", t.year, t.month, t.day);
  return name;
}

int LogKeepDays(const fs::path& run_dir) {
  const std::string value = IniRead(run_dir / kSettingsFileName, kLogSection, kLogKeepDaysKey);
  // Five digits at most keep std::stoi in range. "0" is accepted and keeps only today's file.
  if (value.empty() || value.size() > 5 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return kDefaultLogKeepDays;
  return std::stoi(value);
}

void TidyLogFolder(const fs::path& folder, const LocalTime& today, int keep_days) {
  const int64_t today_day = FromLocalTime(today.year, today.month, today.day, 0, 0, 0) / kMsPerDay;
  std::error_code ec;
  // Files are collected first and changed afterwards, so the folder is not altered while it is
  // being iterated. A folder that cannot be opened leaves both lists empty.
  std::vector<fs::path> expired, closed;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    int64_t day;
    bool plain;
    if (!DayOfFile(it->path().filename().string(), day, plain)) continue;
    // With keep_days 7 on the 20th, the file of the 12th is 8 days old and expires; that of the
    // 13th is 7 days old and is compressed if still plain. Today's and later days match neither
    // branch.
    if (today_day - day > keep_days)
      expired.push_back(it->path());
    else if (plain && day < today_day)
      closed.push_back(it->path());
  }
  for (const fs::path& file : expired) fs::remove(file, ec);
  for (const fs::path& file : closed) {
    fs::path gz = file;
    gz += ".gz";
    GzipFileInto(file, gz);
  }
}

}  // namespace qelvo
