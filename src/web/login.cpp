#include "web/login.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "core/ini.h"
#include "core/md5.h"
#include "core/text.h"

namespace qelvo {
namespace {

constexpr const char* kCommandFileName = "zh.ini";
constexpr const char* kAccountKey = "游戏账号";
constexpr const char* kPasswordKey = "游戏密码";
constexpr const char* kServerKey = "区服";
constexpr const char* kSuccessText = "操作成功";

constexpr const char* kSignInPath = "/login/dialog.html";
constexpr const char* kLauncherPath = "/playgame.html";
constexpr const char* kStatisticsPath = "/loginstat_rate";
constexpr const char* kStatisticsPort = "8075";
constexpr const char* kHrefMarker = "location.href = '";
constexpr const char* kStayTimeMarker = "parent.runstaytime('";
constexpr const char* kMaskedDigest = "***";

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// "host" or "host:port", with a plain host and a port from 1 to 65535.
bool IsHostSetting(std::string_view value) {
  // The first colon splits the value, so in "a:b:80" the port would be "b:80", which fails the
  // digit test. The value is later pasted unescaped into URLs, which is why a slash, "?" or "@"
  // must not get through.
  const size_t colon = value.find(':');
  const std::string_view host = value.substr(0, colon);
  if (host.empty()) return false;
  for (char c : host)
    if (!IsHostChar(c)) return false;
  if (colon == std::string_view::npos) return true;
  const std::string_view port = value.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  long n = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 65535;
}

std::string SignInUrl(const LoginEndpoints& e, std::string_view account_gbk,
                      std::string_view digest) {
  // The account is escaped byte by byte in GBK. The digest goes in as it is, so the same function
  // also builds the copy for display with the mask in its place.
  return "https://" + e.sign_in + kSignInPath +
         "?callback=jQuery18304520606807830159_1463228000823&username=" +
         PercentEncode(account_gbk) + "&password=" + std::string(digest) +
         "&captcha=&remember=1&_=1463228010884";
}

std::string LauncherUrl(const LoginEndpoints& e, std::string_view sid) {
  return "http://" + e.launcher + kLauncherPath + "?gid=79&sid=" + std::string(sid) +
         "&platform=lumora&iframe=1&client=0&install_swf=";
}

std::string StatisticsUrl(const LoginEndpoints& e, std::string_view uid, std::string_view server) {
  std::string host = e.statistics;
  // A port in the setting wins: "host" becomes "host:8075", while "host:90" stays as it is.
  if (host.find(':') == std::string::npos) host += std::string(":") + kStatisticsPort;
  return "http://" + host + kStatisticsPath + "?&&uid=" + PercentEncode(uid) +
         "&&skey=" + std::string(server) +
         "&&platform=lumora&&os=other&&browser=other&&resolution=1920*1080&&mac=00-00-00-00-00-00&&"
         "acttype=1&&result=0&&net=exe";
}

std::string GameUrl(const LoginEndpoints& e, std::string_view sid) {
  return "http://" + e.game + "/playgame_79_" + std::string(sid) + "_lumora_0.html";
}

// The third "|"-separated part of the launcher's stay-time call; empty when there is none. Found
// in place: a page may hold any number of "|".
std::string UidFrom(std::string_view launcher_page) {
  // For a call with 'a|b|77|c' the two skips drop "a|" and "b|", and the text up to the next bar
  // is "77". `rest` only views `args`, so the result is copied out before `args` goes.
  const std::string args = TextBetween(launcher_page, kStayTimeMarker, ")");
  std::string_view rest = args;
  for (int skip = 0; skip < 2; ++skip) {
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return {};
    rest.remove_prefix(bar + 1);
  }
  return std::string(rest.substr(0, rest.find('|')));
}

// Replaces every occurrence of `secret` in `text` with `shown`.
std::string Scrub(std::string text, std::string_view secret, std::string_view shown) {
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + shown.size()))
    text.replace(at, secret.size(), shown);
  return text;
}

// What the sign-in must never show: the sign-in URL with its query, the digest (in either case)
// and the password (as read and as sent). A transport's error text could quote the URL, and the
// server number is the controller's text: both go through Hide before they are shown.
struct Secrets {
  std::string sign_in_url, sign_in_page, digest, password, password_gbk;

