/*
 * Writes a run's events as JSON lines to a file chosen by the day of each line's time. Activities
 * sit on a stack with their begin lines held back, and FlushBegins writes those once an event
 * shows that something was done. Input also closes the stretch without input and samples the
 * engine's cost. RunStarted resets the counters these rely on, so it comes first; RunStopped ends
 * the open activities, the last quiet stretch and the cost before it writes its own line.
 */
#include "app/journal_file.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace qelvo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr int64_t kDayMs = 24LL * 3600 * 1000;
constexpr int64_t kHourMs = 3600LL * 1000;

std::string_view KindName(ActivityKind kind) {
  switch (kind) {
    case ActivityKind::kTask:
      return "task";
    case ActivityKind::kBoss:
      return "boss";
    case ActivityKind::kEvent:
      return "event";
    case ActivityKind::kFarming:
      break;
  }
  return "farming";
}

std::string_view EndingName(Ending how) {
  switch (how) {
    case Ending::kHandBack:
      return "handback";
    case Ending::kReturn:
      return "return";
    case Ending::kStop:
      break;
  }
  return "stop";
}

}  // namespace

fs::path JournalPath(const fs::path& run_dir, std::string_view instance, const LocalTime& t) {
  char name[40];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d.journal.jsonl", t.year, t.month, t.day);
  return InstanceLogDir(run_dir, instance) / name;
}

std::string JournalTime(int64_t local_ms) {
  const LocalTime t = ToLocalTime(local_ms);
  char text[32];
  // The remainder of a negative time is negative in C++; adding 1000 and reducing again brings it
  // into 0 to 999, so -1 gives 999.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, static_cast<int>(((local_ms % 1000) + 1000) % 1000));
  return text;
}

// One line: the time, the instance and the event first, then the event's own fields.
class JournalFile::Line {
 public:
  // The JSON type keeps its keys in insertion order, so these three lead the line and With appends
  // after them.
  Line(const JournalFile& f, int64_t t, std::string_view event) {
    json_["t"] = JournalTime(t);
    json_["instance"] = f.instance_;
    json_["event"] = event;
  }
  template <typename V>
  Line& With(const char* key, V&& value) {
    json_[key] = std::forward<V>(value);
    return *this;
  }
  // Bytes that are not valid UTF-8 are replaced, where the default handler would throw. The indent
  // of -1 keeps the object on one line.
  std::string Text() const { return json_.dump(-1, ' ', false, Json::error_handler_t::replace); }

 private:
  Json json_;
};

JournalFile::JournalFile(Clock& clock, std::string instance, PathForDay path_for_day,
                         bool named_by_user)
    : clock_(clock),
      instance_(std::move(instance)),
      path_for_day_(std::move(path_for_day)),
      named_by_user_(named_by_user) {}

JournalFile::~JournalFile() = default;

void JournalFile::Write(const std::string& json, int64_t now) {
  const fs::path path = path_for_day_(ToLocalTime(now));
  // Reopens when the path changes and after a failed write, which closed the file. The time passed
  // in picks the path, so a begin line held over midnight is filed under the day the activity
  // began, and the next line switches back.
  if (!path_ || *path_ != path || !out_.is_open()) {
    out_.Close();
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    out_ =
        OwnFile(path, named_by_user_ ? OwnFile::Mode::kAppendNamedByUser : OwnFile::Mode::kAppend);
    path_ = path;
  }
  // A journal that cannot be written must not stop the run: the line is lost, the run goes on.
  if (!out_.Write(json + '\n')) {
    out_.Close();
    return;
  }
  bytes_ += json.size() + 1;
}

void JournalFile::FlushBegins() {
  // Goes from the outermost activity inward. Each line carries the time its activity began, so
  // times in the file can step back.
  for (Open& o : open_) {
    if (o.written) continue;
    o.written = true;
    Line line(*this, o.begun, "begin");
    line.With("kind", KindName(o.kind)).With("name", o.name);
    if (!o.family.empty()) line.With("family", o.family);
    Write(line.Text(), o.begun);
  }
}

void JournalFile::RunStarted(std::string_view why) {
  const int64_t now = clock_.NowLocalMs();
  running_ = true;
  last_input_ = now;
  // Matches no day after 1970, so the run's first stretch starts its day's longest from 0.
  quiet_day_ = -1;
  dead_ = false;
  counted_ = false;
  hour_cost_ = run_cost_ = EngineCost{};
  hour_from_ = run_from_ = now;
  if (take_cost_) {
    EngineCost before;  // what a bind before the run's start cost
    take_cost_(before);
  }
  Write(Line(*this, now, "run_start").With("why", why).Text(), now);
}

void JournalFile::SampleCost(int64_t now, bool run_ends) {
  EngineCost c;
  // Without a new sample there is nothing to do, unless the run is ending with cost already
  // counted: then the totals so far are still written. A run that never got a sample writes no
  // cost lines.
  if (!take_cost_ || !take_cost_(c)) {
    if (!run_ends || !counted_) return;
  } else {
    counted_ = true;
    hour_cost_ += c;
    run_cost_ += c;
  }
  if (!counted_) return;
  // Looked at only on input and at the run's end, so one line may span several hours: with
  // hour_from_ at 10:20 and the next input at 12:05, the line covers from 10:20 and the next one
  // counts from 12:00.
  if (run_ends || now / kHourMs != hour_from_ / kHourMs) {
    WriteCost("hour", hour_from_, hour_cost_, now);
    hour_cost_ = EngineCost{};
    hour_from_ = run_ends ? now : now / kHourMs * kHourMs;
  }
  if (run_ends) WriteCost("run", run_from_, run_cost_, now);
}

