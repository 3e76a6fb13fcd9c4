#include "web/login.h"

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
  const std::string args = TextBetween(launcher_page, kStayTimeMarker, ")");
  std::string_view rest = args;
  for (int skip = 0; skip < 2; ++skip) {
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return {};
    rest.remove_prefix(bar + 1);
  }
  return std::string(rest.substr(0, rest.find('|')));
}

// Replaces every occurrence of `secret` in `text`; a transport's error text could quote the URL.
std::string Scrub(std::string text, std::string_view secret) {
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
    text.replace(at, secret.size(), kMaskedDigest);
  return text;
}

}  // namespace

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
  if (server.empty() || server.size() > 9) return std::nullopt;
  long long n = 0;
  for (char c : server) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return std::to_string(n + 5084);
}

LoginResult SignInToPlatform(const LoginAccount& account, const LoginEndpoints& endpoints,
                             Transport& transport, const LoginHooks& hooks) {
  LoginResult result;
  const std::optional<std::string> sid = SidOf(account.server);
  if (!sid) {
    result.reason = "the server number \"" + account.server + "\" is not a decimal number";
    return result;
  }
  result.game_url = GameUrl(endpoints, *sid);

  // The digest stands in for the password everywhere; neither is shown.
  const std::string digest = Md5Hex(Utf8ToGbk(account.password));
  const std::string account_gbk = Utf8ToGbk(account.account);
  auto request = [&](int number, const std::string& url, const std::string& shown,
                     bool no_redirect) {
    HttpReply reply = HttpRequest(transport, url, no_redirect);
    if (hooks.on_request)
      hooks.on_request({number, shown, reply.status, Scrub(reply.error, digest)});
    return reply;
  };

  const HttpReply signed_in = request(1, SignInUrl(endpoints, account_gbk, digest),
                                      SignInUrl(endpoints, account_gbk, kMaskedDigest), false);
  if (Utf8ToGbk(PercentDecode(signed_in.body)).find(Utf8ToGbk(kSuccessText)) == std::string::npos) {
    result.outcome = LoginOutcome::kRejected;
    result.reason = signed_in.status == 0
                        ? "no answer from the sign-in: " + Scrub(signed_in.error, digest)
                        : "the sign-in answer lacks the success text";
    return result;
  }

  const std::string launcher_url = LauncherUrl(endpoints, *sid);
  const std::string launcher = request(2, launcher_url, launcher_url, false).body;
  const std::string href = TextBetween(launcher, kHrefMarker, "'");
  const std::string uid = UidFrom(launcher);
  request(3, href, href, true);
  const std::string statistics_url = StatisticsUrl(endpoints, uid, account.server);
  request(4, statistics_url, statistics_url, false);

  if (hooks.navigate) hooks.navigate(result.game_url);
  result.outcome = LoginOutcome::kSignedIn;
  return result;
}

LoginResult PlatformLogin(const std::filesystem::path& run_dir, std::string_view instance,
                          Transport& transport, const LoginHooks& hooks) {
  const EndpointSettings settings = ReadLoginEndpoints(run_dir);
  if (!settings.problem.empty()) {
    LoginResult refused;
    refused.reason = settings.problem;
    return refused;
  }
  return SignInToPlatform(ReadLoginAccount(run_dir, instance), settings.endpoints, transport,
                          hooks);
}

}  // namespace qelvo