  std::string Hide(std::string text) const {
    text = Scrub(std::move(text), sign_in_url, sign_in_page);
    text = Scrub(std::move(text), digest, kMaskedDigest);
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text = Scrub(std::move(text), upper, kMaskedDigest);
    text = Scrub(std::move(text), password, kMaskedDigest);
    return Scrub(std::move(text), password_gbk, kMaskedDigest);
  }
};

// "30", "0.5": seconds with at most three decimals, as milliseconds; 0 when malformed.
int64_t ParseSeconds(std::string_view text) {
  text = TrimBlanks(text);
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view frac = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // Both "5." and ".5" are malformed. Six whole digits keep the result below a billion
  // milliseconds.
  if (whole.empty() || whole.size() > 6 || frac.size() > 3 ||
      (dot != std::string_view::npos && frac.empty()))
    return 0;
  int64_t ms = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return 0;
    ms = ms * 10 + (c - '0');
  }
  ms *= 1000;
  // The first decimal is worth 100 ms, the next 10 and the third 1: "1.25" gives 1000 + 200 + 50 =
  // 1250.
  int64_t scale = 100;
  for (char c : frac) {
    if (c < '0' || c > '9') return 0;
    ms += (c - '0') * scale;
    scale /= 10;
  }
  return ms;
}

}  // namespace

LoginLimits ReadLoginLimits(const std::filesystem::path& run_dir) {
  const std::filesystem::path file = run_dir / kSettingsFileName;
  LoginLimits limits;
  auto read = [&](const char* key, int64_t& into) {
    // A missing, malformed or zero value parses to 0 and leaves the default of LoginLimits in
    // place.
    if (const int64_t ms = ParseSeconds(IniRead(file, kServerSection, key)); ms > 0) into = ms;
  };
  read(kConnectLimitKey, limits.request.connect_ms);
  read(kRequestLimitKey, limits.request.total_ms);
  read(kSignInLimitKey, limits.sign_in_ms);
  return limits;
}

// Reads all the hosts before judging, so one message names every key that is missing or malformed.
// An empty `problem` means the endpoints can be used; a malformed value still stays in its field.
EndpointSettings ReadLoginEndpoints(const std::filesystem::path& run_dir) {
  const std::filesystem::path file = run_dir / kSettingsFileName;
  EndpointSettings s;
  std::string missing;
  std::string malformed;
  auto read = [&](const char* key, std::string& into) {
    into = IniRead(file, kServerSection, key);
    std::string* list = nullptr;
    if (into.empty()) {
      list = &missing;
    } else if (!IsHostSetting(into)) {
      list = &malformed;
    } else {
      return;
    }
    if (!list->empty()) *list += ", ";
    *list += key;
  };
  read(kSignInHostKey, s.endpoints.sign_in);
  read(kLauncherHostKey, s.endpoints.launcher);
  read(kStatisticsHostKey, s.endpoints.statistics);
  read(kGameHostKey, s.endpoints.game);
  const std::string where = std::string(kSettingsFileName) + " [" + kServerSection + "]";
  if (!missing.empty()) s.problem = "no host set for " + missing + " in " + where;
  if (!malformed.empty()) {
    if (!s.problem.empty()) s.problem += "; ";
    s.problem += "not a host or host:port: " + malformed + " in " + where;
  }
  return s;
}

LoginAccount ReadLoginAccount(const std::filesystem::path& run_dir, std::string_view instance) {
  const std::filesystem::path file = run_dir / kCommandFileName;
  return {IniRead(file, instance, kAccountKey), IniRead(file, instance, kPasswordKey),
          IniRead(file, instance, kServerKey)};
}

std::optional<std::string> SidOf(std::string_view server) {
  // Only digits pass, with no sign or blank, and nine of them at most, so the sum below cannot
  // overflow.
  if (server.empty() || server.size() > 9) return std::nullopt;
  long long n = 0;
  for (char c : server) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  // The number goes through an integer, so leading zeros vanish: "1" and "001" both give "5085".
  return std::to_string(n + 5084);
}

