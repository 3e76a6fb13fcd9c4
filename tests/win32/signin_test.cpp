// QelvoPilot.exe signing in under Wine against servers that misbehave, on 127.0.0.1: a server
// that never answers, one that drips its header or its body, endless redirects, a redirect from
// HTTPS to HTTP and redirects to other hosts. Whatever the server does, the start-up ends within
// the sign-in's limit (登录限时) and a little more, and the controller's 销毁 is carried out. The
// limits are set small in the settings so each case takes seconds.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ini.h"
#include "web/local_server.h"
#include "win32/wine_helpers.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr const char* kInstance = "登录窗";
constexpr const char* kSuccess = "jQuery({\"msg\":\"操作成功\"})";

int64_t MsBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// When the first request of the sign-in reached any of the test's servers.
class FirstSeen {
 public:
  void Mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!when_) when_ = Steady::now();
  }
  std::optional<Steady::time_point> when() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return when_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Steady::time_point> when_;
};

// A server that reads each request's head and then sends `head` followed by one byte every
// `interval` (or, when `interval` is zero, nothing more), never finishing its answer; each
// connection on its own thread.
class DripServer {
 public:
  DripServer(std::string head, std::chrono::milliseconds interval, FirstSeen& seen)
      : head_(std::move(head)), interval_(interval), seen_(seen) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~DripServer() {
    stop_ = true;
    thread_.join();
    for (std::thread& t : connections_) t.join();
    ::close(fd_);
  }
  std::string origin() const { return "localhost:" + std::to_string(port_); }
  int connections() const { return count_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      seen_.Mark();
      ++count_;
      connections_.emplace_back([this, c] { Drip(c); });
    }
  }
  void Drip(int c) {
    std::string got;
    char buf[4096];
    // A silent server does not wait for a whole request (a TLS greeting has no blank line).
    while (interval_.count() > 0 && got.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    bool open = ::send(c, head_.data(), head_.size(), MSG_NOSIGNAL) >= 0;
    while (open && !stop_) {
      std::this_thread::sleep_for(interval_.count() > 0 ? interval_ : 20ms);
      if (interval_.count() > 0) open = ::send(c, "x", 1, MSG_NOSIGNAL) == 1;
    }
    ::close(c);
  }

  std::string head_;
  std::chrono::milliseconds interval_;
  FirstSeen& seen_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> count_{0};
  std::thread thread_;
  std::vector<std::thread> connections_;
};

// A port on 127.0.0.1 whose queue of connections not yet taken is full: a new connection is
// never made (the system drops its greeting), as with a host that does not answer.
class FullPort {
 public:
  FullPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // One connection fills the queue; it is never taken.
    filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  ~FullPort() {
    ::close(filler_);
    ::close(fd_);
  }
  std::string origin() const { return "localhost:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int filler_ = -1;
  int port_ = 0;
};

// Wine's certificate check matches host names, so every server is "localhost".
const TlsIdentity& Identity() {
  static const TlsIdentity identity = TlsIdentity::SelfSigned("localhost", "DNS:localhost");
  return identity;
}

std::string Local(int port) {
  return "localhost:" + std::to_string(port);
}

// The game page that browser 1 is sent to at the end of a sign-in; when its first request came.
class GamePage {
 public:
  std::string origin() const { return Local(server_.port()); }
  const FirstSeen& asked() const { return asked_; }

 private:
  FirstSeen asked_;
  LocalServer server_{[this](const SeenRequest&) {
    asked_.Mark();
    return Answer{200, {}, "<html></html>"};
  }};
};

struct Limits {
  const char* connect;
  const char* request;
  const char* sign_in;
};

class WineSignIn : public WineCase {
 protected:
  // A fresh run directory holding the program, in automatic start mode with an account, the four
  // hosts and the limits; the test servers' certificate trusted in the prefix.
  fs::path NewRunDir(const std::string& tag, const std::vector<std::string>& hosts,
                     const Limits& limits) {
    const fs::path dir = WineCase::NewRunDir(tag, "signin-runs");
    IniWrite(dir / "pz.ini", "qbpz", "name", "配置甲");
    IniWrite(dir / "pz.ini", "qbpz", "当前窗口", kInstance);
    IniWrite(dir / "zh.ini", kInstance, "配置", "配置甲");
    IniWrite(dir / "zh.ini", kInstance, "启动方式", "自动启动");
    IniWrite(dir / "zh.ini", kInstance, "游戏账号", "hero");
    IniWrite(dir / "zh.ini", kInstance, "游戏密码", "open sesame");
    IniWrite(dir / "zh.ini", kInstance, "区服", "12");
    const fs::path settings = dir / "qelvo-pilot.ini";
    const char* keys[] = {"登录", "启动", "统计", "游戏"};
    for (size_t i = 0; i < 4; ++i) IniWrite(settings, "服务器", keys[i], hosts[i]);
    IniWrite(settings, "服务器", "连接限时", limits.connect);
    IniWrite(settings, "服务器", "请求限时", limits.request);
    IniWrite(settings, "服务器", "登录限时", limits.sign_in);
    const fs::path pem = dir / "server.pem";
    WriteFile(pem, Identity().cert_pem);
    EXPECT_EQ(world_->Run(Tool({"trust", WindowsPath(pem)})), 0);
    return dir;
  }

