// The sign-in against servers that misbehave, on 127.0.0.1: redirects to other hosts and from
// HTTPS to HTTP, servers that stall or drip their answer, headers without end. The limits are set
// small through the settings so the tests stay short.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/ini.h"
#include "core/md5.h"
#include "curl_transport.h"
#include "web/local_server.h"
#include "web/login.h"
#include "web/login_fixture.h"

namespace qelvo {
namespace {

using test::Answer;
using test::LocalServer;
using test::SeenRequest;
using test::TempFile;
using test::TlsIdentity;

constexpr const char* kInstance = "w1";
constexpr const char* kPassword = "open sesame";

// A server that reads each request and then sends `head` followed by one byte every `interval`
// (or, when `interval` is zero, nothing more), never finishing its answer; connections are served
// one after the other.
class DripServer {
 public:
  DripServer(std::string head, std::chrono::milliseconds interval)
      : head_(std::move(head)), interval_(interval) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~DripServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string origin() const { return "127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++connections_;
      std::string seen;
      char buf[4096];
      while (seen.find("\r\n\r\n") == std::string::npos && !stop_) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
        if (interval_.count() == 0) break;  // a silent server does not wait for a whole request
      }
      bool open = ::send(c, head_.data(), head_.size(), MSG_NOSIGNAL) >= 0;
      while (open && !stop_) {
        std::this_thread::sleep_for(interval_.count() > 0 ? interval_
                                                          : std::chrono::milliseconds(20));
        if (interval_.count() > 0) open = ::send(c, "x", 1, MSG_NOSIGNAL) == 1;
      }
      ::close(c);
    }
  }
  std::string head_;
  std::chrono::milliseconds interval_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

void SetLimits(const test::RunDir& dir, const char* connect, const char* request,
               const char* sign_in) {
  const auto file = dir.path() / kSettingsFileName;
  ASSERT_TRUE(IniWrite(file, kServerSection, kConnectLimitKey, connect));
  ASSERT_TRUE(IniWrite(file, kServerSection, kRequestLimitKey, request));
  ASSERT_TRUE(IniWrite(file, kServerSection, kSignInLimitKey, sign_in));
}

TEST(HostileServer, NoCredentialInAnyRefererAndNoneOfItAcrossHosts) {
  const TlsIdentity id = TlsIdentity::SelfSigned("127.0.0.1");
  const TempFile ca(id.cert_pem);
  LocalServer elsewhere([](const SeenRequest&) { return Answer{200, {}, "elsewhere"}; });
  // The user centre signs in, sets a cookie and sends the browser on to another host (same name,
  // other port) over HTTPS; the game site redirects once more, to another host over HTTP.
  LocalServer other_secure(
      [](const SeenRequest&) {
        return Answer{200, {}, "jQuery(操作成功)"};
      },
      id);
  LocalServer user_centre(
      [&](const SeenRequest&) {
        return Answer{302,
                      {{"Set-Cookie", "passport=p42; Path=/"},
                       {"Location", "https://" + other_secure.origin() + "/next"}},
                      ""};
      },
      id);
  LocalServer game_site([&](const SeenRequest& r) {
    if (r.target.rfind("/playgame.html?", 0) == 0)
      return Answer{302, {{"Location", "http://" + elsewhere.origin() + "/x"}}, ""};
    return Answer{200, {}, "ok"};
  });
  test::RunDir dir;
  dir.SetHosts({user_centre.origin(), game_site.origin(), game_site.origin(), "game.example"});
  dir.SetAccount(kInstance, {"hero", kPassword, "12"});
  CurlTransport transport({ca.path()});

  const LoginResult r = PlatformLogin(dir.path(), kInstance, transport, {});

  EXPECT_EQ(r.outcome, LoginOutcome::kSignedIn) << r.reason;
  const std::string digest = Md5Hex(kPassword);
  ASSERT_EQ(user_centre.requests().size(), 1u);
  EXPECT_EQ(user_centre.requests()[0].Header("Referer"),
            "https://" + user_centre.origin() + "/login/dialog.html");
  ASSERT_EQ(other_secure.requests().size(), 1u);
  EXPECT_FALSE(other_secure.requests()[0].HasHeader("Referer"));
  EXPECT_FALSE(other_secure.requests()[0].HasHeader("Cookie"));
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_FALSE(elsewhere.requests()[0].HasHeader("Referer"));
  EXPECT_FALSE(elsewhere.requests()[0].HasHeader("Cookie"));
  for (const LocalServer* s : {&user_centre, &other_secure, &game_site, &elsewhere})
    for (const SeenRequest& seen : s->requests())
      for (const auto& [name, value] : seen.headers)
        EXPECT_EQ(value.find(digest), std::string::npos) << name << ": " << value;
}

TEST(HostileServer, ARedirectFromHttpsToHttpIsRefused) {
  const TlsIdentity id = TlsIdentity::SelfSigned("127.0.0.1");
  const TempFile ca(id.cert_pem);
  LocalServer plain([](const SeenRequest&) { return Answer{200, {}, "jQuery(操作成功)"}; });
  LocalServer secure(
      [&](const SeenRequest&) {
        return Answer{302, {{"Location", "http://" + plain.origin() + "/login"}}, ""};
      },
      id);
  CurlTransport transport({ca.path()});
  const HttpReply reply = HttpRequest(transport, "https://" + secure.origin() + "/a", false);
  EXPECT_EQ(reply.failure, HttpFailure::kRedirectRefused);
  EXPECT_EQ(reply.body, "");
  EXPECT_NE(reply.error.find("HTTPS to plain HTTP"), std::string::npos) << reply.error;
  EXPECT_EQ(plain.requests().size(), 0u);
  // Within one host, and from HTTP to HTTPS, redirects are followed as before.
  LocalServer same([&](const SeenRequest& r) {
    return r.target == "/a" ? Answer{302, {{"Location", "/b"}}, ""} : Answer{200, {}, "b"};
  });
  const HttpReply followed = HttpRequest(transport, "http://" + same.origin() + "/a", false);
  EXPECT_EQ(followed.body, "b");
  ASSERT_EQ(same.requests().size(), 2u);
  EXPECT_EQ(same.requests()[1].Header("Referer"), "http://" + same.origin() + "/a");
}

TEST(HostileServer, ATwoMegabyteHeaderIsReportedAsSuch) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (int i = 0; i < 2048; ++i)
    headers.emplace_back("X-Filler-" + std::to_string(i), std::string(1000, 'a'));
  LocalServer server([&](const SeenRequest&) { return Answer{200, headers, "body"}; });
  CurlTransport transport;
  const HttpReply reply = HttpRequest(transport, "http://" + server.origin() + "/", false);
  EXPECT_EQ(reply.failure, HttpFailure::kHeaderTooLong);
  // libcurl's own limit on a whole header (300 KiB) may come before ours (1 MiB).
  EXPECT_TRUE(reply.error == "a header over 1 MiB" ||
              reply.error.rfind("the answer's header is too long: ", 0) == 0)
      << reply.error;
  EXPECT_EQ(reply.body, "");
}