LoginResult SignInToPlatform(const LoginAccount& account, const LoginEndpoints& endpoints,
                             Transport& transport, const LoginHooks& hooks,
                             const LoginLimits& limits) {
  LoginResult result;
  // The digest stands in for the password everywhere; neither is shown.
  const std::string digest = Md5Hex(Utf8ToGbk(account.password));
  const std::string account_gbk = Utf8ToGbk(account.account);
  // The Referer of the sign-in is its page without the query, which holds the credentials.
  const std::string sign_in_url = SignInUrl(endpoints, account_gbk, digest);
  const std::string sign_in_page = sign_in_url.substr(0, sign_in_url.find('?'));
  const Secrets secrets{sign_in_url, sign_in_page, digest, account.password,
                        Utf8ToGbk(account.password)};

  const std::optional<std::string> sid = SidOf(account.server);
  if (!sid) {
    result.reason =
        secrets.Hide("the server number \"" + account.server + "\" is not a decimal number");
    return result;
  }
  result.game_url = GameUrl(endpoints, *sid);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.sign_in_ms);
  const std::string budget_spent =
      "the sign-in ran out of its " + SecondsText(limits.sign_in_ms) + " budget at request ";
  bool out_of_time = false;

  auto request = [&](int number, const std::string& url, const std::string& shown, bool no_redirect,
                     const std::string& referer = {}) {
    const int64_t left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    HttpReply reply;
    if (left <= 0) {
      out_of_time = true;
      reply.error = budget_spent + std::to_string(number);
      reply.failure = HttpFailure::kTotalLimit;
    } else {
      RequestLimits within = limits.request;
      const bool budget_first = left < within.total_ms;
      within.total_ms = std::min(within.total_ms, left);
      reply = HttpRequest(transport, url, no_redirect, within, referer);
      const std::string which = "the sign-in request " + std::to_string(number);
      if (reply.failure == HttpFailure::kTotalLimit && budget_first) {
        out_of_time = true;
        reply.error = budget_spent + std::to_string(number);
      } else if (reply.failure == HttpFailure::kTotalLimit) {
        reply.error = which + " timed out after " + SecondsText(within.total_ms);
      } else if (reply.failure == HttpFailure::kConnectLimit) {
        reply.error = which + " could not connect within " + SecondsText(within.connect_ms);
      } else {
        reply.error = secrets.Hide(reply.error);
      }
    }
    if (hooks.on_request) hooks.on_request({number, shown, reply.status, reply.error});
    return reply;
  };
  auto stop = [&](int number) {
    result.outcome = LoginOutcome::kRejected;
    result.reason = budget_spent + std::to_string(number);
    return result;
  };

  const HttpReply signed_in = request(
      1, sign_in_url, SignInUrl(endpoints, account_gbk, kMaskedDigest), false, sign_in_page);
  if (out_of_time) return stop(1);
  if (Utf8ToGbk(PercentDecode(signed_in.body)).find(Utf8ToGbk(kSuccessText)) == std::string::npos) {
    result.outcome = LoginOutcome::kRejected;
    if (signed_in.failure == HttpFailure::kTotalLimit ||
        signed_in.failure == HttpFailure::kConnectLimit)
      result.reason = signed_in.error;
    else
      result.reason = signed_in.status == 0 ? "no answer from the sign-in: " + signed_in.error
                                            : "the sign-in answer lacks the success text";
    return result;
  }

  const std::string launcher_url = LauncherUrl(endpoints, *sid);
  const std::string launcher = request(2, launcher_url, launcher_url, false).body;
  if (out_of_time) return stop(2);
  const std::string href = TextBetween(launcher, kHrefMarker, "'");
  const std::string uid = UidFrom(launcher);
  request(3, href, href, true);
  if (out_of_time) return stop(3);
  const std::string statistics_url = StatisticsUrl(endpoints, uid, account.server);
  request(4, statistics_url, statistics_url, false);
  if (out_of_time) return stop(4);

  if (hooks.navigate) hooks.navigate(result.game_url);
  result.outcome = LoginOutcome::kSignedIn;
  return result;
}

LoginResult PlatformLogin(const std::filesystem::path& run_dir, std::string_view instance,
                          Transport& transport, const LoginHooks& hooks) {
  // The hosts are checked first, so with a bad setting the account is not even read and nothing is
  // sent.
  const EndpointSettings settings = ReadLoginEndpoints(run_dir);
  if (!settings.problem.empty()) {
    LoginResult refused;
    refused.reason = settings.problem;
    return refused;
  }
  return SignInToPlatform(ReadLoginAccount(run_dir, instance), settings.endpoints, transport, hooks,
                          ReadLoginLimits(run_dir));
}

}  // namespace qelvo