  // Launches the program in `dir`, waits for the end of its start-up and destroys it. Returns the
  // time from the sign-in's first request at a server to the end of the start-up.
  int64_t MeasureStartUp(const std::string& what, const fs::path& dir, const FirstSeen& seen,
                         int64_t* from_launch = nullptr) {
    const auto launched = Steady::now();
    auto program = Launch(dir);
    EXPECT_TRUE(WaitUntil([&] { return StartedUp(dir); }, 90s, 20ms)) << what;
    const auto done = Steady::now();
    EXPECT_EQ(Destroy(dir, kInstance, *program), 0) << what;
    if (from_launch) *from_launch = MsBetween(launched, done);
    if (!seen.when()) {
      ADD_FAILURE() << what << ": no request reached the servers";
      return -1;
    }
    return MsBetween(*seen.when(), done);
  }

  // The start-up against `what`, reported, and checked where the sign-in stops short of sending
  // browser 1 to the game page: it ends within the sign-in's limit and two seconds. Where it does
  // send it, the browser's navigation comes on top: Wine's browser control (no HTML engine here)
  // takes 3 to 10 seconds over it before the program's call returns, whatever the sign-in did.
  void StartUpAgainst(const std::string& what, const fs::path& dir, const FirstSeen& seen,
                      double sign_in_s, const GamePage& game, bool navigates) {
    int64_t from_launch = 0;
    const int64_t ms = MeasureStartUp(what, dir, seen, &from_launch);
    EXPECT_EQ(game.asked().when().has_value(), navigates) << what;
    std::cout << "start-up against " << what << " (" << GetParam().name
              << "-bit): sign-in start to 登录进度 " << ms << " ms"
              << (navigates ? " (the browser's navigation included)" : "")
              << ", launch to 登录进度 " << from_launch << " ms; 登录限时 " << sign_in_s << " s\n";
    RecordProperty(what, static_cast<int>(ms));
    if (!navigates) {
      EXPECT_LE(ms, static_cast<int64_t>(sign_in_s * 1000) + 2000) << what;
    }
  }
};

TEST_P(WineSignIn, StartUpEndsWithinTheSignInLimitWhateverTheServerDoes) {
  GamePage game;
  struct Case {
    const char* what;
    const char* head;   // what the dripping server sends first; nullptr: it never answers
    int drip_ms;        // then one byte this often; 0: nothing more
    bool drip_sign_in;  // the sign-in drips; else the launcher and the statistics do
    Limits limits;
    double sign_in_s;
    bool navigates;  // the sign-in ends by sending browser 1 to the game page
  };
  const Case cases[] = {
      {"a sign-in server that never answers", "", 0, true, {"1", "1.5", "3"}, 3, false},
      {"a launcher that drips its header",
       "HTTP/1.1 200 OK\r\nX-Slow: ",
       50,
       false,
       {"1", "5", "2"},
       2,
       false},
      {"a launcher that drips its body",
       "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<script>location.href = '",
       50,
       false,
       {"1", "1.5", "2.5"},
       2.5,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FirstSeen seen;
    DripServer slow(c.head, std::chrono::milliseconds(c.drip_ms), seen);
    LocalServer user_centre(
        [&](const SeenRequest&) {
          seen.Mark();
          return Answer{200, {}, kSuccess};
        },
        Identity());
    const std::string sign_in = c.drip_sign_in ? slow.origin() : Local(user_centre.port());
    const fs::path dir =
        NewRunDir(std::to_string(&c - cases),
                  {sign_in, slow.origin(), slow.origin(), game.origin()}, c.limits);
    StartUpAgainst(c.what, dir, seen, c.sign_in_s, game, c.navigates);
    // Past the sign-in's answer only when it answered.
    if (c.drip_sign_in) {
      EXPECT_EQ(slow.connections(), 1);
    } else {
      EXPECT_GE(slow.connections(), 1);
    }
  }

  // A redirect chain without end, each step taking 300 ms: the launcher request ends at its limit
  // and the statistics request at the sign-in's.
  FirstSeen seen;
  LocalServer chain([&](const SeenRequest& r) {
    std::this_thread::sleep_for(300ms);
    return Answer{302, {{"Location", "/step" + std::to_string(r.target.size()) + "x"}}, ""};
  });
  LocalServer user_centre(
      [&](const SeenRequest&) {
        seen.Mark();
        return Answer{200, {}, kSuccess};
      },
      Identity());
  const fs::path dir = NewRunDir(
      "chain", {Local(user_centre.port()), Local(chain.port()), Local(chain.port()), game.origin()},
      {"1", "2", "3"});
  StartUpAgainst("a slow redirect chain without end", dir, seen, 3, game, false);
}

TEST_P(WineSignIn, ASignInServerThatCannotBeReachedEndsAtTheConnectLimit) {
  // 1 s to connect, 5 s for the request: the start-up ends after the first.
  GamePage game;
  FullPort unreachable;
  const fs::path dir = NewRunDir(
      "connect", {unreachable.origin(), unreachable.origin(), unreachable.origin(), game.origin()},
      {"1", "5", "6"});
  const auto launched = Steady::now();
  auto program = Launch(dir);
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }, 90s, 20ms));
  const int64_t ms = MsBetween(launched, Steady::now());
  EXPECT_EQ(Destroy(dir, kInstance, *program), 0);
  std::cout << "start-up against a sign-in server that cannot be reached (" << GetParam().name
            << "-bit): launch to 登录进度 " << ms << " ms; 连接限时 1 s, 请求限时 5 s\n";
  RecordProperty("a sign-in server that cannot be reached", static_cast<int>(ms));
  EXPECT_LT(ms, 4000);
  // The failed sign-in is in the instance's journal, for the console; the password is not.
  std::string journal;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir / "logs", ec), end; !ec && it != end; ++it) {
    const std::string name = it->path().filename().string();
    if (name.size() > 14 && name.compare(name.size() - 14, 14, ".journal.jsonl") == 0)
      journal += ReadFile(it->path());
  }
  EXPECT_NE(journal.find(std::string("\"instance\":\"") + kInstance +
                         "\",\"event\":\"signin_failed\",\"outcome\":\"rejected\""),
            std::string::npos)
      << journal;
  EXPECT_EQ(journal.find("open sesame"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("password="), std::string::npos) << journal;
}

