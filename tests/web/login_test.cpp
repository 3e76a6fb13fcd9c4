// The sign-in against a fake operator: which requests go out, in which order, with which queries,
// and what becomes of the answers.
#include "web/login.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "core/md5.h"
#include "web/login_fixture.h"

namespace qelvo {
namespace {

using test::kSuccessText;

const LoginEndpoints kHosts = {"user.example", "game.example", "stat.example", "www.example"};
// Carries the two markers the sign-in looks for. The quoted text after location.href becomes
// request 3, and the third of the bar-separated parts, 777123, becomes the uid of request 4.
const char* const kLauncherPage =
    "<script>location.href = 'http://s79.example/enter?ticket=T1';"
    "parent.runstaytime('79|5096|777123|x');</script>";

// Answers by path: the sign-in, the launcher, everything else an empty 200.
class FakeOperator : public Transport {
 public:
  std::string sign_in_answer = std::string("jQuery({\"msg\":\"") + kSuccessText + "\"})";
  std::string launcher_page = kLauncherPage;
  // When set, it answers every request in place of the routing by path; the request is still
  // recorded first.
  std::function<HttpReply(const HttpGet&)> override_answer;
  // Holds what really reached the transport, in order. It is never cleared, so a test that counts
  // requests needs a fresh FakeOperator for each sign-in.
  std::vector<HttpGet> gets;