void JournalFile::WriteCost(const char* scope, int64_t from, const EngineCost& c, int64_t now) {
  Line line(*this, now, "cost");
  line.With("scope", scope).With("from", JournalTime(from));
  line.With("searches", c.searches).With("frames", c.frames);
  line.With("capture_us", c.capture_us).With("capture_max_us", c.slowest_capture_us);
  line.With("search_us", c.search_us).With("search_max_us", c.slowest_search_us);
  Write(line.Text(), now);
}

void JournalFile::RunStopped(std::string_view why) {
  if (!running_) return;
  while (!open_.empty()) EndActivity(Ending::kStop);
  const int64_t now = clock_.NowLocalMs();
  Quiet(last_input_, now);
  SampleCost(now, true);
  Write(Line(*this, now, "run_stop").With("why", why).Text(), now);
  running_ = false;
}

// The stretch from `from` to `to` without a click or key, cut at midnight; each day's piece is
// written only when it is the longest of its day so far, so the day's longest is the largest
// piece written, at the cost of a few lines a day.
void JournalFile::Quiet(int64_t from, int64_t to) {
  while (from < to) {
    // A stretch from 23:50 to 00:20 gives two pieces, 600000 ms and 1200000 ms. The first is
    // written only if it beats the old day's longest; the second opens a new day at 0, so it is
    // written.
    const int64_t midnight = (from / kDayMs + 1) * kDayMs;
    const int64_t end = std::min(to, midnight);
    const int64_t length = end - from;
    if (from / kDayMs != quiet_day_) {
      quiet_day_ = from / kDayMs;
      longest_quiet_ = 0;
    }
    if (length > longest_quiet_) {
      longest_quiet_ = length;
      FlushBegins();
      Write(Line(*this, end, "quiet").With("from", JournalTime(from)).With("ms", length).Text(),
            end);
    }
    last_input_ = from = end;
  }
}

void JournalFile::Input() {
  FlushBegins();
  const int64_t now = clock_.NowLocalMs();
  Quiet(last_input_, now);
  // Matters when the clock has gone back: Quiet then does nothing and would leave last_input_ in
  // the future.
  last_input_ = now;
  SampleCost(now, false);
}

void JournalFile::SignInFailed(std::string_view outcome, std::string_view why) {
  const int64_t now = clock_.NowLocalMs();
  Write(Line(*this, now, "signin_failed").With("outcome", outcome).With("why", why).Text(), now);
}

void JournalFile::Watchdog(std::string_view action, std::string_view verb, const int (&region)[4],
                           std::string_view words, std::string_view evidence, int within_hour) {
  FlushBegins();
  const int64_t now = clock_.NowLocalMs();
  Line line(*this, now, "watchdog");
  line.With("action", action);
  if (!verb.empty()) {
    line.With("search", Json{{"verb", verb},
                             {"region", Json::array({region[0], region[1], region[2], region[3]})},
                             {"words", words}});
  }
  line.With("evidence", evidence).With("within_hour", within_hour);
  Write(line.Text(), now);
}

void JournalFile::BeginActivity(ActivityKind kind, std::string_view name, std::string_view family) {
  // Written when the activity first does something (a click, a key, a line of its own): a look
  // that returns having done nothing leaves no lines.
  open_.push_back({kind, std::string(name), std::string(family), clock_.NowLocalMs(), false, {}});
}

void JournalFile::EndActivity(Ending how) {
  if (open_.empty()) return;
  // Only a plain return vanishes without lines; a hand-back or a stop writes the held begin first,
  // so its end line has a partner.
  if (!open_.back().written && how == Ending::kReturn) {
    open_.pop_back();
    return;
  }
  FlushBegins();
  const Open o = std::move(open_.back());
  open_.pop_back();
  const int64_t now = clock_.NowLocalMs();
  Line line(*this, now, "end");
  line.With("kind", KindName(o.kind)).With("name", o.name);
  if (!o.family.empty()) line.With("family", o.family);
  line.With("how", EndingName(how)).With("ms", now - o.begun);
  Write(line.Text(), now);
}

void JournalFile::HandedBack() {
  FlushBegins();
  const int64_t now = clock_.NowLocalMs();
  Write(Line(*this, now, "handback").Text(), now);
}

void JournalFile::PopupClosed(std::string_view name) {
  FlushBegins();
  const int64_t now = clock_.NowLocalMs();
  Write(Line(*this, now, "popup").With("name", name).Text(), now);
}

void JournalFile::Death() {
  // The dialog stays until a revive button is pressed: one death, however often it is seen.
  if (dead_) return;
  // Stays set until Revived or the next RunStarted.
  dead_ = true;
  FlushBegins();
  const int64_t now = clock_.NowLocalMs();
  Write(Line(*this, now, "death").Text(), now);
}

void JournalFile::Revived(std::string_view how) {
  dead_ = false;
  FlushBegins();
  const int64_t now = clock_.NowLocalMs();
  Write(Line(*this, now, "revive").With("how", how).Text(), now);
}

void JournalFile::KillNoticeSeen(std::string_view boss) {
  // The notice stays in the chat for a while: once per boss trip.
  Open* trip = nullptr;
  // Searched from the innermost outward, so a boss trip is found even under activities nested in
  // it.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (it->kind == ActivityKind::kBoss) {
      trip = &*it;
      break;
    }
  }
  // The insert reports false for a name already seen on this trip. With no trip open nothing
  // remembers the name, so each call writes a line.
  if (trip && !trip->kills.insert(std::string(boss)).second) return;
  FlushBegins();
  const int64_t now = clock_.NowLocalMs();
  Line line(*this, now, "kill");
  line.With("boss", boss);
  if (trip && !trip->family.empty()) line.With("family", trip->family);
  Write(line.Text(), now);
}

}  // namespace qelvo