TEST_P(WineSignIn, RedirectsAreFollowedOneStepAtATimeUnderTheRules) {
  GamePage game;
  // Endless redirects on one host end after ten; a redirect from HTTPS to HTTP is not followed.
  FirstSeen seen;
  LocalServer endless([&](const SeenRequest& r) {
    seen.Mark();
    const std::string next = "/hop" + std::to_string(r.target.size());
    return Answer{302, {{"Location", next + "x"}}, ""};
  });
  LocalServer statistics([&](const SeenRequest&) { return Answer{200, {}, "ok"}; });
  LocalServer user_centre(
      [&](const SeenRequest&) {
        seen.Mark();
        return Answer{200, {}, kSuccess};
      },
      Identity());
  const fs::path chain = NewRunDir(
      "chain",
      {Local(user_centre.port()), Local(endless.port()), Local(statistics.port()), game.origin()},
      {"1", "3", "4"});
  StartUpAgainst("endless redirects", chain, seen, 4, game, true);
  // The launcher request and ten redirects; then the sign-in goes on to the statistics.
  EXPECT_EQ(endless.requests().size(), 11u);
  EXPECT_EQ(statistics.requests().size(), 1u);

  FirstSeen seen2;
  GamePage game2;
  LocalServer plain([&](const SeenRequest&) { return Answer{200, {}, kSuccess}; });
  LocalServer downgrading(
      [&](const SeenRequest&) {
        seen2.Mark();
        return Answer{302, {{"Location", "http://" + Local(plain.port()) + "/login"}}, ""};
      },
      Identity());
  LocalServer site([&](const SeenRequest&) { return Answer{200, {}, "ok"}; });
  const fs::path down = NewRunDir(
      "down", {Local(downgrading.port()), Local(site.port()), Local(site.port()), game2.origin()},
      {"1", "3", "4"});
  StartUpAgainst("a redirect from HTTPS to HTTP", down, seen2, 4, game2, false);
  EXPECT_EQ(downgrading.requests().size(), 1u);
  EXPECT_EQ(plain.requests().size(), 0u);
  // The sign-in found no success text, so it went no further.
  EXPECT_EQ(site.requests().size(), 0u);
}

