#include "console/notify.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/ini.h"
#include "web/http_request.h"

namespace qelvo::console {
namespace {

using Json = nlohmann::json;
constexpr Event kEvents[] = {Event::kWatchdog, Event::kStoppedByItself, Event::kDeaths,
                             Event::kUnacknowledged, Event::kSignInFailed};
constexpr int kMaxHooks = 20;

}  // namespace

std::string Blank(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& s : secrets) {
    if (s.empty()) continue;
    for (size_t at; (at = text.find(s)) != std::string::npos;) text.replace(at, s.size(), "***");
  }
  return text;
}

const char* EventName(Event e) {
  switch (e) {
    case Event::kWatchdog:
      return "看门狗";
    case Event::kStoppedByItself:
      return "自行停止";
    case Event::kDeaths:
      return "死亡";
    case Event::kUnacknowledged:
      return "未应答";
    case Event::kSignInFailed:
      return "登录失败";
  }
  return "";
}

const char* EventId(Event e) {
  switch (e) {
    case Event::kWatchdog:
      return "watchdog";
    case Event::kStoppedByItself:
      return "run_stopped";
    case Event::kDeaths:
      return "deaths";
    case Event::kUnacknowledged:
      return "unacknowledged";
    case Event::kSignInFailed:
      return "signin_failed";
  }
  return "";
}

NotifySettings ReadNotifySettings(const std::filesystem::path& settings_file) {
  NotifySettings s;
  for (int i = 1; i <= kMaxHooks; ++i) {
    const std::string n = std::to_string(i);
    const std::string url = IniRead(settings_file, kNotifySection, "地址" + n);
    if (url.empty()) continue;
    const UrlParts parts = SplitUrl(url);
    if ((url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) || parts.host.empty() ||
        parts.port == 0) {
      s.problems.push_back("地址" + n + " 不是 http:// 或 https:// 地址：" + url);
      continue;
    }
    Hook hook{url, {}};
    const std::string list = IniRead(settings_file, kNotifySection, "事件" + n);
    size_t pos = 0;
    while (!list.empty() && pos <= list.size()) {
      size_t bar = list.find('|', pos);
      if (bar == std::string::npos) bar = list.size();
      const std::string name = list.substr(pos, bar - pos);
      pos = bar + 1;
      if (name.empty()) continue;
      bool known = false;
      for (Event e : kEvents) {
        if (name == EventName(e)) {
          hook.events.push_back(e);
          known = true;
        }
      }
      if (!known) s.problems.push_back("事件" + n + " 中没有这个事件：" + name);
    }
    if (list.empty()) hook.events.assign(std::begin(kEvents), std::end(kEvents));
    s.hooks.push_back(std::move(hook));
  }
  auto number = [&](const char* key, int fallback, int lo, int hi) {
    const std::string v = IniRead(settings_file, kNotifySection, key);
    if (v.empty()) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (*end != '\0' || n < lo || n > hi) {
      s.problems.push_back(std::string(key) + " 应是 " + std::to_string(lo) + " 到 " +
                           std::to_string(hi) + " 的整数：" + v);
      return fallback;
    }
    return static_cast<int>(n);
  };
  s.deaths_per_hour = number("死亡次数", 3, 1, 100);
  s.attempts = number("重试", 3, 1, 5);
  return s;
}

std::string MessageBody(const Message& m, const std::vector<std::string>& secrets) {
  Json lines = Json::array();
  for (const std::string& l : m.last_lines) lines.push_back(Blank(l, secrets));
  Json body = {{"instance", m.instance},
               {"event", EventId(m.event)},
               {"event_name", EventName(m.event)},
               {"time", m.time},
               {"detail", Blank(m.detail, secrets)},
               {"last_lines", lines}};
  body["evidence"] = m.evidence_url.empty() ? Json(nullptr) : Json(m.evidence_url);
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<Message> FleetEvents(const FleetState& before, const FleetState& after,
                                 int deaths_per_hour) {
  std::vector<Message> out;
  for (const InstanceState& now : after.instances) {
    const InstanceState* was = nullptr;
    for (const InstanceState& b : before.instances)
      if (b.name == now.name) was = &b;
    if (!was) continue;  // first seen: what happened before is history
    auto message = [&](Event e, std::string detail) {
      Message m{e, now.name, {}, std::move(detail), now.log_tail, {}};
      out.push_back(std::move(m));
      return &out.back();
    };
    if (!now.incident.at.empty() && now.incident.at != was->incident.at) {
      Message* m = message(
          Event::kWatchdog,
          (now.incident.action == "stop" ? "停止运行：" : "交回任务列表：") + now.incident.what);
      m->evidence_url = now.incident.picture;  // made an address by the console
    }
    if (was->running && !now.running && now.stop_why != "stop" && now.since != was->since)
      message(Event::kStoppedByItself, "运行自行结束：" + now.stop_why);
    if (now.deaths_last_hour >= deaths_per_hour && was->deaths_last_hour < deaths_per_hour)
      message(Event::kDeaths, "一小时内死亡 " + std::to_string(now.deaths_last_hour) + " 次");
    if (!now.sign_in_failure.at.empty() && now.sign_in_failure.at != was->sign_in_failure.at)
      message(Event::kSignInFailed, "登录失败：" + now.sign_in_failure.why);
  }
  return out;
}

Notifier::Notifier(Poster poster, std::function<void(const std::string&)> log)
    : poster_(std::move(poster)), log_(std::move(log)), thread_([this] { Loop(); }) {}

Notifier::~Notifier() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void Notifier::Send(const NotifySettings& settings, const Message& m,
                    const std::vector<std::string>& secrets) {
  const std::string body = MessageBody(m, secrets);
  std::lock_guard<std::mutex> lock(mu_);
  for (const Hook& h : settings.hooks) {
    if (std::find(h.events.begin(), h.events.end(), m.event) == h.events.end()) continue;
    if (jobs_.size() >= kQueue) {
      log_("通知队列已满，丢弃：" + m.instance + " " + EventName(m.event));
      continue;
    }
    jobs_.push_back({h.url, body, m.instance + " " + EventName(m.event), settings.attempts});
  }
  cv_.notify_all();
}

void Notifier::Drain() {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

void Notifier::Loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return closing_ || !jobs_.empty(); });
    if (closing_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    bool sent = false;
    for (int attempt = 1; attempt <= job.attempts && !sent; ++attempt) {
      sent = poster_(job.url, job.body);
      if (!sent && attempt < job.attempts) {
        // 1 s, then 2 s, then 4 s between the attempts; a closing console does not wait.
        std::unique_lock<std::mutex> wait(mu_);
        if (cv_.wait_for(wait, std::chrono::seconds(1 << (attempt - 1)), [&] { return closing_; }))
          break;
      }
    }
    // The address itself may hold a key of the receiving service: only its host is shown.
    log_(std::string(sent ? "通知已发送：" : "通知发送失败：") + job.what + " → " +
         SplitUrl(job.url).host);
    lock.lock();
    busy_ = false;
    cv_.notify_all();
  }
}

}  // namespace qelvo::console