TEST(HostileServer, AStalledOrDrippingRequestEndsAtItsLimitAndTheSignInAtItsBudget) {
  struct Case {
    const char* what;
    const char* request_limit;
    const char* budget;
    bool drip_sign_in;  // else the launcher drips
    const char* reason;
  };
  const Case cases[] = {
      {"stalled sign-in", "0.4", "60", true, "the sign-in request 1 timed out after 0.4 s"},
      {"dripping launcher, budget first", "5", "0.6", false,
       "the sign-in ran out of its 0.6 s budget at request 2"},
  };
  for (const Case& c : cases) {
    // The stalled server never answers, not even the TLS greeting; the dripping one sends the
    // status line and then a header byte every 50 ms, without end.
    DripServer slow(c.drip_sign_in ? "" : "HTTP/1.1 200 OK\r\nX-Slow: ",
                    std::chrono::milliseconds(c.drip_sign_in ? 0 : 50));
    const TlsIdentity id = TlsIdentity::SelfSigned("127.0.0.1");
    const TempFile ca(id.cert_pem);
    LocalServer user_centre(
        [](const SeenRequest&) {
          return Answer{200, {}, "jQuery(操作成功)"};
        },
        id);
    test::RunDir dir;
    dir.SetHosts({c.drip_sign_in ? slow.origin() : user_centre.origin(), slow.origin(),
                  slow.origin(), "game.example"});
    dir.SetAccount(kInstance, {"hero", kPassword, "12"});
    SetLimits(dir, "1", c.request_limit, c.budget);
    CurlTransport transport({ca.path()});
    std::vector<LoginRequest> seen;
    LoginHooks hooks;
    hooks.on_request = [&](const LoginRequest& r) { seen.push_back(r); };
    const LoginResult r = PlatformLogin(dir.path(), kInstance, transport, hooks);
    EXPECT_EQ(r.outcome, LoginOutcome::kRejected) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
    ASSERT_EQ(seen.size(), c.drip_sign_in ? 1u : 2u) << c.what;  // nothing after the limit
    EXPECT_EQ(seen.back().error, c.reason) << c.what;
  }
}

TEST(HostileServer, LoginPrintsEachLineAtOnceOnAPipe) {
  // Request 1 answers at once; request 2 drips until its limit, so the first line must arrive
  // while the program is still waiting.
  DripServer drip("HTTP/1.1 200 OK\r\nX-Slow: ", std::chrono::milliseconds(50));
  const TlsIdentity id = TlsIdentity::SelfSigned("127.0.0.1");
  const TempFile ca(id.cert_pem);
  LocalServer user_centre(
      [](const SeenRequest&) {
        return Answer{200, {}, "jQuery(操作成功)"};
      },
      id);
  test::RunDir dir;
  dir.SetHosts({user_centre.origin(), drip.origin(), drip.origin(), "game.example"});
  dir.SetAccount(kInstance, {"hero", kPassword, "12"});
  SetLimits(dir, "1", "3", "5");

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(QELVO_BINARY, QELVO_BINARY, "login", "--run-dir", dir.path().c_str(), "--instance",
            kInstance, "--ca-file", ca.path().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string first;
  char ch;
  while (::read(out[0], &ch, 1) == 1 && ch != '\n') first += ch;
  int status = 0;
  const bool still_running = ::waitpid(pid, &status, WNOHANG) == 0;
  EXPECT_TRUE(still_running);
  EXPECT_EQ(first.rfind("request 1: GET https://", 0), 0u) << first;
  std::string rest;
  while (::read(out[0], &ch, 1) == 1) rest += ch;
  ::close(out[0]);
  ::waitpid(pid, &status, 0);
  EXPECT_NE(rest.find("the sign-in request 2 timed out after 3 s"), std::string::npos) << rest;
}

}  // namespace
}  // namespace qelvo
