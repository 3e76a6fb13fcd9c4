#include "console/server.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/log_folder.h"
#include "console/commands.h"
#include "console/fleet.h"
#include "console/http.h"
#include "console/profiles.h"
#include "core/clock.h"
#include "core/codepage.h"
#include "core/file_read.h"
#include "core/ini.h"
#include "core/md5.h"
#include "script/option_catalogue.h"
#include "web/http_request.h"
#include "web/login.h"

#ifdef _WIN32
#include <windows.h>
// (windows.h first: bcrypt.h needs its types)
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace qelvo::console {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kCookie = "qelvo_console";
constexpr const char* kPageValueHeader = "X-Qelvo-Page";
constexpr size_t kPageValues = 64;  // the page values of the last page loads that stay good

int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string LocalNow() {
  RealClock clock;
  const LocalTime t = clock.Now();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// Compares without stopping at the first difference.
bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string CookieValue(const HttpRequest& req, const std::string& name) {
  const std::string cookies = req.Header("Cookie");
  size_t pos = 0;
  while (pos < cookies.size()) {
    size_t end = cookies.find(';', pos);
    if (end == std::string::npos) end = cookies.size();
    std::string part = cookies.substr(pos, end - pos);
    pos = end + 1;
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
  }
  return {};
}

const char* KindName(report::BandKind k) {
  switch (k) {
    case report::BandKind::kHub:
      return "hub";
    case report::BandKind::kTask:
      return "task";
    case report::BandKind::kBoss:
      return "boss";
    case report::BandKind::kEvent:
      return "event";
    case report::BandKind::kFarming:
      return "farming";
  }
  return "hub";
}

const char* KindId(OptionKind k) {
  switch (k) {
    case OptionKind::kCheckbox:
      return "checkbox";
    case OptionKind::kRadio:
      return "radio";
    case OptionKind::kCombo:
      return "combo";
    case OptionKind::kEdit:
      return "edit";
  }
  return "";
}

Json CatalogueJson() {
  Json out = Json::array();
  for (const OptionSpec& o : OptionCatalogue()) {
    Json j = {{"key", o.key},          {"kind", KindId(o.kind)}, {"area", o.area},
              {"text", o.description}, {"group", o.group},       {"read", o.read}};
    if (o.kind == OptionKind::kCombo) {
      Json v = Json::array();
      for (std::string_view s : o.values) v.push_back(s);
      j["values"] = v;
    }
    if (o.kind == OptionKind::kEdit) {
      j["min"] = o.min;
      j["max"] = o.max;
    }
    out.push_back(std::move(j));
  }
  return out;
}

void Reply(HttpResponse& res, int status, const Json& body) {
  res.status = status;
  res.SetContent(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void Refuse(HttpResponse& res, int status, const std::string& why) {
  res.status = status;
  res.SetContent(why + "\n", "text/plain; charset=utf-8");
}

}  // namespace

std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
#ifdef _WIN32
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(raw.data()), static_cast<ULONG>(bytes),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    return {};
#else
  size_t got = 0;
  while (got < bytes) {
    const ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
#endif
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

struct Console::Impl {
  ConsoleSettings settings;
  fs::path run_dir;
  std::string token;
  int port = 0;
  std::unique_ptr<HttpServer> http = MakeHttpServer();
  struct Route {
    std::string method, path;
    bool prefix;
    HttpHandler handler;
  };
  std::vector<Route> routes;
  std::thread listener, monitor;
  std::atomic<bool> stopping{false};
  bool poked = false;  // under stop_mu: read the run directory now
  std::mutex stop_call_mu;
  bool stopped = false;  // under stop_call_mu
  std::mutex stop_mu;
  std::condition_variable stop_cv;

  CommandTracker tracker;
  Notifier notifier;
  FleetReader reader;

  std::mutex state_mu;
  std::string state_json = "{}";
  FleetState last;
  bool have_last = false;

  std::mutex page_mu;
  std::deque<std::string> page_values;

  std::mutex start_mu;  // one new instance at a time: "当前窗口" is one shared value

  explicit Impl(ConsoleSettings s)
      : settings(std::move(s)),
        run_dir(settings.run_dir),
        token(RandomHex(16)),
        notifier(settings.poster, settings.log),
        reader(settings.run_dir) {}

  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port); }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

  std::string EvidenceUrl(const std::string& picture) const {
    return picture.empty() ? std::string() : Origin() + "/evidence/" + PercentEncodePath(picture);
  }
  static std::string PercentEncodePath(const std::string& p) {
    std::string out;
    size_t pos = 0;
    while (pos <= p.size()) {
      size_t slash = p.find('/', pos);
      if (slash == std::string::npos) slash = p.size();
      if (!out.empty()) out += '/';
      out += PercentEncode(p.substr(pos, slash - pos));
      pos = slash + 1;
    }
    return out;
  }

  // The secrets of an instance that no notification may carry.
  std::vector<std::string> Secrets(const std::string& instance) const {
    const std::string password = IniRead(run_dir / "zh.ini", instance, "游戏密码");
    if (password.empty()) return {};
    // The sign-in's digest is taken of the password's GBK bytes.
    std::string digest = Md5Hex(Utf8ToCodePage(password));
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {password, digest, upper};
  }

  Json StateJson(const FleetState& f) const {
    const auto pending = tracker.Snapshot();
    Json list = Json::array();
    for (const InstanceState& s : f.instances) {
      Json bands = Json::array(), marks = Json::array(), pend = Json::array();
      for (const report::Band& b : s.bands)
        bands.push_back(
            {{"from", b.from}, {"to", b.to}, {"kind", KindName(b.kind)}, {"label", b.label}});
      for (const report::Mark& m : s.marks)
        marks.push_back({{"at", m.at}, {"kind", m.kind}, {"label", m.label}});
      const auto it = pending.find(s.name);
      if (it != pending.end())
        for (const CommandTracker::Pending& p : it->second)
          pend.push_back({{"command", p.command}, {"late", p.late}});
      Json inc = nullptr;
      if (!s.incident.at.empty())
        inc = {{"at", s.incident.at},
               {"action", s.incident.action},
               {"what", s.incident.what},
               {"within_hour", s.incident.within_hour},
               {"picture", s.incident.picture.empty()
                               ? std::string()
                               : "/evidence/" + PercentEncodePath(s.incident.picture)}};
      list.push_back(
          {{"name", s.name},
           {"profile", s.profile},
           {"shown", tracker.Shown(s.name)},
           {"running", s.running},
           {"since", s.since},
           {"stop_why", s.stop_why},
           {"activity", s.activity},
           {"activity_ms", s.activity_ms},
           {"day", s.day},
           {"counts",
            {{"tasks", s.tasks_done},
             {"kills", s.kills},
             {"deaths", s.deaths},
             {"events", s.events},
             {"hand_backs", s.hand_backs}}},
           {"deaths_last_hour", s.deaths_last_hour},
           {"bands", bands},
           {"marks", marks},
           {"log", s.log_tail},
           {"quiet_ms", s.quiet_ms},
           {"stuck", s.stuck},
           {"incident", inc},
           {"signin_failed", s.sign_in_failure.at.empty()
                                 ? Json(nullptr)
                                 : Json{{"at", s.sign_in_failure.at},
                                        {"outcome", s.sign_in_failure.outcome},
                                        {"why", Blank(s.sign_in_failure.why, Secrets(s.name))}}},
           {"pending", pend}});
    }
    return {{"time", LocalNow()},
            {"built_ms", WallMs()},
            {"run_dir", std::string(reinterpret_cast<const char*>(run_dir.u8string().c_str()))},
            {"watchdog_minutes", f.watchdog_minutes},
            {"fleet",
             {{"instances", f.instances.size()},
              {"running", f.running},
              {"stuck", f.stuck},
              {"dead_last_hour", f.dead_last_hour}}},
            {"profiles", ListProfiles(run_dir)},
            {"instances", list}};
  }

  void Refresh() {
    const int64_t now = WallMs();
    FleetState f = reader.Read(now);
    const NotifySettings notify = ReadNotifySettings(run_dir / kSettingsFileName);
    for (const auto& [instance, p] : tracker.Check(run_dir, now)) {
      Message m{Event::kUnacknowledged,
                instance,
                LocalNow(),
                "命令 " + p.command + " 5 秒内没有应答",
                {},
                {}};
      for (const InstanceState& s : f.instances)
        if (s.name == instance) m.last_lines = s.log_tail;
      notifier.Send(notify, m, Secrets(instance));
    }
    std::lock_guard<std::mutex> lock(state_mu);
    if (have_last) {
      for (Message& m : FleetEvents(last, f, notify.deaths_per_hour)) {
        m.time = LocalNow();
        m.evidence_url = EvidenceUrl(m.evidence_url);
        notifier.Send(notify, m, Secrets(m.instance));
      }
    }
    state_json = StateJson(f).dump(-1, ' ', false, Json::error_handler_t::replace);
    last = std::move(f);
    have_last = true;
  }

  void MonitorLoop() {
    while (!stopping.load()) {
      try {
        Refresh();
      } catch (const std::exception& e) {
        settings.log(std::string("读取运行目录出错：") + e.what());
      }
      std::unique_lock<std::mutex> lock(stop_mu);
      stop_cv.wait_for(lock, std::chrono::milliseconds(settings.poll_ms),
                       [&] { return stopping.load() || poked; });
      poked = false;
    }
  }

  void Poke() {
    {
      std::lock_guard<std::mutex> lock(stop_mu);
      poked = true;
    }
    stop_cv.notify_all();
  }

  std::string NewPageValue() {
    std::string v = RandomHex(16);
    std::lock_guard<std::mutex> lock(page_mu);
    page_values.push_back(v);
    while (page_values.size() > kPageValues) page_values.pop_front();
    return v;
  }
  bool GoodPageValue(const std::string& v) {
    std::lock_guard<std::mutex> lock(page_mu);
    for (const std::string& p : page_values)
      if (SameSecret(p, v)) return true;
    return false;
  }

  // The checks every request passes before any route sees it.
  bool Guard(const HttpRequest& req, HttpResponse& res) {
    res.SetHeader("Cache-Control", "no-store");
    res.SetHeader("X-Content-Type-Options", "nosniff");
    res.SetHeader("Referrer-Policy", "no-referrer");
    res.SetHeader("X-Frame-Options", "DENY");
    // A page of another site that reaches us through a name it controls (DNS rebinding) sends
    // its own name.
    if (req.Header("Host") != Host()) {
      Refuse(res, 421, "wrong host");
      return true;
    }
    const bool by_cookie = SameSecret(CookieValue(req, kCookie), token);
    const bool by_address = req.HasParam("token") && SameSecret(req.Param("token"), token);
    if (!by_cookie && !by_address) {
      Refuse(res, 403, "no token: open the address the console printed");
      return true;
    }
    if (req.method == "GET" || req.method == "HEAD") {
      if (by_address && req.path == "/") {
        // The first visit: the token moves into a cookie and out of the address bar.
        res.SetHeader("Set-Cookie",
                      std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
        res.status = 303;
        res.SetHeader("Location", "/");
        return true;
      }
      return false;
    }
    if (req.method != "POST") {
      Refuse(res, 405, "method not allowed");
      return true;
    }
    // A change comes only from our own page: same origin, its page value, a JSON body (which a
    // form of another site cannot send).
    const std::string site = req.Header("Sec-Fetch-Site");
    if (!site.empty() && site != "same-origin") {
      Refuse(res, 403, "cross-site request");
      return true;
    }
    const std::string origin = req.Header("Origin");
    if (!origin.empty() && origin != Origin()) {
      Refuse(res, 403, "cross-origin request");
      return true;
    }
    if (!GoodPageValue(req.Header(kPageValueHeader))) {
      Refuse(res, 403, "no page value");
      return true;
    }
    if (req.Header("Content-Type").rfind("application/json", 0) != 0) {
      Refuse(res, 415, "JSON only");
      return true;
    }
    return false;
  }

  void ServeEvidence(const HttpRequest& req, HttpResponse& res) {
    // /evidence/<instance folder>/evidence/<name>.png, every part a plain name.
    const std::string rest = req.path.substr(std::string("/evidence/").size());
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= rest.size()) {
      size_t slash = rest.find('/', pos);
      if (slash == std::string::npos) slash = rest.size();
      parts.push_back(rest.substr(pos, slash - pos));
      pos = slash + 1;
    }
    for (const std::string& p : parts) {
      if (p.empty() || p == "." || p == ".." || p.find('\\') != std::string::npos ||
          p.find(':') != std::string::npos || p.find('\0') != std::string::npos) {
        Refuse(res, 404, "no such picture");
        return;
      }
    }
    if (parts.size() != 3 || parts[1] != "evidence" || parts[2].size() < 5 ||
        parts[2].compare(parts[2].size() - 4, 4, ".png") != 0) {
      Refuse(res, 404, "no such picture");
      return;
    }
    // No link on the way may lead out of logs/.
    fs::path p = run_dir / kLogsFolderName;
    std::error_code ec;
    for (const std::string& part : parts) {
      p /= PathFromUtf8(part);
      const fs::file_status st = fs::symlink_status(p, ec);
      if (ec || fs::is_symlink(st)) {
        Refuse(res, 404, "no such picture");
        return;
      }
    }
    const fs::path logs = fs::canonical(run_dir / kLogsFolderName, ec);
    const fs::path real = fs::canonical(p, ec);
    if (ec || logs.empty()) {
      Refuse(res, 404, "no such picture");
      return;
    }
    const auto mismatch = std::mismatch(logs.begin(), logs.end(), real.begin(), real.end());
    if (mismatch.first != logs.end()) {
      Refuse(res, 404, "no such picture");
      return;
    }
    const FileRead r = ReadWholeFile(real);
    if (!r.ok()) {
      Refuse(res, 404, "no such picture");
      return;
    }
    res.SetContent(r.bytes, "image/png");
  }

  static Json Body(const HttpRequest& req) {
    Json j = Json::parse(req.body, nullptr, false);
    return j.is_object() ? j : Json::object();
  }
  static std::string Field(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  }

  void Get(std::string path, HttpHandler h) {
    routes.push_back({"GET", path, path.back() == '/' && path.size() > 1, std::move(h)});
  }
  void Post(std::string path, HttpHandler h) {
    routes.push_back({"POST", path, false, std::move(h)});
  }

  // Every request: the guard, then the route of its method and path.
  void Handle(const HttpRequest& req, HttpResponse& res) {
    if (Guard(req, res)) return;
    bool known_path = false;
    for (const Route& r : routes) {
      const bool match = r.prefix
                             ? req.path.rfind(r.path, 0) == 0 && req.path.size() > r.path.size()
                             : req.path == r.path;
      if (!match) continue;
      known_path = true;
      if (r.method == req.method || (r.method == "GET" && req.method == "HEAD")) {
        r.handler(req, res);
        return;
      }
    }
    if (known_path) {
      Refuse(res, 405, "method not allowed");
    } else {
      Refuse(res, 404, "not found");
    }
  }

  void Routes() {
    Get("/", [this](const HttpRequest&, HttpResponse& res) {
      res.SetHeader("Content-Security-Policy",
                    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                    "img-src 'self'; connect-src 'self'; form-action 'none'; "
                    "frame-ancestors 'none'; base-uri 'none'");
      res.SetContent(PageHtml(NewPageValue()), "text/html; charset=utf-8");
    });
    Get("/api/state", [this](const HttpRequest&, HttpResponse& res) {
      std::lock_guard<std::mutex> lock(state_mu);
      res.SetContent(state_json, "application/json");
    });
    Get("/api/catalogue",
        [](const HttpRequest&, HttpResponse& res) { Reply(res, 200, CatalogueJson()); });
    Get("/api/profile", [this](const HttpRequest& req, HttpResponse& res) {
      const std::string name = req.Param("name");
      const fs::path file = ProfileFile(run_dir, name);
      if (file.empty()) return Reply(res, 404, {{"error", "配置列表中没有 " + name}});
      Reply(res, 200, {{"name", name}, {"values", ReadProfile(file)}});
    });
    Get("/evidence/",
        [this](const HttpRequest& req, HttpResponse& res) { ServeEvidence(req, res); });
    Post("/api/command", [this](const HttpRequest& req, HttpResponse& res) {
      const Json body = Body(req);
      const std::string command = Field(body, "command");
      if (!FindCommand(command)) return Reply(res, 400, {{"error", "没有这个命令：" + command}});
      const auto it = body.find("instances");
      if (it == body.end() || !it->is_array() || it->empty())
        return Reply(res, 400, {{"error", "没有选中窗口"}});
      const std::vector<std::string> known = FindInstances(run_dir);
      Json results = Json::object();
      for (const Json& n : *it) {
        if (!n.is_string()) continue;
        const std::string name = n.get<std::string>();
        if (std::find(known.begin(), known.end(), name) == known.end()) {
          results[name] = "没有这个窗口";
          continue;
        }
        const bool ok = WriteCommand(run_dir, name, command);
        if (ok) tracker.Sent(name, command, WallMs());
        results[name] = ok ? "已发送" : "写入 zh.ini 失败";
        settings.log("命令 " + command + " → " + name + (ok ? "" : "：写入失败"));
      }
      Poke();
      Reply(res, 200, {{"results", results}});
    });
    Post("/api/profile", [this](const HttpRequest& req, HttpResponse& res) {
      const Json body = Body(req);
      const std::string name = Field(body, "name");
      const fs::path file = ProfileFile(run_dir, name);
      if (file.empty()) return Reply(res, 404, {{"error", "配置列表中没有 " + name}});
      std::map<std::string, std::string> values;
      const auto it = body.find("values");
      if (it != body.end() && it->is_object())
        for (const auto& [k, v] : it->items())
          if (v.is_string()) values[k] = v.get<std::string>();
      const std::string error = SaveProfile(file, values);
      if (!error.empty()) return Reply(res, 400, {{"error", error}});
      settings.log("配置 " + name + " 已保存");
      Reply(res, 200, {{"saved", name}});
    });
    Post("/api/assign", [this](const HttpRequest& req, HttpResponse& res) {
      const Json body = Body(req);
      const std::string error =
          AssignProfile(run_dir, Field(body, "instance"), Field(body, "profile"));
      if (!error.empty()) return Reply(res, 400, {{"error", error}});
      Reply(res, 200, {{"assigned", Field(body, "profile")}});
    });
    Post("/api/start", [this](const HttpRequest& req, HttpResponse& res) {
      const Json body = Body(req);
      const std::string name = Field(body, "name"), profile = Field(body, "profile");
      if (name.empty() || !IniSectionNameUsable(name) || name.size() > 64)
        return Reply(res, 400, {{"error", "窗口名不可用"}});
      if (!settings.start_instance) return Reply(res, 501, {{"error", "这里不能启动新窗口"}});
      std::lock_guard<std::mutex> lock(start_mu);
      if (!profile.empty()) {
        const std::string error = AssignProfile(run_dir, name, profile);
        if (!error.empty()) return Reply(res, 400, {{"error", error}});
      }
      // As the controller does: the new window takes its name from "当前窗口".
      if (!IniWrite(run_dir / "pz.ini", "qbpz", "当前窗口", name))
        return Reply(res, 500, {{"error", "写入 pz.ini 失败"}});
      const std::string error = settings.start_instance(name);
      if (!error.empty()) return Reply(res, 500, {{"error", error}});
      // "当前窗口" is one value for every starting instance: the next start waits until this one
      // has taken its name, which its log folder shows (at most 10 s).
      const fs::path folder = InstanceLogDir(run_dir, name);
      for (int i = 0; i < 100; ++i) {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      settings.log("启动新窗口 " + name);
      Reply(res, 200, {{"started", name}});
    });
  }
};

Console::Console(ConsoleSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {
  std::error_code ec;
  const fs::path real = fs::canonical(impl_->run_dir, ec);
  if (!ec) impl_->run_dir = real;
}

Console::~Console() {
  Stop();
}

bool Console::Start() {
  if (impl_->token.empty()) return false;
  impl_->Routes();
  impl_->port = impl_->http->Bind(impl_->settings.port);
  if (impl_->port <= 0) return false;
  impl_->Refresh();
  impl_->listener = std::thread([this] {
    impl_->http->Serve(
        [this](const HttpRequest& req, HttpResponse& res) { impl_->Handle(req, res); });
  });
  impl_->monitor = std::thread([this] { impl_->MonitorLoop(); });
  return true;
}

void Console::Stop() {
  if (!impl_) return;
  // Once, whoever asks first (a signal's thread, the main thread after Wait): the others wait
  // here until it is done.
  std::lock_guard<std::mutex> once(impl_->stop_call_mu);
  if (impl_->stopped) return;
  impl_->stopped = true;
  {
    std::lock_guard<std::mutex> lock(impl_->stop_mu);
    impl_->stopping = true;
  }
  impl_->stop_cv.notify_all();
  impl_->http->Stop();
  if (impl_->listener.joinable()) impl_->listener.join();
  if (impl_->monitor.joinable()) impl_->monitor.join();
}

void Console::Wait() {
  std::unique_lock<std::mutex> lock(impl_->stop_mu);
  impl_->stop_cv.wait(lock, [&] { return impl_->stopping.load(); });
}

int Console::port() const {
  return impl_->port;
}
const std::string& Console::token() const {
  return impl_->token;
}
std::string Console::Address() const {
  return impl_->Origin() + "/?token=" + impl_->token;
}
void Console::DrainNotifications() {
  impl_->notifier.Drain();
}

}  // namespace qelvo::console
