// The sign-in's small HTTP client: one GET over a Transport, which the platform implements
// (WinINet on Windows, libcurl on Linux) and the tests fake. URL splitting and the text helpers
// the sign-in needs live here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ports/ports.h"

namespace qelvo {

// The parts of `url` as the sign-in reads them.
UrlParts SplitUrl(std::string_view url);

// "%" and two hexadecimal digits (either case) become that byte; every other character stays,
// "+" included. A "%" without two hexadecimal digits after it stays a plain "%".
std::string PercentDecode(std::string_view text);

// Every byte except the unreserved ones (letters, digits, "-", ".", "_", "~") as "%XX".
std::string PercentEncode(std::string_view bytes);

// The text after the first `left` and before the next `right` after it; empty when either is
// missing.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right);

// A limit for the error texts: "30 s", "0.5 s".
std::string SecondsText(int64_t ms);

inline constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The transports follow redirects themselves, under these rules: a redirect from HTTPS to plain
// HTTP is refused, and once a redirect leads to another host (another name or port) the requests
// go on without the Referer and without the session's cookies.
struct RedirectStep {
  bool refused = false;     // from HTTPS to HTTP
  bool other_host = false;  // to another name or port
};
RedirectStep CheckRedirect(std::string_view from_url, std::string_view to_url);

// Why `url` is not to be sent: no host, a bad port, a host that is no plain name or address, or a
// blank or control byte anywhere. Empty when it may be sent.
std::string UrlRefusal(std::string_view url);

// GET `url` with the sign-in's fixed headers and user agent. A URL that UrlRefusal refuses is not
// sent at all: the reply is empty with its reason. The Referer is `referer`, or the URL itself when
// that is empty.
HttpReply HttpRequest(Transport& transport, std::string_view url, bool no_redirect,
                      const RequestLimits& limits = {}, std::string_view referer = {});

}  // namespace qelvo
