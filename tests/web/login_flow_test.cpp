// The whole sign-in over libcurl against a local operator: an HTTPS user centre and an HTTP game
// site, both on 127.0.0.1; in process and through `qelvo-pilot login`.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/md5.h"
#include "core/shell.h"
#include "curl_transport.h"
#include "web/local_server.h"
#include "web/login.h"
#include "web/login_fixture.h"

namespace qelvo {
namespace {

using test::Answer;
using test::LocalServer;
using test::SeenRequest;

constexpr const char* kInstance = "w1";
constexpr const char* kPassword = "open sesame";

// The operator: the user centre signs in and sets a cookie, the game site serves the launcher,
// an entry page that redirects, the statistics endpoint and nothing else.
class Operator {
 public:
  // This text and the launcher page are read on the server threads when a request arrives, so a
  // test changes them before it makes the first one.
  std::string sign_in_answer = std::string("jQuery(") + test::kSuccessEncoded + ")";
  std::string launcher_page;  // "ENTRY" stands for the entry page's URL

  // The handlers capture this and use members only once a request arrives, when construction is
  // over. That lets the game site name its own origin, whose port is known only after it has
  // started.
  Operator()
      : identity_(test::TlsIdentity::SelfSigned("127.0.0.1")),
        ca_(identity_.cert_pem),
        user_centre_(
            [this](const SeenRequest&) -> Answer {
              return {200, {{"Set-Cookie", "passport=p42; Path=/"}}, sign_in_answer};
            },
            identity_),
        game_site_([this](const SeenRequest& r) -> Answer {
          if (r.target.rfind("/playgame.html?", 0) == 0) {
            std::string page = launcher_page;
            const size_t at = page.find("ENTRY");
            if (at != std::string::npos)
              page.replace(at, 5, "http://" + game_site_.origin() + "/enter?t=9");
            return {200, {}, page};
          }
          // The redirect leads to a path this site answers with 404; a client that followed it
          // would leave an extra request in the list.
          if (r.target == "/enter?t=9") return {302, {{"Location", "/elsewhere"}}, ""};
          if (r.target.rfind("/loginstat_rate?", 0) == 0) return {200, {}, "ok"};
          return {404, {}, "no such page"};
        }) {
    // The third field, u-77, is what the tests expect back as uid in the statistics request.
    launcher_page = "location.href = 'ENTRY';parent.runstaytime('79|5096|u-77|0')";
  }

  const std::string& ca_file() const { return ca_.path(); }
  // Launcher and statistics share one server, so its list shows their order along with the entry
  // page's. No server here plays game.example: it only appears in the address meant for the
  // browser.
  LoginEndpoints hosts() const {
    return {user_centre_.origin(), game_site_.origin(), game_site_.origin(), "game.example"};
  }
  std::vector<SeenRequest> user_centre_requests() const { return user_centre_.requests(); }
  std::vector<SeenRequest> game_site_requests() const { return game_site_.requests(); }

