/*
 * Builds the state of the instances in a run directory from the files they leave behind.
 * FleetReader::Read finds the names, picks each instance's newest journal and log by date, and
 * parses them again only when the path or the version differs from what its cache holds. The
 * cached part is then copied and completed with what depends on the present moment: quiet time,
 * recent deaths and the stuck mark. Timestamps inside the files are local time in milliseconds,
 * while file times are compared with the caller's now_ms.
 */
#include "console/fleet.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/log_folder.h"
#include "app/watchdog.h"
#include "core/clock.h"
#include "core/codepage.h"
#include "core/file_read.h"
#include "core/file_stamp.h"
#include "core/ini.h"
#include "web/login.h"

namespace qelvo::console {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int64_t kHourMs = 3600 * 1000;
// Bounds the work per log. If the last lines are so long that fewer than the wanted number fit
// into this piece, fewer are returned.
constexpr size_t kTailBytes = 16 * 1024;

// A missing key and a value that is not a string both give an empty string, so odd journal lines
// do not throw here.
std::string Str(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "YYYY-MM-DD HH:MM:SS.mmm" to local milliseconds; -1 when it is not one.
int64_t TimeOf(const std::string& t) {
  int64_t ms = 0;
  if (t.size() < 19 || !ParseLocalTime(t.substr(0, 19), ms)) return -1;
  // Milliseconds count only when the text has exactly 23 characters: a time ending in ".250" adds
  // 250. With any other length from 19 up, the first 19 characters decide alone.
  if (t.size() == 23 && t[19] == '.') ms += std::atoi(t.c_str() + 20);
  return ms;
}

std::string U8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The newest file of `folder` whose name is a date followed by `suffix`.
fs::path NewestDayFile(const fs::path& folder, const std::string& suffix) {
  std::string best;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = U8(it->path().filename());
    // The exact length keeps the two kinds of day file apart: for ".log" a name must have 14
    // characters, so a longer name that merely ends the same way does not match.
    if (name.size() != 10 + suffix.size() || name.compare(10, suffix.size(), suffix) != 0) continue;
    if (name[4] != '-' || name[7] != '-') continue;
    // Year, month and day stand in fixed places with leading zeros, so the greatest name in byte
    // order is also the newest date.
    if (name > best) best = name;
  }
  return best.empty() ? fs::path() : folder / PathFromUtf8(best);
}

bool IsPlainFile(const fs::path& file) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a regular file is refused as well. A
  // missing file gives another type and thus false.
  return fs::symlink_status(file, ec).type() == fs::file_type::regular;
}

// The last `lines` lines of a log file (UTF-8, CR LF), read from its end.
std::vector<std::string> TailLines(const fs::path& file, size_t lines) {
  std::vector<std::string> out;
  if (!IsPlainFile(file)) return out;
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return out;
  const std::streamoff size = in.tellg();
  // A file of 20000 bytes is read from 3616 on (20000 - 16384). The piece then most likely begins
  // inside a line, which is why its first line is dropped.
  const std::streamoff from = size > static_cast<std::streamoff>(kTailBytes)
                                  ? size - static_cast<std::streamoff>(kTailBytes)
                                  : 0;
  in.seekg(from);
  std::string text(static_cast<size_t>(size - from), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The file can have become shorter since its size was taken; only the bytes really read are
  // kept.
  text.resize(static_cast<size_t>(in.gcount()));
  std::istringstream s(text);
  std::string line;
  bool first = from > 0;  // a line cut by the start of the piece is left out
  while (std::getline(s, line)) {
    if (first) {
      first = false;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    out.push_back(std::move(line));
    // Keeps a sliding window: once there is one line too many, the oldest goes.
    if (out.size() > lines) out.erase(out.begin());
  }
  return out;
}

int64_t WallMs(const FileVersion& v) {
  // Nanoseconds to milliseconds. The result is subtracted from now_ms, so both must count from the
  // same epoch.
  return v.modified_ns / 1000000;
}

}  // namespace

// Splits and trims the raw GBK bytes and converts only the names. The last ']' of the line closes
// the name, because the second byte of a GBK character can have the value of ']' too. Repeated
// sections are listed once, at their first place.
std::vector<std::string> IniSections(std::string_view gbk_text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < gbk_text.size()) {
    size_t end = gbk_text.find('\n', pos);
    if (end == std::string_view::npos) end = gbk_text.size();
    std::string_view line = gbk_text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.size() < 2 || line.front() != '[') continue;
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0) continue;
    std::string name = CodePageToUtf8(line.substr(1, close - 1));
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

