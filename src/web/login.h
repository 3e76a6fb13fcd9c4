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
  kRejected,  // the sign-in answer lacks the success text; nothing further was done
  kSignedIn,  // all four requests were made and browser 1 sent to the game page
};

struct LoginResult {
  LoginOutcome outcome = LoginOutcome::kRefused;
  std::string reason;    // why it was refused or rejected
  std::string game_url;  // the game page, whenever the sign-in was not refused
};

struct LoginHooks {
  std::function<void(const std::string& url)> navigate;  // browser 1 to the game page
  std::function<void(const LoginRequest&)> on_request;   // after each request's answer
};

LoginResult SignInToPlatform(const LoginAccount& account, const LoginEndpoints& endpoints,
                             Transport& transport, const LoginHooks& hooks);

// Reads the endpoints and the instance's account data from `run_dir`, then signs in.
LoginResult PlatformLogin(const std::filesystem::path& run_dir, std::string_view instance,
                          Transport& transport, const LoginHooks& hooks);

}  // namespace qelvo
