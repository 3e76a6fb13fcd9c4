// PlatformLogin: signs the player in to the operator's web platform with four GET requests and
// sends browser 1 to the game page of the chosen server. The cookies of the answers, kept by the
// transport, are what signs the browser in.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "web/http_request.h"

namespace qelvo {

// Our own settings file in the run directory; section kServerSection holds one host per endpoint,
// each "host" or "host:port". There are no built-in hosts: the sign-in is refused until all four
// are set.
inline constexpr const char* kSettingsFileName = "qelvo-pilot.ini";
inline constexpr const char* kServerSection = "服务器";
inline constexpr const char* kSignInHostKey = "登录";      // the user centre, HTTPS
inline constexpr const char* kLauncherHostKey = "启动";    // the game launcher, HTTP
inline constexpr const char* kStatisticsHostKey = "统计";  // statistics, HTTP, port 8075 by default
inline constexpr const char* kGameHostKey = "游戏";        // the game page, HTTP
// The sign-in's limits, in seconds (a decimal fraction allowed), in the same section.
inline constexpr const char* kConnectLimitKey = "连接限时";  // to connect, per request
inline constexpr const char* kRequestLimitKey = "请求限时";  // one whole request
inline constexpr const char* kSignInLimitKey = "登录限时";   // the whole sign-in

struct LoginLimits {
  RequestLimits request;       // 10 s to connect, 30 s in all, per request
  int64_t sign_in_ms = 60000;  // all four requests together
};

// The limits set in the settings; a missing, zero or malformed value keeps its default.
LoginLimits ReadLoginLimits(const std::filesystem::path& run_dir);

struct LoginEndpoints {
  std::string sign_in;
  std::string launcher;
  std::string statistics;
  std::string game;
};

struct EndpointSettings {
  LoginEndpoints endpoints;
  std::string problem;  // empty when every host is set and well-formed
};

EndpointSettings ReadLoginEndpoints(const std::filesystem::path& run_dir);

// The account data the controller leaves in the instance's section of the command file, as read.
struct LoginAccount {
  std::string account;
  std::string password;
  std::string server;  // decimal text
};

LoginAccount ReadLoginAccount(const std::filesystem::path& run_dir, std::string_view instance);

// The server number plus 5084, in decimal; nullopt when `server` is not 1 to 9 decimal digits.
std::optional<std::string> SidOf(std::string_view server);

// One request of the sign-in as it may be shown: the password digest in its URL reads "***".
struct LoginRequest {
  int number = 0;  // 1 to 4
  std::string url;
  int status = 0;     // 0 when no answer came
  std::string error;  // why no answer came
};

enum class LoginOutcome {
  kRefused,   // the settings or the server number cannot be used; no request was made
  kRejected,  // the sign-in answer lacks the success text, or the sign-in ran out of time
  kSignedIn,  // all four requests were made and browser 1 sent to the game page
};

struct LoginResult {
  LoginOutcome outcome = LoginOutcome::kRefused;
  // Why it was refused or rejected; never the password, its digest or the sign-in URL's query.
  std::string reason;
  std::string game_url;  // the game page, whenever the sign-in was not refused
};

struct LoginHooks {
  std::function<void(const std::string& url)> navigate;  // browser 1 to the game page
  std::function<void(const LoginRequest&)> on_request;   // after each request's answer
};

// Each request within `limits.request`, all of them within `limits.sign_in_ms`: when that runs out
// the sign-in stops where it is (kRejected), naming the limit.
LoginResult SignInToPlatform(const LoginAccount& account, const LoginEndpoints& endpoints,
                             Transport& transport, const LoginHooks& hooks,
                             const LoginLimits& limits = {});

// Reads the endpoints, the limits and the instance's account data from `run_dir`, then signs in.
LoginResult PlatformLogin(const std::filesystem::path& run_dir, std::string_view instance,
                          Transport& transport, const LoginHooks& hooks);

}  // namespace qelvo
