/*
 * Runs tables of input and expected output through the web layer's text helpers, then checks the
 * requests that HttpRequest builds. A recording transport stands in for the network, so the tests
 * see what is handed over for a good URL and that nothing is handed over for a refused one. Zero
 * marks failure in both halves: a URL with an unusable port splits to port 0, and a refused
 * request answers with status 0.
 */
#include "web/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelvo {
namespace {

struct SplitCase {
  const char* url;
  bool secure;
  const char* host;
  int port;
  const char* path;
};

// An unusable port comes back as 0, while a missing one falls back to the scheme's 443 or 80:
// 65535 is kept, 65536 is one too many and gives 0, as do "80a" and "1:2". The host ends at the
// first slash and not at a question mark, so "h?q=1" is all host and the path becomes "/".
const SplitCase kSplitCases[] = {
    {"https://user.example/login/dialog.html?a=1&b=2", true, "user.example", 443,
     "/login/dialog.html?a=1&b=2"},
    {"http://game.example", false, "game.example", 80, "/"},
    {"HTTPS://User.Example:8443/p", true, "User.Example", 8443, "/p"},
    {"HtTp://stat.example:8075/loginstat_rate?&&uid=1", false, "stat.example", 8075,
     "/loginstat_rate?&&uid=1"},
    {"http://h:65535/", false, "h", 65535, "/"},
    {"https://h:/p", true, "h", 443, "/p"},  // a colon without a number: the default port
    {"http://h:0/", false, "h", 0, "/"},
    {"http://h:65536/", false, "h", 0, "/"},
    {"http://h:80a/", false, "h", 0, "/"},
    {"http://h:1:2/", false, "h", 0, "/"},
    {"http:///only/a/path", false, "", 80, "/only/a/path"},
    {"", false, "", 80, "/"},
    {"h.example/p", false, "h.example", 80, "/p"},  // no scheme: plain http
    {"https", true, "https", 443, "/"},             // secure by its first five characters alone
    {"http://h/a?next=http://other/", false, "h", 80, "/a?next=http://other/"},
    {"http://h?q=1", false, "h?q=1", 80, "/"},
};

TEST(SplitUrl, Cases) {
  for (const SplitCase& c : kSplitCases) {
    const UrlParts p = SplitUrl(c.url);
    EXPECT_EQ(p.secure, c.secure) << c.url;
    EXPECT_EQ(p.host, c.host) << c.url;
    EXPECT_EQ(p.port, c.port) << c.url;
    EXPECT_EQ(p.path, c.path) << c.url;
  }
}

// Both fields are std::string because decoded bytes may include a zero: "%00x" must give two
// bytes, and a C string would stop before the first.
struct DecodeCase {
  std::string text;
  std::string bytes;
};

TEST(PercentDecode, Cases) {
  const DecodeCase cases[] = {
      {"%E6%93%8D%E4%BD%9C", "\xE6\x93\x8D\xE4\xBD\x9C"},
      {"%e6%93%8d%e4%bd%9c", "\xE6\x93\x8D\xE4\xBD\x9C"},
      {"a+b%20c", "a+b c"},
      {"%", "%"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%4g", "%zz%4g"},
      {"%%41", "%A"},
      {"%41%", "A%"},
      {"%00x", std::string("\0x", 2)},
      {"%FF", "\xFF"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(PercentDecode(c.text), c.bytes) << c.text;
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
  EXPECT_EQ(PercentEncode("az-AZ_09.~"), "az-AZ_09.~");
  EXPECT_EQ(PercentEncode("a b+c&d=e/f%"), "a%20b%2Bc%26d%3De%2Ff%25");
  EXPECT_EQ(PercentEncode("\xD5\xC6"), "%D5%C6");
  std::string every_byte;
  // Covers all 256 byte values. The counter is an int because an 8-bit one could never reach 256
  // and the loop would not end.
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  EXPECT_EQ(PercentDecode(PercentEncode(every_byte)), every_byte);
}

struct BetweenCase {
  const char* text;
  const char* left;
  const char* right;
  const char* between;
};

// An empty result has two meanings the caller cannot tell apart: a marker is missing, or, as in
// "L'", nothing stands between the two.
const BetweenCase kBetweenCases[] = {
    {"x location.href = 'http://g/e?t=1'; y", "location.href = '", "'", "http://g/e?t=1"},
    {"L1' L2'", "L", "'", "1"},       // the first left marker
    {"'a' L b' c'", "L", "'", " b"},  // the right marker after the left one
    {"no marker here'", "L", "'", ""},
    {"L but no end", "L", "'", ""},
    {"L'", "L", "'", ""},
    {"(a)(b)", "(", ")", "a"},
    {"", "L", "'", ""},
};

TEST(TextBetween, Cases) {
  for (const BetweenCase& c : kBetweenCases)
    EXPECT_EQ(TextBetween(c.text, c.left, c.right), c.between) << c.text;
}

class RecordingTransport : public Transport {
 public:
  HttpReply Get(const HttpGet& request) override {
    gets.push_back(request);
    return {200, "body", ""};
  }
  std::vector<HttpGet> gets;
};

TEST(HttpRequest, SendsTheFixedHeadersAndUserAgent) {
  RecordingTransport t;
  const HttpReply r = HttpRequest(t, "https://user.example:8443/login?a=1", true);
  EXPECT_EQ(r.body, "body");
  // Stops the test on a wrong count, since the next line reads element 0.
  ASSERT_EQ(t.gets.size(), 1u);
  const HttpGet& g = t.gets[0];
  EXPECT_EQ(g.url, "https://user.example:8443/login?a=1");
  EXPECT_TRUE(g.parts.secure);
  EXPECT_EQ(g.parts.host, "user.example");
  EXPECT_EQ(g.parts.port, 8443);
  EXPECT_EQ(g.parts.path, "/login?a=1");
  EXPECT_TRUE(g.no_redirect);
  // Compared as a whole vector, so the order matters and an extra header fails too.
  EXPECT_EQ(g.headers,
            (std::vector<std::string>{"Accept: */*", "Referer: https://user.example:8443/login?a=1",
                                      "Accept-Language: zh-cn",
                                      "Content-Type: application/x-www-form-urlencoded"}));
  EXPECT_EQ(g.user_agent, "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
}

// URLs that cannot name a server, or could smuggle a header line, are never handed to the
// transport; the reply is empty, as for a failed connection.
TEST(HttpRequest, RefusesUrlsThatNameNoServer) {
  const char* const refused[] = {
      "",
      "http:///path",
      "http://h:99999/",
      "http://h:0/",
      "http://a b/",
      "http://h/a b",
      "http://h/x\r\nX-Injected: 1",
      "http://h/\x7f",
      "http://h?q=1",
      "http://user:pw@h/",
      "http://[::1]/",
  };
  for (const char* url : refused) {
    // A new recorder for each URL, so a request let through for one cannot blur the result for the
    // next.
    RecordingTransport t;
    const HttpReply r = HttpRequest(t, url, false);
    EXPECT_TRUE(t.gets.empty()) << url;
    EXPECT_EQ(r.status, 0) << url;
    EXPECT_EQ(r.body, "") << url;
    EXPECT_NE(r.error, "") << url;
  }
}

}  // namespace
}  // namespace qelvo