// Names from the two ini files come first, because a folder name may be only the file-safe form of
// a name. The set of SafeFileName results then tells which log folders are already covered, so
// that no instance appears twice.
std::vector<std::string> FindInstances(const fs::path& run_dir) {
  std::vector<std::string> names;
  std::set<std::string> folders;
  auto add = [&](const std::string& name) {
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
    folders.insert(SafeFileName(name));
  };
  const FileRead zh = ReadWholeFile(run_dir / "zh.ini", kIniSizeLimit);
  if (zh.ok())
    for (const std::string& s : IniSections(zh.bytes)) add(s);
  add(IniRead(run_dir / "pz.ini", "qbpz", "当前窗口"));
  std::vector<std::string> more;
  std::error_code ec;
  for (fs::directory_iterator it(run_dir / kLogsFolderName, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code e2;
    // Only real directories count; links to directories and loose files are passed over.
    if (fs::symlink_status(it->path(), e2).type() != fs::file_type::directory) continue;
    const std::string name = U8(it->path().filename());
    if (!folders.count(name)) more.push_back(name);
  }
  // Directory iteration has no defined order, so the names are sorted to keep the list the same
  // from one call to the next.
  std::sort(more.begin(), more.end());
  for (const std::string& m : more) add(m);
  return names;
}

std::vector<std::string> ListProfiles(const fs::path& run_dir) {
  std::vector<std::string> out;
  const std::string list = IniRead(run_dir / "pz.ini", "qbpz", "name");
  size_t pos = 0;
  // With <= the part after the last bar is handled too, and an empty list gives one empty part,
  // which is skipped. "a|1|b|a" yields a and b.
  while (pos <= list.size()) {
    size_t bar = list.find('|', pos);
    if (bar == std::string::npos) bar = list.size();
    std::string part = list.substr(pos, bar - pos);
    if (!part.empty() && part != "1" && std::find(out.begin(), out.end(), part) == out.end())
      out.push_back(std::move(part));
    pos = bar + 1;
  }
  return out;
}

// What one instance's files gave at their last change.
struct FleetReader::Cache {
  fs::path journal;
  FileVersion journal_version;
  InstanceState parsed;  // the journal's part
  std::vector<int64_t> deaths;
  int64_t last_line_ms = -1;
  fs::path log;
  FileVersion log_version;
  std::vector<std::string> tail;
};

FleetReader::FleetReader(fs::path run_dir) : run_dir_(std::move(run_dir)) {}
FleetReader::~FleetReader() = default;

namespace {

// The day's bands as a card's timeline can show them: the hub is the timeline's ground, and
// bands of one kind less than a minute apart are one band, named after its first few activities.
std::vector<report::Band> CompactBands(const std::vector<report::Band>& in) {
  constexpr int64_t kJoinMs = 60000;
  constexpr size_t kNames = 3;
  std::vector<report::Band> out;
  std::vector<size_t> names;  // per band of out: how many names its label holds
  for (const report::Band& b : in) {
    if (b.kind == report::BandKind::kHub) continue;
    // Only the last band kept is compared, and skipped hub bands do not part two neighbours. A gap
    // of 59999 ms joins and one of 60000 ms does not; overlapping bands give a negative gap and
    // join.
    if (!out.empty() && out.back().kind == b.kind && b.from - out.back().to < kJoinMs) {
      report::Band& last = out.back();
      last.to = std::max(last.to, b.to);
      if (last.label.find(b.label) == std::string::npos) {
        // The count runs one past kNames so that the ellipsis is added once: the second and third
        // names are appended, the fourth adds "……" and brings the count to 4, and later ones
        // change nothing.
        if (names.back() < kNames) {
          last.label += "、" + b.label;
        } else if (names.back() == kNames) {
          last.label += "……";
        }
        ++names.back();
      }
      continue;
    }
    out.push_back(b);
    names.push_back(1);
  }
  return out;
}

// Goes through the journal twice. The first pass plays the events in order to find the run state,
// the open activities and the last incident; the second lets the report builder make the day's
// counts and bands. The caller hands in a fresh InstanceState, as fields without an event keep
// their value.
void ParseJournal(const std::string& bytes, const std::string& folder, const fs::path& dir,
                  InstanceState& s, std::vector<int64_t>& deaths, int64_t& last_ms) {
  struct Open {
    std::string label, t;
  };
  std::vector<Open> open;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    // Parsing without exceptions gives a discarded value for a broken line, for instance one still
    // being written, and the object test then skips it.
    Json j = Json::parse(line, nullptr, false);
    if (!j.is_object()) continue;
    const std::string t = Str(j, "t"), ev = Str(j, "event");
    const int64_t ms = TimeOf(t);
    if (ms < 0) continue;
    last_ms = std::max(last_ms, ms);
    s.last_line_t = t;
    if (ev == "run_start") {
      s.running = true;
      s.since = t;
      s.stop_why.clear();
      // A run that broke off leaves activities without an end; they must not show up as open in
      // the next run.
      open.clear();
    } else if (ev == "run_stop") {
      s.running = false;
      s.since = t;
      s.stop_why = Str(j, "why");
      open.clear();
    } else if (ev == "begin") {
      open.push_back({Str(j, "kind") + "·" + Str(j, "name"), t});
    } else if (ev == "end") {
      const std::string label = Str(j, "kind") + "·" + Str(j, "name");
      // Searches from the innermost activity outwards and also closes whatever was opened inside
      // the match. With A, B, C open, the end of B leaves A. An end without a match changes
      // nothing.
      for (size_t i = open.size(); i-- > 0;) {
        if (open[i].label == label) {
          open.resize(i);
          break;
        }
      }
    } else if (ev == "death") {
      deaths.push_back(ms);
    } else if (ev == "signin_failed") {
      s.sign_in_failure = {t, Str(j, "outcome"), Str(j, "why")};
    } else if (ev == "watchdog") {
      Incident inc;
      inc.at = t;
      inc.action = Str(j, "action");
      if (j.contains("search") && j["search"].is_object()) {
        const Json& q = j["search"];
        inc.what = Str(q, "verb");
        if (q.contains("region") && q["region"].is_array()) {
          std::string r;
          for (const Json& v : q["region"]) {
            if (!r.empty()) r += ",";
            r += v.is_number() ? std::to_string(v.get<int64_t>()) : "?";
          }
          inc.what += " " + r;
        }
        inc.what += " “" + Str(q, "words") + "”";
      }
      // The picture stays empty when the name holds ".." or no regular PNG file of that name
      // exists, so the page gets no path to a missing picture.
      const std::string evidence = Str(j, "evidence");
      std::error_code ec;
      if (!evidence.empty() && evidence.find("..") == std::string::npos &&
          IsPlainFile(dir / PathFromUtf8(evidence + ".png")))
        inc.picture = folder + "/" + evidence + ".png";
      if (j.contains("within_hour") && j["within_hour"].is_number_integer())
        inc.within_hour = j["within_hour"].get<int>();
      // Each later incident replaces the one before, so the newest remains.
      s.incident = std::move(inc);
    }
  }
  if (s.running && !open.empty()) {
    s.activity = open.back().label;
    s.activity_since = open.back().t;
  }
  // The first stream has been read to its end, so the builder gets a new one over the same bytes.
  std::istringstream again(bytes);
  report::Builder builder;
  builder.Read(again);
  report::Report r = builder.Finish();
  // The counts describe the last day of the report. Without any day they keep their zeros.
  if (!r.days.empty()) {
    report::Day& d = r.days.back();
    s.day = d.date;
    s.tasks_done = d.tasks_done;
    s.kills = 0;
    for (const auto& [family, n] : d.kills_by_family) s.kills += n;
    s.deaths = d.deaths;
    s.events = d.events_joined;
    s.hand_backs = d.hand_backs;
    s.watchdog_actions = d.watchdog_actions;
    s.bands = CompactBands(d.bands);
    s.marks = std::move(d.marks);
  }
}

}  // namespace

