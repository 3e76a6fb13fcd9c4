// The libcurl transport against real HTTP and HTTPS servers on 127.0.0.1.
#include "curl_transport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "web/http_request.h"
#include "web/local_server.h"

namespace qelvo {
namespace {

using test::Answer;
using test::LocalServer;
using test::SeenRequest;
using test::TempFile;
using test::TlsIdentity;

Answer Ok(std::string body) {
  return {200, {}, std::move(body)};
}

TEST(CurlTransport, SendsAPlainGetWithTheFixedHeadersAndNoProxy) {
  // A proxy in the environment is not used: the sign-in goes direct.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(test::RefusingPort());
  ::setenv("http_proxy", proxy.c_str(), 1);
  LocalServer server([](const SeenRequest&) { return Ok("hello"); });
  CurlTransport transport;
  const std::string url = "http://" + server.origin() + "/playgame.html?gid=79&sid=5085";
  const HttpReply reply = HttpRequest(transport, url, false);
  ::unsetenv("http_proxy");

  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "hello");
  ASSERT_EQ(server.requests().size(), 1u);
  const SeenRequest r = server.requests()[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/playgame.html?gid=79&sid=5085");
  EXPECT_EQ(r.version, "HTTP/1.1");
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(r.Header("Accept"), "*/*");
  // The request names its own address as the referer, query included.
  EXPECT_EQ(r.Header("Referer"), url);
  EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(r.Header("Pragma"), "no-cache");
  EXPECT_FALSE(r.HasHeader("Cookie"));
}

TEST(CurlTransport, FollowsRedirectsUnlessToldNotTo) {
  // A self-signed certificate is its own issuer, so handing its PEM to the transport as the CA
  // file is enough for the HTTPS hop to be accepted.
  const TlsIdentity id = TlsIdentity::SelfSigned("127.0.0.1");
  const TempFile ca(id.cert_pem);
  LocalServer secure([](const SeenRequest&) { return Ok("arrived securely"); }, id);
  LocalServer server([&](const SeenRequest& r) -> Answer {
    if (r.target == "/start") return {302, {{"Location", "/end"}}, "moved"};
    if (r.target == "/to-https")
      return {302, {{"Location", "https://" + secure.origin() + "/end"}}, "moved"};
    return Ok("arrived");
  });
  CurlTransport transport({ca.path()});
  struct Case {
    const char* path;
    bool no_redirect;
    int status;
    const char* body;
    // Counts requests at the plain HTTP server alone: following /start makes two, /start and /end,
    // while following /to-https makes one, because the second goes to the secure server.
    size_t plain_requests;
  };
  const Case cases[] = {
      {"/start", false, 200, "arrived", 2},
      {"/start", true, 302, "moved", 1},
      {"/to-https", false, 200, "arrived securely", 1},
      {"/to-https", true, 302, "moved", 1},
  };
  // The server's list grows over all cases, so each case is measured against the total before it;
  // the totals run 2, 3, 4, 5.
  size_t seen = 0;
  for (const Case& c : cases) {
    const HttpReply reply =
        HttpRequest(transport, "http://" + server.origin() + c.path, c.no_redirect);
    EXPECT_EQ(reply.status, c.status) << c.path << " " << c.no_redirect;
    EXPECT_EQ(reply.body, c.body) << c.path << " " << c.no_redirect;
    EXPECT_EQ(server.requests().size() - seen, c.plain_requests) << c.path << " " << c.no_redirect;
    seen = server.requests().size();
  }
  // Only the case that follows /to-https may get here; the one with no_redirect must stop at the
  // 302.
  EXPECT_EQ(secure.requests().size(), 1u);
}

TEST(CurlTransport, RefusedConnectionGivesAnEmptyBody) {
  CurlTransport transport;
  const HttpReply reply = HttpRequest(
      transport, "http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/x", false);
  // Status 0 and an error text tell a failed connection from a page that is merely empty.
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.body, "");
  EXPECT_NE(reply.error, "");
}

TEST(CurlTransport, ReadsLongBodiesWholeUpToItsLimit) {
  std::string big(3 << 20, '\0');
  // The i * 7 part repeats every 256 bytes, and i / 1021 shifts it by one every 1021 bytes, so a
  // lost or swapped block shows up in the comparison. The body also holds zero bytes, which would
  // cut it short if it were handled as a C string.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7 + i / 1021) & 0xff);
  LocalServer server([&](const SeenRequest& r) {
    if (r.target == "/big") return Ok(big);
    if (r.target == "/at-limit") return Ok(std::string(1 << 20, 'x'));
    // One byte over the limit. The whole body is then given up with an error and not cut to fit,
    // while a body of exactly 1 MiB passes.
    return Ok(std::string((1 << 20) + 1, 'x'));
  });
  CurlTransport::Options options;
  options.max_body = 1 << 20;
  // Runs on the default options, so the default limit must leave room for the 3 MiB body.
  CurlTransport roomy;
  CurlTransport capped(options);
  const std::string base = "http://" + server.origin();

  EXPECT_EQ(HttpRequest(roomy, base + "/big", false).body, big);
  EXPECT_EQ(HttpRequest(capped, base + "/at-limit", false).body.size(), size_t{1} << 20);
  const HttpReply over = HttpRequest(capped, base + "/over-limit", false);
  EXPECT_EQ(over.body, "");
  EXPECT_NE(over.error.find("longer than"), std::string::npos) << over.error;
}

TEST(CurlTransport, VerifiesCertificates) {
  const TlsIdentity trusted = TlsIdentity::SelfSigned("127.0.0.1");
  // Carries the same name as the first identity and differs in its key, so the case that serves it
  // can fail only on who signed it.
  const TlsIdentity stranger = TlsIdentity::SelfSigned("127.0.0.1");
  const TlsIdentity misnamed = TlsIdentity::SelfSigned("other.example", "DNS:other.example");
  const TempFile trusted_ca(trusted.cert_pem);
  // Makes the misnamed certificate a known issuer, which leaves the name as the one reason to
  // refuse it.
  const TempFile misnamed_ca(misnamed.cert_pem);
  struct Case {
    const char* what;
    // Held by reference, and the CA path by pointer, so the identities and temporary files above
    // must outlive the table.
    const TlsIdentity& served;
    const char* ca_file;  // nullptr: the system's store
    bool accepted;
  };
  const Case cases[] = {
      {"trusted", trusted, trusted_ca.path().c_str(), true},
      {"signed by a stranger", stranger, trusted_ca.path().c_str(), false},
      {"not in the system's store", trusted, nullptr, false},
      {"trusted but for another name", misnamed, misnamed_ca.path().c_str(), false},
  };
  for (const Case& c : cases) {
    // A new server for each case starts its request count at zero.
    LocalServer server([](const SeenRequest&) { return Ok("secret page"); }, c.served);
    CurlTransport::Options options;
    if (c.ca_file) options.ca_file = c.ca_file;
    CurlTransport transport(options);
    const HttpReply reply = HttpRequest(transport, "https://" + server.origin() + "/login", false);
    EXPECT_EQ(reply.body, c.accepted ? "secret page" : "") << c.what;
    EXPECT_EQ(reply.status, c.accepted ? 200 : 0) << c.what;
    // A refused certificate must stop the exchange before any request is sent, so the path and
    // headers do not reach that server.
    EXPECT_EQ(server.requests().size(), c.accepted ? 1u : 0u) << c.what;
  }
}

TEST(CurlTransport, SendsBackCookiesOfEarlierAnswersWithinOneTransport) {
  LocalServer server([](const SeenRequest& r) -> Answer {
    if (r.target == "/set") return {200, {{"Set-Cookie", "session=s1; Path=/"}}, ""};
    return Ok("");
  });
  const std::string base = "http://" + server.origin();
  CurlTransport first;
  HttpRequest(first, base + "/set", false);
  HttpRequest(first, base + "/later", false);
  // Cookies belong to the transport object, so a second one talking to the same server starts
  // without them.
  CurlTransport second;
  HttpRequest(second, base + "/fresh", false);

  const auto seen = server.requests();
  // The indexes below follow the order of sending: 0 is /set, 1 is /later and 2 is /fresh.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].Header("Cookie"), "session=s1");
  EXPECT_FALSE(seen[2].HasHeader("Cookie"));
}

}  // namespace
}  // namespace qelvo
