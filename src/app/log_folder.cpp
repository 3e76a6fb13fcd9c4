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

// The day number of the date "YYYY-MM-DD".
bool DayNumberOf(const std::string& date, int64_t& day) {
  int64_t ms;
  if (date.size() != 10 || !ParseLocalTime(date + " 00:00:00", ms)) return false;
  day = ms / kMsPerDay;
  return true;
}

enum class DayFile { kLog, kJournal, kCompressed, kUnfinished };

// The day number of "YYYY-MM-DD" at the start of `name`, when the name is a file of a day: its log
// "YYYY-MM-DD.log", its journal "YYYY-MM-DD.journal.jsonl", either compressed (".gz" after it), or
// a compression left unfinished (".gz." + anything + ".tmp"; an older version wrote ".gz.tmp").
bool DayOfFile(const std::string& name, int64_t& day, DayFile& kind) {
  if (name.size() < 14) return false;
  const std::string rest = name.substr(10);
  if (rest == ".log") {
    kind = DayFile::kLog;
  } else if (rest == ".journal.jsonl") {
    kind = DayFile::kJournal;
  } else if (rest == ".log.gz" || rest == ".journal.jsonl.gz") {
    kind = DayFile::kCompressed;
  } else if ((rest.rfind(".log.gz", 0) == 0 || rest.rfind(".journal.jsonl.gz", 0) == 0) &&
             rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".tmp") == 0) {
    kind = DayFile::kUnfinished;
  } else {
    return false;
  }
  return DayNumberOf(name.substr(0, 10), day);
}

bool IsRegularNotLink(const fs::directory_entry& e) {
  std::error_code ec;
  return e.symlink_status(ec).type() == fs::file_type::regular;
}

// A whole number of zero or more, at most five digits; `fallback` otherwise.
int DaysSetting(const std::string& value, int fallback) {
  if (value.empty() || value.size() > 5 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return fallback;
  return std::stoi(value);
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
  return DaysSetting(IniRead(run_dir / kSettingsFileName, kLogSection, kLogKeepDaysKey),
                     kDefaultLogKeepDays);
}

int EvidenceKeepDays(const fs::path& run_dir) {
  return DaysSetting(IniRead(run_dir / kSettingsFileName, kWatchdogSection, kEvidenceKeepDaysKey),
                     kDefaultEvidenceKeepDays);
}

void TidyLogFolder(const fs::path& folder, const LocalTime& today, int keep_days,
                   int evidence_keep_days) {
  const int64_t today_day = FromLocalTime(today.year, today.month, today.day, 0, 0, 0) / kMsPerDay;
  std::error_code ec;
  std::vector<fs::path> expired, closed;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsRegularNotLink(*it)) continue;
    int64_t day;
    DayFile kind;
    if (!DayOfFile(it->path().filename().string(), day, kind)) continue;
    if (today_day - day > keep_days)
      expired.push_back(it->path());
    else if ((kind == DayFile::kLog || kind == DayFile::kJournal) && day < today_day)
      closed.push_back(it->path());
  }
  for (const fs::path& file : expired) fs::remove(file, ec);
  for (const fs::path& file : closed) {
    fs::path gz = file;
    gz += ".gz";
    GzipFileInto(file, gz);
  }
  PruneEvidence(folder / kEvidenceFolderName, today, evidence_keep_days);
}

void PruneEvidence(const fs::path& dir, const LocalTime& today, int keep_days, uint64_t max_bytes,
                   std::string_view spare) {
  const int64_t today_day = FromLocalTime(today.year, today.month, today.day, 0, 0, 0) / kMsPerDay;
  struct File {
    std::string name;
    fs::path path;
    uint64_t bytes;
  };
  std::vector<File> kept;
  std::error_code ec;
  // A link in place of the folder is not ours to prune.
  if (fs::symlink_status(dir, ec).type() != fs::file_type::directory) return;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsRegularNotLink(*it)) continue;
    // "YYYY-MM-DD_HH-MM-SS" and an extension.
    const std::string name = it->path().filename().string();
    int64_t day;
    if (name.size() < 20 || name[10] != '_' || name[19] != '.' ||
        !DayNumberOf(name.substr(0, 10), day))
      continue;
    const std::string ext = name.substr(19);
    if (ext != ".log" && ext != ".png" && ext != ".png.part") continue;
    if (today_day - day > keep_days && name.compare(0, 19, spare) != 0) {
      fs::remove(it->path(), ec);
      ec.clear();
      continue;
    }
    const uintmax_t size = it->file_size(ec);
    kept.push_back({name, it->path(), ec ? 0 : static_cast<uint64_t>(size)});
    ec.clear();
  }
  uint64_t total = 0;
  for (const File& f : kept) total += f.bytes;
  // The stamps sort as the times they name: the oldest first.
  std::sort(kept.begin(), kept.end(), [](const File& a, const File& b) { return a.name < b.name; });
  for (const File& f : kept) {
    if (total <= max_bytes) break;
    if (!spare.empty() && f.name.compare(0, 19, spare) == 0) continue;
    if (fs::remove(f.path, ec)) total -= f.bytes;
  }
}

}  // namespace qelvo