  HttpReply Get(const HttpGet& request) override {
    gets.push_back(request);
    if (override_answer) return override_answer(request);
    // rfind with position 0 is a prefix test: it matches only at the start of the path. The
    // reply's fields are status, body and error text.
    if (request.parts.path.rfind("/login/dialog.html?", 0) == 0) return {200, sign_in_answer, ""};
    if (request.parts.path.rfind("/playgame.html?", 0) == 0) return {200, launcher_page, ""};
    return {200, "", ""};
  }
};

// Keeps three views of one sign-in apart: what it returned, what it reported through on_request,
// and what it asked the browser to open. Together with the fake's gets this tells a request that
// was reported from one that was sent.
struct Outcome {
  LoginResult result;
  std::vector<LoginRequest> shown;
  std::vector<std::string> opened;
};

Outcome SignInWith(FakeOperator& op, const LoginAccount& account,
                   const LoginEndpoints& hosts = kHosts) {
  Outcome run;
  LoginHooks hooks;
  // Both hooks write into run by reference, so they are valid only while this function runs; the
  // sign-in has to call them before it returns.
  hooks.on_request = [&](const LoginRequest& r) { run.shown.push_back(r); };
  hooks.navigate = [&](const std::string& url) { run.opened.push_back(url); };
  run.result = SignInToPlatform(account, hosts, op, hooks);
  return run;
}

// The account must be passed as it stands in the query, already GBK-encoded and percent-encoded.
// The host is fixed, so the result fits only runs whose sign-in host is that of kHosts.
std::string SignInUrl(const std::string& account, const std::string& digest) {
  return std::string("https://user.example/login/dialog.html?") + test::kSignInQueryHead + account +
         "&password=" + digest + test::kSignInQueryTail;
}

TEST(PlatformSignIn, MakesTheFourRequestsInOrderThenOpensTheGamePage) {
  FakeOperator op;
  const Outcome run = SignInWith(op, {"hero01", "secret", "12"});

  EXPECT_EQ(run.result.outcome, LoginOutcome::kSignedIn);
  const std::string digest = "5ebe2294ecd0e0f08eab7690d2a6ee69";  // MD5 of "secret"
  const std::vector<std::string> urls = {
      SignInUrl("hero01", digest),
      std::string("http://game.example/playgame.html?gid=79&sid=5096") + test::kLauncherQueryTail,
      "http://s79.example/enter?ticket=T1",
      std::string("http://stat.example:8075/loginstat_rate?&&uid=777123&&skey=12") +
          test::kStatisticsQueryTail,
  };
  ASSERT_EQ(op.gets.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(op.gets[i].url, urls[i]) << "request " << i + 1;
    EXPECT_EQ(op.gets[i].no_redirect, i == 2) << "request " << i + 1;
  }
  EXPECT_EQ(run.opened,
            std::vector<std::string>{"http://www.example/playgame_79_5096_lumora_0.html"});
  EXPECT_EQ(run.result.game_url, run.opened[0]);
}

struct SidCase {
  const char* server;
  const char* sid;
};

// Leading zeros do not matter to the sum: "007" is read as 7 and gives 5091, yet the statistics
// request still says 007. Nine digits are the longest number accepted here, and 999999999 + 5084 =
// 1000005083 still fits a signed 32-bit integer.
TEST(PlatformSignIn, SidIsTheServerNumberPlus5084) {
  const SidCase cases[] = {
      {"1", "5085"}, {"12", "5096"}, {"0", "5084"}, {"007", "5091"}, {"999999999", "1000005083"}};
  for (const SidCase& c : cases) {
    FakeOperator op;
    const Outcome run = SignInWith(op, {"a", "b", c.server});
    ASSERT_EQ(op.gets.size(), 4u) << c.server;
    // The closing "&" pins the whole value; without it 5085 would also match 50851.
    EXPECT_NE(op.gets[1].url.find(std::string("&sid=") + c.sid + "&"), std::string::npos);
    EXPECT_EQ(run.result.game_url,
              std::string("http://www.example/playgame_79_") + c.sid + "_lumora_0.html");
    // The statistics request names the server as read, not the Sid.
    EXPECT_NE(op.gets[3].url.find(std::string("&&skey=") + c.server + "&&"), std::string::npos);
  }
}

// A server number that is no plain decimal number would sign in to a server nobody chose.
TEST(PlatformSignIn, RefusesAServerNumberThatIsNoNumber) {
  // The last entry would fit a signed 32-bit integer, so it is refused for its ten digits and not
  // for overflow.
  for (const char* server : {"", "abc", "-1", "+1", "1.5", "12a", "1234567890"}) {
    FakeOperator op;
    const Outcome run = SignInWith(op, {"a", "b", server});
    EXPECT_EQ(run.result.outcome, LoginOutcome::kRefused) << server;
    EXPECT_NE(run.result.reason, "") << server;
    // The number is checked before anything is sent, so a refusal leaves no trace at the operator.
    EXPECT_TRUE(op.gets.empty()) << server;
    EXPECT_TRUE(run.opened.empty()) << server;
  }
}

TEST(PlatformSignIn, DigestIsOverTheGbkBytesOfThePassword) {
  struct Case {
    std::string password;
    std::string digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},  // an empty password still sends a digest
      {"secret", "5ebe2294ecd0e0f08eab7690d2a6ee69"},
      {test::kChineseName, "3d32a695bd21b704278d1379b4ab9288"},
  };
  for (const Case& c : cases) {
    FakeOperator op;
    SignInWith(op, {"a", c.password, "1"});
    ASSERT_FALSE(op.gets.empty());
    EXPECT_EQ(op.gets[0].url, SignInUrl("a", c.digest)) << c.password;
  }
}

TEST(PlatformSignIn, AccountNameGoesPercentEncodedInGbk) {
  struct Case {
    std::string account;
    std::string sent;
  };
  // Letters, digits and "_.-~" stay as they are. A space becomes %20 and a plus %2B, so the two
  // cannot be confused, and the escaped "&" and "#" keep an account name from adding a second
  // password field or cutting the query short.
  const Case cases[] = {
      {"hero_01.x-y~z", "hero_01.x-y~z"},
      {"a b+c&password=x#", "a%20b%2Bc%26password%3Dx%23"},
      {test::kChineseName, test::kChineseNameGbkEncoded},
      {"", ""},
  };
  for (const Case& c : cases) {
    FakeOperator op;
    SignInWith(op, {c.account, "p", "1"});
    ASSERT_FALSE(op.gets.empty());
    EXPECT_EQ(op.gets[0].url, SignInUrl(c.sent, Md5Hex("p"))) << c.account;
  }
}

struct AnswerCase {
  const char* what;
  std::string answer;
  bool signed_in;
};

// The text may stand anywhere in the answer, plain or percent-encoded in either letter case, and
// the rest of the answer is not judged. A plus inside it breaks the match, whether it is kept or
// read as a space.
TEST(PlatformSignIn, GoesOnOnlyWhenTheAnswerHoldsTheSuccessText) {
  const AnswerCase cases[] = {
      {"plain UTF-8", std::string("{\"msg\":\"") + kSuccessText + "\"}", true},
      {"percent-encoded UTF-8", std::string("msg=") + test::kSuccessEncoded, true},
      {"lower-case percent-encoding", "%e6%93%8d%e4%bd%9c%e6%88%90%e5%8a%9f", true},
      {"split by a plus", "%E6%93%8D%E4%BD%9C+%E6%88%90%E5%8A%9F", false},
      {"GBK bytes are not read as UTF-8", "\xB2\xD9\xD7\xF7\xB3\xC9\xB9\xA6", false},
      {"a failure answer", "jQuery({\"status\":0,\"msg\":\"wrong password\"})", false},
      {"an empty answer", "", false},
  };
  for (const AnswerCase& c : cases) {
    FakeOperator op;
    op.sign_in_answer = c.answer;
    const Outcome run = SignInWith(op, {"a", "b", "1"});
    EXPECT_EQ(run.result.outcome, c.signed_in ? LoginOutcome::kSignedIn : LoginOutcome::kRejected)
        << c.what;
    // A rejected sign-in stops after request 1: no launcher page, no statistics, nothing opened.
    EXPECT_EQ(op.gets.size(), c.signed_in ? 4u : 1u) << c.what;
    EXPECT_EQ(run.opened.size(), c.signed_in ? 1u : 0u) << c.what;
  }
}

struct LauncherCase {
  const char* what;
  std::string page;
  std::string href;  // the URL of request 3
  std::string uid;   // as it stands in request 4
};

// Neither marker is required: a missing one leaves its value empty and the sign-in still succeeds,
// because the game page's address comes from the Sid and not from the launcher page.
TEST(PlatformSignIn, TakesTheEntryUrlAndUidFromTheLauncherPage) {
  const LauncherCase cases[] = {
      {"both markers", kLauncherPage, "http://s79.example/enter?ticket=T1", "777123"},
      {"no stay-time call", "location.href = 'http://s79.example/e';", "http://s79.example/e", ""},
      // The uid is what lies between the second and third bar: with only three parts it keeps
      // the quote that closes the call.
      {"three parts", "location.href = 'http://h/e';parent.runstaytime('1|2|3')", "http://h/e",
       "3%27"},
      {"only two parts", "location.href = 'http://h/e';parent.runstaytime('1|2')", "http://h/e",
       ""},
      {"uid with odd characters", "location.href = 'http://h/e';parent.runstaytime('1|2|a b&c|4')",
       "http://h/e", "a%20b%26c"},
      {"no location", "parent.runstaytime('1|2|3|4')", "", "3"},
      {"unclosed location", "location.href = 'http://h/e", "", ""},
      {"empty page", "", "", ""},
  };
  for (const LauncherCase& c : cases) {
    FakeOperator op;
    op.launcher_page = c.page;
    const Outcome run = SignInWith(op, {"a", "b", "1"});
    EXPECT_EQ(run.result.outcome, LoginOutcome::kSignedIn) << c.what;
    // A request with an empty URL is still reported, so shown has four entries even where gets has
    // three. For the same reason the statistics request is read below as the last of gets and not
    // as gets[3].
    ASSERT_EQ(run.shown.size(), 4u) << c.what;
    EXPECT_EQ(run.shown[2].url, c.href) << c.what;
    if (c.href.empty()) {
      // An empty URL is never sent; the sign-in goes on all the same.
      EXPECT_EQ(op.gets.size(), 3u) << c.what;
      EXPECT_EQ(run.shown[2].status, 0) << c.what;
    }
    EXPECT_EQ(op.gets.back().url, std::string("http://stat.example:8075/loginstat_rate?&&uid=") +
                                      c.uid + "&&skey=1" + test::kStatisticsQueryTail)
        << c.what;
    EXPECT_EQ(run.opened.size(), 1u) << c.what;
  }
}

// Index 2 is left out because its address comes from the launcher page and not from a setting.
TEST(PlatformSignIn, HostSettingsMayCarryAPort) {
  FakeOperator op;
  SignInWith(op, {"a", "b", "1"}, {"127.0.0.1:4443", "127.0.0.1:8080", "127.0.0.1:9000", "g:81"});
  ASSERT_EQ(op.gets.size(), 4u);
  EXPECT_EQ(op.gets[0].parts.port, 4443);
  EXPECT_EQ(op.gets[1].parts.port, 8080);
  EXPECT_EQ(op.gets[3].parts.port, 9000);  // not the statistics default 8075
}

// Neither the password nor its digest is ever handed out, not even inside a transport's error or
// the reason of a failed sign-in (which the instance's journal keeps); nor is the sign-in URL's
// query, which holds both the account and the digest.
TEST(PlatformSignIn, ShowsRequestsWithTheDigestMasked) {
  const std::string digest = Md5Hex("hunter2");
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::function<std::string(const HttpGet&)> errors[] = {
      [](const HttpGet& g) { return "could not reach " + g.url; },
      [&](const HttpGet&) { return "bad token " + upper; },
      [](const HttpGet&) { return std::string("server said: wrong password hunter2"); },
  };
  for (const auto& error : errors) {
    FakeOperator op;
    op.override_answer = [&](const HttpGet& g) { return HttpReply{0, "", error(g)}; };
    const Outcome run = SignInWith(op, {"hero", "hunter2", "3"});
    EXPECT_EQ(run.result.outcome, LoginOutcome::kRejected);
    ASSERT_EQ(run.shown.size(), 1u);
    EXPECT_EQ(run.shown[0].url, SignInUrl("hero", "***"));
    EXPECT_NE(op.gets[0].url.find(digest), std::string::npos);  // the real request has it
    EXPECT_NE(run.result.reason, "");
    for (const std::string& text : {run.shown[0].url, run.shown[0].error, run.result.reason}) {
      EXPECT_EQ(text.find(digest), std::string::npos) << text;
      EXPECT_EQ(text.find(upper), std::string::npos) << text;
      EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    }
    for (const std::string& text : {run.shown[0].error, run.result.reason})
      EXPECT_EQ(text.find("username="), std::string::npos) << text;
  }
  // The server number is the controller's text, and is quoted when it is refused.
  FakeOperator op;
  const Outcome refused = SignInWith(op, {"hero", "hunter2", "hunter2"});
  EXPECT_EQ(refused.result.outcome, LoginOutcome::kRefused);
  EXPECT_EQ(refused.result.reason.find("hunter2"), std::string::npos) << refused.result.reason;
}

TEST(PlatformSignIn, HugeAnswersEndInTime) {
  // 10 << 20 is 10,485,760 bytes. A search that went over the rest again at each bar would need on
  // the order of 10^13 steps or more, so the scans have to stay linear.
  const std::string ten_mib(10 << 20, '|');
  struct Case {
    const char* what;
    std::string page;
    std::string uid;
  };
  // In the first case the second and third bars touch, so the uid is empty, and the unclosed
  // location gives no URL. In the second, the bars ahead of the call do not count as parts, so the
  // uid is 9.
  const Case cases[] = {
      {"bars and markers", "parent.runstaytime('" + ten_mib + ")location.href = '", ""},
      {"markers after the bulk",
       ten_mib + "location.href = 'http://h/e';parent.runstaytime('1|2|9|4')", "9"},
      {"percent signs", std::string(10 << 20, '%'), ""},
  };
  for (const Case& c : cases) {
    FakeOperator op;
    // The bulk goes into the sign-in answer as well, so the search for the success text and its
    // percent-decoding meet the same input as the launcher parsing.
    op.sign_in_answer = std::string(kSuccessText) + c.page;
    op.launcher_page = c.page;
    const Outcome run = SignInWith(op, {"a", "b", "1"});
    EXPECT_EQ(run.result.outcome, LoginOutcome::kSignedIn) << c.what;
    EXPECT_NE(op.gets.back().url.find("&&uid=" + c.uid + "&&"), std::string::npos) << c.what;
  }
}

TEST(PlatformLogin, ReadsTheAccountAndHostsFromTheRunDirectory) {
  test::RunDir dir;
  dir.SetHosts(kHosts);
  dir.SetAccount(test::kChineseName, {test::kChineseName, "secret", "12"});
  dir.SetAccount("other", {"someone-else", "x", "99"});
  FakeOperator op;
  std::vector<std::string> opened;
  LoginHooks hooks;
  hooks.navigate = [&](const std::string& url) { opened.push_back(url); };
  const LoginResult r = PlatformLogin(dir.path(), test::kChineseName, op, hooks);
  EXPECT_EQ(r.outcome, LoginOutcome::kSignedIn);
  ASSERT_EQ(op.gets.size(), 4u);
  EXPECT_EQ(op.gets[0].url,
            SignInUrl(test::kChineseNameGbkEncoded, "5ebe2294ecd0e0f08eab7690d2a6ee69"));
  EXPECT_EQ(opened, std::vector<std::string>{"http://www.example/playgame_79_5096_lumora_0.html"});
}

TEST(PlatformLogin, RefusesWithoutUsableHostSettings) {
  struct Case {
    const char* what;
    LoginEndpoints hosts;
    bool write;
    std::vector<std::string> named;  // the keys the reason must name
  };
  // Hosts stand in the order sign-in, launcher, statistics, game. The game host is needed only for
  // the page opened last, yet a bad one is refused before request 1, so a sign-in cannot get
  // halfway on incomplete settings.
  const Case cases[] = {
      {"no settings file",
       {},
       false,
       {kSignInHostKey, kLauncherHostKey, kStatisticsHostKey, kGameHostKey}},
      {"one host missing", {"u", "", "s", "g"}, true, {kLauncherHostKey}},
      {"a URL instead of a host", {"https://u", "l", "s", "g"}, true, {kSignInHostKey}},
      {"a blank in the host", {"u", "l", "s s", "g"}, true, {kStatisticsHostKey}},
      {"a bad port", {"u", "l", "s", "g:0"}, true, {kGameHostKey}},
      {"a path", {"u", "l/x", "s", "g"}, true, {kLauncherHostKey}},
  };
  for (const Case& c : cases) {
    test::RunDir dir;
    if (c.write) dir.SetHosts(c.hosts);
    // The account is complete, which leaves the hosts as the only ground for refusal.
    dir.SetAccount("one", {"a", "b", "1"});
    FakeOperator op;
    bool opened = false;
    LoginHooks hooks;
    hooks.navigate = [&](const std::string&) { opened = true; };
    const LoginResult r = PlatformLogin(dir.path(), "one", op, hooks);
    EXPECT_EQ(r.outcome, LoginOutcome::kRefused) << c.what;
    EXPECT_TRUE(op.gets.empty()) << c.what;
    EXPECT_FALSE(opened) << c.what;
    EXPECT_NE(r.reason.find("qelvo-pilot.ini"), std::string::npos) << c.what;
    // One reason has to name all the unusable keys; with no settings file that is all four.
    for (const std::string& key : c.named)
      EXPECT_NE(r.reason.find(key), std::string::npos) << c.what << ": " << r.reason;
  }
}

}  // namespace
}  // namespace qelvo