FleetState FleetReader::Read(int64_t now_ms) {
  FleetState fleet;
  fleet.watchdog_minutes = ReadWatchdogMinutes(run_dir_ / kSettingsFileName);
  std::set<std::string> seen;
  for (const std::string& name : FindInstances(run_dir_)) {
    const fs::path dir = InstanceLogDir(run_dir_, name);
    const std::string folder = U8(dir.filename());
    seen.insert(folder);
    std::unique_ptr<Cache>& c = cache_[folder];
    if (!c) c = std::make_unique<Cache>();

    const fs::path journal = NewestDayFile(dir, ".journal.jsonl");
    // The version is taken before the content is read. A line added in between then shows as a
    // change at the next Read instead of being missed.
    const FileVersion jv = StampFile(journal).version;
    // The path is compared as well, because a new day brings a new file. Everything parsed is
    // reset first, so nothing of the old journal remains if the new one is absent or unreadable.
    if (journal != c->journal || !(jv == c->journal_version)) {
      c->journal = journal;
      c->journal_version = jv;
      c->parsed = InstanceState{};
      c->deaths.clear();
      c->last_line_ms = -1;
      if (!journal.empty()) {
        const FileRead r = ReadWholeFile(journal);
        if (r.ok()) ParseJournal(r.bytes, folder, dir, c->parsed, c->deaths, c->last_line_ms);
      }
    }
    const fs::path log = NewestDayFile(dir, ".log");
    const FileVersion lv = StampFile(log).version;
    if (log != c->log || !(lv == c->log_version)) {
      c->log = log;
      c->log_version = lv;
      c->tail = log.empty() ? std::vector<std::string>() : TailLines(log, kLogLines);
    }

    // Works on a copy: the cached state must stay as parsed, or deaths_last_hour would grow with
    // every Read.
    InstanceState s = c->parsed;
    s.name = name;
    s.folder = folder;
    s.profile = IniRead(run_dir_ / "zh.ini", name, "配置");
    s.log_tail = c->tail;
    // A file time ahead of now_ms counts as quiet for 0 ms, since -1 is kept for "no log".
    s.quiet_ms = lv.exists ? std::max<int64_t>(0, now_ms - WallMs(lv)) : -1;
    // The instance's own clock may be another than the machine's (a scenario's): its "now" is
    // its newest line plus the time since that line was written.
    int64_t inst_now = -1;
    if (c->last_line_ms >= 0) {
      // If the newest line says 09:00:00 and the journal was last written 30 s ago, the instance's
      // time is 09:00:30.
      inst_now = c->last_line_ms + std::max<int64_t>(0, now_ms - WallMs(c->journal_version));
      if (!s.activity_since.empty()) s.activity_ms = inst_now - TimeOf(s.activity_since);
      for (int64_t d : c->deaths)
        if (d > inst_now - kHourMs) ++s.deaths_last_hour;
    }
    // Stuck: the log has been quiet longer than the watchdog's time, or the watchdog acted
    // within that time (a run it handed back may log on while it waits for the same screen).
    const int64_t watch_ms = int64_t{fleet.watchdog_minutes} * 60000;
    const bool recent_incident =
        !s.incident.at.empty() && inst_now >= 0 && inst_now - TimeOf(s.incident.at) < watch_ms;
    // With the watchdog's minutes at 0 no instance is stuck; without that test any quiet time
    // above 0 would count.
    s.stuck = s.running && watch_ms > 0 && (s.quiet_ms > watch_ms || recent_incident);
    if (s.running) ++fleet.running;
    if (s.stuck) ++fleet.stuck;
    // Counts instances, not deaths: three deaths in one instance add one.
    if (s.deaths_last_hour > 0) ++fleet.dead_last_hour;
    fleet.instances.push_back(std::move(s));
  }
  // Drops the cache of instances whose folder was not met in this pass, so it does not grow with
  // names long gone.
  for (auto it = cache_.begin(); it != cache_.end();)
    it = seen.count(it->first) ? std::next(it) : cache_.erase(it);
  return fleet;
}

}  // namespace qelvo::console