 private:
  // The order matters: members are built from the top down, and the CA file and the user centre
  // both need the certificate. On the way out the servers go first, so their threads have ended
  // before the texts they read are destroyed.
  test::TlsIdentity identity_;
  test::TempFile ca_;
  LocalServer user_centre_;
  LocalServer game_site_;
};

// Without a question mark find gives npos and the whole target comes back.
std::string Target(const SeenRequest& r) {
  return r.target.substr(0, r.target.find('?'));
}

TEST(LoginOverHttp, SignsInAndCarriesTheCookiesToTheGameSite) {
  Operator op;
  test::RunDir dir;
  dir.SetHosts(op.hosts());
  dir.SetAccount(kInstance, {"hero", kPassword, "12"});
  // The certificate is self-signed, so it is also the CA file to check it against.
  CurlTransport transport({op.ca_file()});
  std::vector<std::string> opened;
  LoginHooks hooks;
  hooks.navigate = [&](const std::string& url) { opened.push_back(url); };

  const LoginResult r = PlatformLogin(dir.path(), kInstance, transport, hooks);

  EXPECT_EQ(r.outcome, LoginOutcome::kSignedIn) << r.reason;
  const auto signed_in = op.user_centre_requests();
  ASSERT_EQ(signed_in.size(), 1u);
  EXPECT_EQ(signed_in[0].target, std::string("/login/dialog.html?") + test::kSignInQueryHead +
                                     "hero&password=" + Md5Hex(kPassword) + test::kSignInQueryTail);
  const auto game = op.game_site_requests();
  ASSERT_EQ(game.size(), 3u);  // the entry page's redirect is not followed
  EXPECT_EQ(Target(game[0]), "/playgame.html");
  EXPECT_EQ(game[1].target, "/enter?t=9");
  EXPECT_EQ(game[2].target,
            std::string("/loginstat_rate?&&uid=u-77&&skey=12") + test::kStatisticsQueryTail);
  // The cookie came from the HTTPS server and must reach the HTTP one on another port: cookies are
  // matched by host, not by port, and this one is not marked Secure.
  for (const SeenRequest& g : game) EXPECT_EQ(g.Header("Cookie"), "passport=p42") << g.target;
  EXPECT_EQ(opened, std::vector<std::string>{"http://game.example/playgame_79_5096_lumora_0.html"});
}

TEST(LoginOverHttp, ATenMebibyteLauncherPageIsHandledInTime) {
  Operator op;
  // An argument that opens but has no closing quote, with 10,485,760 bars before the marker and as
  // many after it. The uid then stays empty in the statistics request, and the sign-in still
  // counts as done.
  op.launcher_page =
      std::string(10 << 20, '|') + "parent.runstaytime('" + std::string(10 << 20, '|') + ")";
  test::RunDir dir;
  dir.SetHosts(op.hosts());
  dir.SetAccount(kInstance, {"hero", kPassword, "1"});
  CurlTransport transport({op.ca_file()});
  const LoginResult r = PlatformLogin(dir.path(), kInstance, transport, {});
  EXPECT_EQ(r.outcome, LoginOutcome::kSignedIn);
  const auto game = op.game_site_requests();
  ASSERT_EQ(game.size(), 2u);  // no entry URL: the launcher and the statistics
  EXPECT_EQ(game[1].target.find("/loginstat_rate?&&uid=&&skey=1&&"), 0u);
}

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Standard error goes to a file so that the two streams can be checked apart, and is read back
// once the command has ended. The paths stand in single quotes, so they may hold spaces but no
// single quote.
CliRun RunLogin(const std::filesystem::path& run_dir, const std::string& ca_file) {
  const test::TempFile err_file("");
  const std::string cmd = std::string(QELVO_BINARY) + " login --run-dir '" + run_dir.string() +
                          "' --instance " + kInstance + " --ca-file '" + ca_file + "' 2>'" +
                          err_file.path() + "'";
  const test::ShellRun shell = test::RunShell(cmd);
  CliRun run;
  run.status = shell.status;
  run.out = shell.out;
  std::ifstream e(err_file.path(), std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  return run;
}

// A set, because directory_iterator gives no fixed order; subdirectories are listed by name but
// not entered.
std::set<std::string> FilesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(LoginCommand, PrintsEachRequestWithTheDigestMasked) {
  Operator op;
  test::RunDir dir;
  dir.SetHosts(op.hosts());
  dir.SetAccount(kInstance, {"hero", kPassword, "12"});
  // Taken after the settings are written, so that only what the command adds or removes shows as a
  // difference.
  const auto files_before = FilesIn(dir.path());

  const CliRun run = RunLogin(dir.path(), op.ca_file());

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string sign_in = "https://" + op.hosts().sign_in + "/login/dialog.html?" +
                              test::kSignInQueryHead + "hero&password=***" + test::kSignInQueryTail;
  const std::string game = "http://" + op.hosts().launcher;
  const std::string expected =
      "request 1: GET " + sign_in + "\n  status 200\n" + "request 2: GET " + game +
      "/playgame.html?gid=79&sid=5096" + test::kLauncherQueryTail + "\n  status 200\n" +
      "request 3: GET " + game + "/enter?t=9\n  status 302\n" + "request 4: GET " + game +
      "/loginstat_rate?&&uid=u-77&&skey=12" + test::kStatisticsQueryTail + "\n  status 200\n" +
      "browser 1 would open: http://game.example/playgame_79_5096_lumora_0.html\n";
  // The whole output is compared, so an extra or missing line fails as well.
  EXPECT_EQ(run.out, expected);
  for (const std::string& secret : {std::string(kPassword), Md5Hex(kPassword)}) {
    EXPECT_EQ(run.out.find(secret), std::string::npos);
    EXPECT_EQ(run.err.find(secret), std::string::npos);
  }
  EXPECT_EQ(FilesIn(dir.path()), files_before);  // nothing of ours written beside the program
}

// Status 1 means the user centre answered without the success text, 2 that no hosts were set.
// Status 0 is checked in the test above.
TEST(LoginCommand, ExitStatusTellsSignedInRejectedAndRefused) {
  struct Case {
    const char* what;
    const char* answer;
    bool hosts;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"rejected", "jQuery({\"msg\":\"wrong password\"})", true, 1, "not signed in"},
      {"no hosts set", "", false, 2, "qelvo-pilot.ini"},
  };
  for (const Case& c : cases) {
    Operator op;
    op.sign_in_answer = c.answer;
    test::RunDir dir;
    if (c.hosts) dir.SetHosts(op.hosts());
    dir.SetAccount(kInstance, {"hero", kPassword, "12"});
    const CliRun run = RunLogin(dir.path(), op.ca_file());
    EXPECT_EQ(run.status, c.status) << c.what << run.out << run.err;
    // The two streams are joined because the row does not say which one carries the message.
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << c.what << run.out << run.err;
    // Either failure must end the flow before the launcher page is asked for.
    EXPECT_EQ(op.game_site_requests().size(), 0u) << c.what;
    EXPECT_EQ(run.out.find("would open"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace qelvo