TEST_P(WineSignIn, NoRefererAndNoCookieAfterARedirectToAnotherHost) {
  GamePage game;
  // The user centre sets a cookie and sends the sign-in on to another port over HTTPS; the game
  // site's launcher redirects to another host over HTTP, and its statistics once within itself.
  // WinINet keeps cookies by host name, not port: only our rule keeps them from the other ports.
  FirstSeen seen;
  LocalServer elsewhere([](const SeenRequest&) {
    return Answer{200, {{"Set-Cookie", "intruder=2; Path=/"}}, "elsewhere"};
  });
  LocalServer other_secure(
      [](const SeenRequest&) {
        return Answer{200, {{"Set-Cookie", "intruder=1; Path=/"}}, kSuccess};
      },
      Identity());
  LocalServer user_centre(
      [&](const SeenRequest&) {
        seen.Mark();
        return Answer{302,
                      {{"Set-Cookie", "passport=p42; Path=/"},
                       {"Location", "https://" + Local(other_secure.port()) + "/next"}},
                      ""};
      },
      Identity());
  LocalServer game_site([&](const SeenRequest& r) {
    if (r.target.rfind("/playgame.html?", 0) == 0)
      return Answer{302, {{"Location", "http://" + Local(elsewhere.port()) + "/x"}}, ""};
    if (r.target.rfind("/loginstat_rate?", 0) == 0)
      return Answer{302, {{"Location", "/counted"}}, ""};
    return Answer{200, {}, "ok"};
  });
  const fs::path dir = NewRunDir(
      "hosts",
      {Local(user_centre.port()), Local(game_site.port()), Local(game_site.port()), game.origin()},
      {"2", "5", "10"});
  StartUpAgainst("redirects to other hosts", dir, seen, 10, game, true);

  ASSERT_EQ(user_centre.requests().size(), 1u);
  EXPECT_EQ(user_centre.requests()[0].Header("Referer"),
            "https://" + Local(user_centre.port()) + "/login/dialog.html");
  ASSERT_EQ(other_secure.requests().size(), 1u);
  EXPECT_FALSE(other_secure.requests()[0].HasHeader("Referer"));
  EXPECT_FALSE(other_secure.requests()[0].HasHeader("Cookie"))
      << other_secure.requests()[0].Header("Cookie");
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_FALSE(elsewhere.requests()[0].HasHeader("Referer"));
  EXPECT_FALSE(elsewhere.requests()[0].HasHeader("Cookie"))
      << elsewhere.requests()[0].Header("Cookie");

  // On the first host the system's cookie store works as ever: the cookie of the user centre's
  // redirect goes to the game site (same name), and none of the other hosts' cookies were kept.
  std::vector<std::string> targets;
  for (const SeenRequest& r : game_site.requests()) {
    targets.push_back(r.target);
    EXPECT_NE(r.Header("Cookie").find("passport=p42"), std::string::npos) << r.target;
    EXPECT_EQ(r.Header("Cookie").find("intruder"), std::string::npos) << r.target;
  }
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[1].rfind("/loginstat_rate?", 0), 0u);
  EXPECT_EQ(targets[2], "/counted");
  // A step within one host keeps the Referer: the request's own address.
  EXPECT_EQ(game_site.requests()[2].Header("Referer"),
            "http://" + Local(game_site.port()) + targets[1]);
}

TEST_P(WineSignIn, TheWindowAnswersAndIsDestroyedDuringASignIn) {
  GamePage game;
  FirstSeen seen;
  DripServer silent("", 0ms, seen);
  const fs::path dir =
      NewRunDir("destroy", {silent.origin(), silent.origin(), silent.origin(), game.origin()},
                {"1", "5", "5"});
  auto program = Launch(dir);
  ASSERT_TRUE(WaitUntil([&] { return seen.when().has_value(); }, 90s, 20ms));

  // While the sign-in waits for the server, the window answers what another process asks of it
  // (the test tool reads its controls, the profile box by messages).
  const fs::path out = dir / "inspect.txt";
  const auto inspect_from = Steady::now();
  EXPECT_EQ(world_->Run(Tool({"inspect", WindowsPath(out), "0"})), 0);
  const int64_t inspect_ms = MsBetween(inspect_from, Steady::now());
  EXPECT_FALSE(StartedUp(dir)) << "the sign-in was over before the window was read";
  EXPECT_NE(ReadFile(out).find("combo\t0\t配置甲"), std::string::npos) << ReadFile(out);
  EXPECT_LT(inspect_ms, 3000);

  // The controller destroys the instance meanwhile: it ends once the sign-in has given up.
  IniWrite(dir / "zh.ini", kInstance, "销毁", "销毁");
  const auto asked = Steady::now();
  EXPECT_EQ(program->WaitForExit(30s), 0);
  const int64_t ms = MsBetween(*seen.when(), Steady::now());
  std::cout << "during a sign-in (" << GetParam().name << "-bit): the window read by another "
            << "process in " << inspect_ms << " ms; 销毁 carried out, exit " << ms
            << " ms after the sign-in began (" << MsBetween(asked, Steady::now())
            << " ms after the command; 登录限时 5 s)\n";
  EXPECT_LE(ms, 5000 + 2000);
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineSignIn, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
