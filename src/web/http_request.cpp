#include "web/http_request.h"

#include <algorithm>

namespace qelvo {
namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `s` is lowered, so `prefix` must already be in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(s[i]) != prefix[i]) return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// A port is 1 to 65535 in decimal digits; anything else is 0.
int ParsePort(std::string_view digits) {
  // Five digits keep the sum at 99999 or less, far from overflow. Leading zeros count too, so
  // "000080" gives 0.
  if (digits.empty() || digits.size() > 5) return 0;
  int port = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return 0;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : 0;
}

// Names and addresses only: anything else could change what the transport's own URL parser
// makes of the host.
bool IsPlainHost(std::string_view host) {
  return std::all_of(host.begin(), host.end(), [](char c) { return IsUnreserved(c) && c != '~'; });
}

bool HasBlankOrControl(std::string_view url) {
  return std::any_of(url.begin(), url.end(), [](char c) {
    // Without the cast a byte from 0x80 up could be negative as a char and pass for a control
    // character.
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7f;
  });
}

}  // namespace

UrlParts SplitUrl(std::string_view url) {
  UrlParts parts;
  parts.secure = StartsWithNoCase(url, "https");
  std::string_view rest = url;
  if (StartsWithNoCase(rest, "https://")) {
    rest.remove_prefix(8);
  } else if (StartsWithNoCase(rest, "http://")) {
    rest.remove_prefix(7);
  }
  const size_t slash = rest.find('/');
  // The authority ends at the first slash, so a colon later in the path or query is never read as
  // a port.
  const std::string_view authority = rest.substr(0, slash);
  parts.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  const size_t colon = authority.find(':');
  parts.host = std::string(authority.substr(0, colon));
  const int fallback = parts.secure ? 443 : 80;
  // The missing colon is tested first, because npos + 1 wraps to 0. A bare "host:" gets the
  // scheme's default port, while "host:x" gets 0, which HttpRequest refuses.
  if (colon == std::string_view::npos || colon + 1 == authority.size()) {
    parts.port = fallback;
  } else {
    parts.port = ParsePort(authority.substr(colon + 1));
  }
  return parts;
}

// One pass from left to right, and a decoded byte is not looked at again: "%2541" becomes "%41",
// not "A".
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    if (IsUnreserved(c)) {
      out += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xf];
    }
  }
  return out;
}

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right) {
  const size_t start = text.find(left);
  if (start == std::string_view::npos) return {};
  const size_t from = start + left.size();
  const size_t end = text.find(right, from);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(from, end - from));
}

RedirectStep CheckRedirect(std::string_view from_url, std::string_view to_url) {
  const UrlParts from = SplitUrl(from_url), to = SplitUrl(to_url);
  RedirectStep step;
  step.refused = from.secure && !to.secure;
  std::string from_host = from.host, to_host = to.host;
  for (char& c : from_host) c = LowerAscii(c);
  for (char& c : to_host) c = LowerAscii(c);
  step.other_host = from_host != to_host || from.port != to.port;
  return step;
}

std::string UrlRefusal(std::string_view url) {
  const UrlParts parts = SplitUrl(url);
  if (HasBlankOrControl(url)) return "the URL holds a blank or a control character";
  if (parts.host.empty()) return "the URL names no host";
  if (!IsPlainHost(parts.host)) return "the URL's host is no plain name or address";
  if (parts.port == 0) return "the URL's port is no number from 1 to 65535";
  return {};
}

HttpReply HttpRequest(Transport& transport, std::string_view url, bool no_redirect,
                      const RequestLimits& limits, std::string_view referer) {
  HttpGet get;
  get.url = std::string(url);
  get.parts = SplitUrl(url);
  HttpReply refused;
  refused.error = UrlRefusal(url);
  if (!refused.error.empty()) {
    refused.failure = HttpFailure::kOther;
    return refused;
  }

  get.no_redirect = no_redirect;
  get.limits = limits;
  get.headers = {"Accept: */*", "Referer: " + (referer.empty() ? get.url : std::string(referer)),
                 "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded"};
  get.user_agent = kUserAgent;
  return transport.Get(get);
}

std::string SecondsText(int64_t ms) {
  std::string s = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 and cutting the first digit keeps the leading zeros: 30050 ms leaves 50, then
    // "1050", "050" and "05", giving "30.05 s". The remainder is not 0 here, so the trimming stops
    // at a digit.
    std::string frac = std::to_string(1000 + ms % 1000).substr(1);
    while (frac.back() == '0') frac.pop_back();
    s += "." + frac;
  }
  return s + " s";
}

}  // namespace qelvo
