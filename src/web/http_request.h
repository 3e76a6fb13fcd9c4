// The sign-in's small HTTP client: one GET over a Transport, which the platform implements
// (WinINet on Windows, libcurl on Linux) and the tests fake. URL splitting and the text helpers
// the sign-in needs live here too.
#pragma once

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

// One GET as the transport is to make it.
struct HttpGet {
  std::string url;  // as asked for; it is also the Referer
  UrlParts parts;
  bool no_redirect = false;          // answer a redirect rather than following it
  std::vector<std::string> headers;  // "Name: value", in sending order
  std::string user_agent;
};

struct HttpReply {
  int status = 0;     // 0 when no answer came
  std::string body;   // the whole body; empty when no answer came
  std::string error;  // why no answer came; empty otherwise
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Makes the request without a cache, with no proxy, certificates verified, the cookies of
  // earlier answers sent back; an empty body when no connection could be made.
  virtual HttpReply Get(const HttpGet& request) = 0;
};

// GET `url` with the sign-in's fixed headers and user agent. A URL with no host, a bad port,
// a host that is no plain name or address, or a blank or control byte anywhere is not sent at all:
// the reply is empty with a reason.
HttpReply HttpRequest(Transport& transport, std::string_view url, bool no_redirect);

}  // namespace qelvo
