// The sign-in's small HTTP client: one GET over a Transport, which the platform implements
// (WinINet on Windows, libcurl on Linux) and the tests fake. URL splitting and the text helpers
// the sign-in needs live here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo {

// The parts of a URL as the sign-in reads them.
struct UrlParts {
  bool secure = false;  // the first five characters, lower-cased, are "https"
  std::string host;     // after "http://" or "https://", up to the first "/", without ":port"
  int port = 0;         // after the colon, else 443 or 80; 0 when the colon holds no valid port
  std::string path;     // from the first "/" after the host, query included; "/" when none
};

UrlParts SplitUrl(std::string_view url);

// "%" and two hexadecimal digits (either case) become that byte; every other character stays,
// "+" included. A "%" without two hexadecimal digits after it stays a plain "%".
std::string PercentDecode(std::string_view text);

// Every byte except the unreserved ones (letters, digits, "-", ".", "_", "~") as "%XX".
std::string PercentEncode(std::string_view bytes);

// The text after the first `left` and before the next `right` after it; empty when either is
// missing.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right);

inline constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The limits of one request, redirects included, in milliseconds.
struct RequestLimits {
  int64_t connect_ms = 10000;  // to connect to a host
  int64_t total_ms = 30000;    // for the whole request, from the first connection to the last byte
};

// An answer's header (status line and header lines) may hold at most this many bytes.
inline constexpr size_t kMaxHeaderBytes = 1024 * 1024;

// One GET as the transport is to make it.
struct HttpGet {
  std::string url;  // as asked for
  UrlParts parts;
  bool no_redirect = false;          // answer a redirect rather than following it
  std::vector<std::string> headers;  // "Name: value", in sending order; the Referer among them
  std::string user_agent;
  RequestLimits limits;
};

// Why a request got no answer, where the sign-in tells the cases apart.
enum class HttpFailure {
  kNone,
  kConnectLimit,     // no connection within limits.connect_ms
  kTotalLimit,       // the request ran past limits.total_ms
  kHeaderTooLong,    // the answer's header ran past kMaxHeaderBytes (or the transport's own limit)
  kRedirectRefused,  // a redirect from HTTPS to plain HTTP
  kOther,
};

struct HttpReply {
  int status = 0;     // 0 when no answer came
  std::string body;   // the whole body; empty when no answer came
  std::string error;  // why no answer came; empty otherwise
  HttpFailure failure = HttpFailure::kNone;
};

// The transports follow redirects themselves, under these rules: a redirect from HTTPS to plain
// HTTP is refused, and once a redirect leads to another host (another name or port) the requests
// go on without the Referer and without the session's cookies.
struct RedirectStep {
  bool refused = false;     // from HTTPS to HTTP
  bool other_host = false;  // to another name or port
};
RedirectStep CheckRedirect(std::string_view from_url, std::string_view to_url);

class Transport {
 public:
  virtual ~Transport() = default;
  // Makes the request without a cache, with no proxy, certificates verified, the cookies of
  // earlier answers sent back, redirects followed under CheckRedirect's rules (unless
  // request.no_redirect) and within request.limits; an empty body when no answer came.
  virtual HttpReply Get(const HttpGet& request) = 0;
};

// GET `url` with the sign-in's fixed headers and user agent. A URL with no host, a bad port,
// a host that is no plain name or address, or a blank or control byte anywhere is not sent at all:
// the reply is empty with a reason. The Referer is `referer`, or the URL itself when that is empty.
HttpReply HttpRequest(Transport& transport, std::string_view url, bool no_redirect,
                      const RequestLimits& limits = {}, std::string_view referer = {});

}  // namespace qelvo
