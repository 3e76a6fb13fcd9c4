#include "report/report.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <tuple>

#include "core/clock.h"

namespace qelvo::report {
namespace {

using Json = nlohmann::json;
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
constexpr const char* kHubLabel = "任务列表";

// "YYYY-MM-DD HH:MM:SS.mmm" (the milliseconds may be left out) to local milliseconds.
bool ParseTime(const std::string& text, int64_t& ms) {
  if (text.size() < 19) return false;
  if (!ParseLocalTime(text.substr(0, 19), ms)) return false;
  if (text.size() == 19) return true;
  if (text.size() != 23 || text[19] != '.') return false;
  int frac = 0;
  // The three digits are read as one whole number: ".045" gives 0, 4 and then 45 ms.
  for (size_t i = 20; i < 23; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    frac = frac * 10 + (text[i] - '0');
  }
  ms += frac;
  return true;
}

std::string DateOf(int64_t ms) {
  const LocalTime t = ToLocalTime(ms);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

std::string ClockOf(int64_t ms) {
  const LocalTime t = ToLocalTime(ms);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

// The start of the day, for local milliseconds. Adding a day before the second remainder keeps
// negative times right: for -1 the time of day is 86399999, so the day starts at -86400000.
int64_t Midnight(int64_t ms) {
  return ms - ((ms % kDayMs) + kDayMs) % kDayMs;
}

// A missing key or a value of another type reads as empty, so an odd journal line does not throw
// here.
std::string Str(const Json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Any other kind, or none, is the hub; Label then drops the name, so such time joins that of the
// task list.
BandKind KindOf(const std::string& kind) {
  if (kind == "task") return BandKind::kTask;
  if (kind == "boss") return BandKind::kBoss;
  if (kind == "event") return BandKind::kEvent;
  if (kind == "farming") return BandKind::kFarming;
  return BandKind::kHub;
}

std::string Label(BandKind kind, const std::string& name, const std::string& family) {
  switch (kind) {
    case BandKind::kTask:
      return "任务·" + name;
    case BandKind::kBoss:
      return family.empty() ? "首领·" + name : "首领·" + family + "·" + name;
    case BandKind::kEvent:
      return "活动·" + name;
    case BandKind::kFarming:
      return "挂机·" + name;
    case BandKind::kHub:
      break;
  }
  return kHubLabel;
}

constexpr int64_t kLongestSilenceMs = 2 * kDayMs;

// The events a run writes, which the replay reads.
bool IsRunEvent(std::string_view event) {
  for (const char* known : {"run_start", "run_stop", "begin", "end", "handback", "popup", "death",
                            "revive", "kill", "quiet", "watchdog", "cost"})
    if (event == known) return true;
  return false;
}

// Replays the events of one instance in time order.
class Replay {
 public:
  Replay(std::map<std::pair<std::string, std::string>, Day>& days, std::string instance)
      : days_(days), instance_(std::move(instance)) {}

  void Take(int64_t t, const Json& j) {
    const std::string event = Str(j, "event");
    // A line of an event this report does not know (a newer program's, or a failed sign-in,
    // written before any run) is skipped as if it were not there: it neither makes a day nor
    // says that a run is going.
    if (!IsRunEvent(event)) return;
    if (started_ && t > prev_) Attribute(prev_, t);
    if (!started_ || t > prev_) prev_ = t;
    started_ = true;
    Day& day = DayAt(t);
    if (event == "run_start") {
      stack_.clear();
      running_ = true;
    } else if (event == "run_stop") {
      stack_.clear();
      running_ = false;
      if (Str(j, "why") == "stop") ++day.stops;
      day.run_ends.push_back({ClockOf(t), Str(j, "why")});
    } else {
      // A day's journal opens in the middle of a run that began the day before.
      running_ = true;
    }
    if (event == "begin") {
      const BandKind kind = KindOf(Str(j, "kind"));
      stack_.push_back({kind, Label(kind, Str(j, "name"), Str(j, "family"))});
      if (kind == BandKind::kEvent) ++day.events_joined;
    } else if (event == "end") {
      if (!stack_.empty()) stack_.pop_back();
      if (KindOf(Str(j, "kind")) == BandKind::kTask && Str(j, "how") != "stop") ++day.tasks_done;
    } else if (event == "handback") {
      ++day.hand_backs;
    } else if (event == "popup") {
      ++day.popups_closed;
    } else if (event == "death") {
      ++day.deaths;
      day.marks.push_back({t - Midnight(t), "death", "死亡"});
    } else if (event == "kill") {
      std::string family = Str(j, "family");
      if (family.empty()) family = "其他";
      ++day.kills_by_family[family];
      day.marks.push_back({t - Midnight(t), "kill", family + "·" + Str(j, "boss")});
    } else if (event == "watchdog") {
      ++day.watchdog_actions;
      day.marks.push_back({t - Midnight(t), "watchdog", "看门狗·" + Str(j, "action")});
    } else if (event == "cost" && Str(j, "scope") == "hour") {
      // The hour lines add up to the day; the run's line repeats them.
      int64_t from = 0;
      if (!ParseTime(Str(j, "from"), from)) from = t;
      Day& d = DayAt(from);
      const auto num = [&j](const char* key) {
        const auto v = j.find(key);
        return v != j.end() && v->is_number_integer() ? v->get<int64_t>() : int64_t{0};
      };
      const int hour = static_cast<int>((from - Midnight(from)) / 3600000);
      for (EngineCostSum* c : {&d.cost, &d.cost_by_hour[std::clamp(hour, 0, 23)]}) {
        c->searches += num("searches");
        c->frames += num("frames");
        c->capture_us += num("capture_us");
        c->search_us += num("search_us");
        c->capture_max_us = std::max(c->capture_max_us, num("capture_max_us"));
        c->search_max_us = std::max(c->search_max_us, num("search_max_us"));
      }
    } else if (event == "quiet") {
      int64_t from = 0;
      const auto ms = j.find("ms");
      if (ParseTime(Str(j, "from"), from) && ms != j.end() && ms->is_number_integer()) {
        Day& d = DayAt(from);
        if (ms->get<int64_t>() > d.longest_quiet_ms) {
          d.longest_quiet_ms = ms->get<int64_t>();
          d.longest_quiet_from = ClockOf(from);
        }
      }
    }
  }

 private:
  struct Open {
    BandKind kind;
    std::string label;
  };

  Day& DayAt(int64_t t) {
    Day& d = days_[{instance_, DateOf(t)}];
    if (d.date.empty()) {
      d.instance = instance_;
      d.date = DateOf(t);
    }
    return d;
  }

  void Attribute(int64_t from, int64_t to) {
    if (!running_) return;
    // A running run writes a line every day at least (its quiet stretches are cut at midnight);
    // a longer silence is a program that ended without its stop line, not time of the run. It
    // also keeps two lines years apart from making a day for every day between them.
    if (to - from > kLongestSilenceMs) return;
    const BandKind kind = stack_.empty() ? BandKind::kHub : stack_.back().kind;
    const std::string& label = stack_.empty() ? std::string(kHubLabel) : stack_.back().label;
    while (from < to) {
      const int64_t midnight = Midnight(from);
      const int64_t end = std::min(to, midnight + kDayMs);
      Day& d = DayAt(from);
      d.run_ms += end - from;
      d.activity_ms[label] += end - from;
      d.activity_kind[label] = kind;
      const int64_t a = from - midnight, b = end - midnight;
      if (!d.bands.empty() && d.bands.back().label == label && d.bands.back().to == a) {
        d.bands.back().to = b;
      } else {
        d.bands.push_back({a, b, kind, label});
      }
      from = end;
    }
  }

  std::map<std::pair<std::string, std::string>, Day>& days_;
  std::string instance_;
  std::vector<Open> stack_;
  bool running_ = false;
  bool started_ = false;
  int64_t prev_ = 0;
};

}  // namespace

// 3725000 ms gives 1:02:05, and the hours run on past 24.
std::string Duration(int64_t ms) {
  const int64_t s = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return text;
}

void Builder::Read(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // Only the time and the instance are looked at now; the rest when the line is replayed.
    const Json j = Json::parse(line, nullptr, false);
    int64_t t = 0;
    if (j.is_discarded() || !j.is_object() || !ParseTime(Str(j, "t"), t) ||
        Str(j, "event").empty()) {
      ++bad_lines_;
      continue;
    }
    // The second field is the arrival order over all Read calls; it settles ties between events of
    // the same millisecond.
    events_.push_back({t, static_cast<int64_t>(events_.size()), Str(j, "instance"), line});
  }
}

Report Builder::Finish() {
  std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
    return std::tie(a.instance, a.t, a.seq) < std::tie(b.instance, b.t, b.seq);
  });
  std::map<std::pair<std::string, std::string>, Day> days;
  std::unique_ptr<Replay> replay;
  const std::string* instance = nullptr;
  for (const Event& e : events_) {
    if (!instance || *instance != e.instance) {
      replay = std::make_unique<Replay>(days, e.instance);
      // Points into events_, which does not change during the loop.
      instance = &e.instance;
    }
    replay->Take(e.t, Json::parse(e.json));
  }
  Report r;
  r.lines = static_cast<int64_t>(events_.size()) + bad_lines_;
  r.bad_lines = bad_lines_;
  // The map's order becomes the report's; dates written as YYYY-MM-DD sort as text just as they do
  // in time.
  for (auto& [key, day] : days) r.days.push_back(std::move(day));
  return r;
}

std::string RunEndReason(const std::string& why) {
  if (why == "returned") return "任务列表没有事可做";
  if (why == "stop") return "停止按钮或控制器停止";
  if (why == "watchdog") return "看门狗停止";
  if (why == "handback") return "任务列表之外交回";
  if (why == "limit") return "场景的时间到了";
  return why.empty() ? "没有记下原因" : why;
}

}  // namespace qelvo::report
