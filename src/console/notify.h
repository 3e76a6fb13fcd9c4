// Notifications: section [通知] of the settings file names webhook addresses and the events each
// is told of; a message is one JSON body POSTed to each address that wants its event, with a few
// retries. The body carries the instance, the event, the time, the last log lines and the address
// of the evidence picture on the console, never the game password or its digest.
//
//   [通知]
//   地址1=http://127.0.0.1:8080/hook
//   事件1=看门狗|自行停止|死亡|登录失败
//   地址2=https://example.org/hook      ; no 事件2: every event
//   死亡次数=3                           ; deaths within an hour that make the "死亡" event
//   重试=3                               ; attempts per message and address, 1 to 5
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/fleet.h"
#include "console/http.h"

namespace qelvo::console {

inline constexpr const char* kNotifySection = "通知";

// The events, by their names in the settings.
enum class Event { kWatchdog, kStoppedByItself, kDeaths, kUnacknowledged, kSignInFailed };
const char* EventName(Event e);  // "看门狗", "自行停止", "死亡", "未应答", "登录失败"
const char* EventId(Event e);    // in the JSON body: "watchdog", "run_stopped", ...

struct Hook {
  std::string url;
  std::vector<Event> events;
};

struct NotifySettings {
  std::vector<Hook> hooks;
  int deaths_per_hour = 3;
  int attempts = 3;
  std::vector<std::string> problems;  // lines of the section that were not understood
};
NotifySettings ReadNotifySettings(const std::filesystem::path& settings_file);

struct Message {
  Event event;
  std::string instance;
  std::string time;  // the machine's local time
  std::string detail;
  std::vector<std::string> last_lines;
  std::string evidence_url;  // empty without a picture
};

// `text` with every occurrence of each secret replaced by "***".
std::string Blank(std::string text, const std::vector<std::string>& secrets);

// The JSON body; every occurrence of a secret (the game password, its digest) is blanked out.
std::string MessageBody(const Message& m, const std::vector<std::string>& secrets);

// What changed between two reads of the run directory that the notifications tell of.
std::vector<Message> FleetEvents(const FleetState& before, const FleetState& after,
                                 int deaths_per_hour);

// POSTs `body` as JSON to `url`; true on a 2xx answer.
using Poster = std::function<bool(const std::string& url, const std::string& body)>;

// Sends messages in the background, one after another, each to the hooks that want it.
class Notifier {
 public:
  Notifier(Poster poster, std::function<void(const std::string&)> log);
  ~Notifier();
  // Queues `m` for the hooks of `settings`. At most kQueue messages wait; more are dropped with a
  // line in the log.
  void Send(const NotifySettings& settings, const Message& m,
            const std::vector<std::string>& secrets);
  // Waits until the queue is empty (tests).
  void Drain();

  static constexpr size_t kQueue = 100;

 private:
  struct Job {
    std::string url, body, what;
    int attempts;
  };
  void Loop();

  Poster poster_;
  std::function<void(const std::string&)> log_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  bool busy_ = false, closing_ = false;
  std::thread thread_;
};

}  // namespace qelvo::console
