// The start-up of an instance and the main window's browser and close handling. The controller
// leaves the new instance's name in "pz.ini" and its start mode in its section of "zh.ini"; the
// start-up turns the bare window into that named instance showing the game site, and in
// automatic mode signs in and starts a run at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "ports/ports.h"
#include "web/login.h"

namespace qelvo {

// The path of the operator's server-list page, which browser 1 shows after start-up.
inline constexpr const char* kServerListPath = "/wd_zrth/servers.html";
// The server list's host, "host" or "host:port", is a setting beside the sign-in's endpoints:
// this key in section kServerSection of kSettingsFileName (web/login.h).
inline constexpr const char* kSiteHostKey = "网站";
// The process that is ended when the window closes.
inline constexpr const char* kCloseProcessName = "Qelvo.exe";

// The steps of other parts that the start-up runs, in the order it runs them.
struct StartupSteps {
  // Plugin preparation with the release path; gives the version or an error text.
  std::function<std::string(const std::string& release_path)> prepare_plugin;
  // The sign-in of automatic mode, for the instance named `instance`. A sign-in that does not
  // end signed in is written to the instance's journal, for the console to see.
  std::function<LoginResult(const std::string& instance)> sign_in;
  // StartScript of the run control.
  std::function<void()> start_script;
  // After the plugin's preparation: one line on what it could not do and what happens next, or
  // empty (also when not set).
  std::function<std::string()> explain_plugin = nullptr;
};

// "http://" + the site host + kServerListPath; empty when no host is set.
std::string ServerListUrl(const std::filesystem::path& run_dir);

// The window's creation event: skin, browser 1 to the server list, plugin preparation (its result
// appended raw to the log), the profile list, the caption from "pz.ini", the profile named in the
// command file; then, in automatic mode only, the sign-in (a failed one written to the instance's
// journal); the end of start-up written to
// "pz.ini"; the loop timer started; and, in automatic mode only, a run started.
void OnCreated(MainWindow& window, StartupPlatform& platform, const StartupSteps& steps);

// The new-window request of browser `asking` (1 or 2): it is hidden and the other browser shown,
// so the page opens in the other browser, which becomes the game browser. Returns the other
// browser's number; the caller releases whatever its out reference held and hands back that
// browser's application object.
int OnNewWindow(MainWindow& window, StartupPlatform& platform, int asking);

// The window's imminent destruction: ends the process named kCloseProcessName (the one of a
// top-level window of that title, else the first whose file name matches without regard to case)
// and then the program, both with exit code 0.
void OnDestroying(ProcessPort& processes);

}  // namespace qelvo
