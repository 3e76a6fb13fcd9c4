// A headless instance. The main window's model stands in for the window, this thread is its
// user-interface thread (start-up, the loop timer, start and stop), and runs play the simulated
// game of a scenario on a worker thread, as on Windows. This file wires the parts: the clocks
// (clock.h), the window and its loop (window_host.h), the browsers (browser_host.h), the plugin's
// registration (plugin_registry.h) and the process list (process_list.h).
//
// In automatic start mode the instance signs in as any instance does, over libcurl, to the hosts
// set in the run directory's settings.
//
// The scenario gives the screen, its rules, the start time, the seed and the event marks. Its
// options, routine and limits are not used: options come from the run directory's profiles, as
// for any instance, and a run is always a whole MainLoop that lasts until it is stopped.
//
// Standard output: the log as the log box shows it, one line each (AppendLog lines with their
// time stamp, raw appends as they are), UTF-8.
// Standard error, one line for each change, tab-separated:
//   caption   TEXT           the window caption
//   position  LEFT,TOP       the window's place
//   visible   CONTROL 0|1    a browser hidden or shown
//   enabled   CONTROL 0|1    the start button disabled or enabled
//   navigate  N URL          browser N sent to URL
//   message   CAPTION TEXT   a message box (nobody answers it)
//   terminate PID            the close sequence ended that process
#include "instance.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "app/command_poll.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/resource_check.h"
#include "app/run_control.h"
#include "app/startup.h"
#include "automation/plugin_setup.h"
#include "clock.h"
#include "core/ini.h"
#include "curl_transport.h"
#include "plugin_registry.h"
#include "process_list.h"
#include "sim/scenario.h"
#include "web/login.h"
#include "window_host.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

int RunInstance(const fs::path& dir, const sim::Scenario& scenario) {
  Output out;
  PacedClock clock(scenario.clock);
  StampClock stamps(clock);
  MainWindow window(dir, stamps);
  for (const auto& [label, caption] : scenario.marks) window.SetCaption(label, caption);
  ChangeReport report(window, out);
  window.on_append = [&out, &report](std::string_view text, bool raw) {
    PrintAppend(out, text, raw);
    report.Check();
  };

  ProfileOptions options(window);
  SimMachine machine(clock, scenario);
  PluginSetup setup(machine);
  PluginTable table;
  WindowHost host(window, report, out, clock, setup, dir.string());
  ProcessList processes(out, [&host](int exit_code) { host.Quit(exit_code); });
  RunControl run(window, table, host, options);
  run.seed = scenario.seed;

  const StartupSteps steps{
      [&setup](const std::string& release_path) { return setup.PreparePlugin(release_path); },
      // The sign-in of automatic mode, to the hosts set in the run directory (none set: refused,
      // nothing sent); browser 1's navigation shows on standard error.
      [&dir, &host](const std::string& instance) {
        CurlTransport transport;
        LoginHooks hooks;
        hooks.navigate = [&host](const std::string& url) { host.Navigate(1, url); };
        return PlatformLogin(dir, instance, transport, hooks);
      },
      [&run] { run.StartScript(); },
      // The headless instance has no engine of its own.
      [&setup] { return setup.Explanation(false); },
  };
  // A write of the shared files that could not wait for their lock file says so in the log.
  SetIniNotice([&window](std::string_view line) { window.AppendLog(line); });
  host.PostToUi([&] {
    OnCreated(window, host, steps);
    // The templates and the dictionary the script needs: one line when the folder lacks some.
    LogIncompleteResources(CheckResourceFolder(dir / kResourceFolderName), dir,
                           [&window](std::string_view line) { window.AppendLog(line); });
  });
  const int exit_code =
      host.Loop([&] { OnLoopTimer(window, host, run); }, [&] { OnDestroying(processes); });
  SetIniNotice(nullptr);
  return exit_code;
}

int Usage() {
  std::cerr << "usage: qelvo-pilot instance --run-dir DIR [--scenario FILE]\n";
  return 2;
}

}  // namespace

int InstanceCommand(int argc, char** argv) {
  std::string run_dir, scenario_file;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--run-dir" || a == "--scenario") && i + 1 < argc) {
      (a == "--run-dir" ? run_dir : scenario_file) = argv[++i];
    } else {
      std::cerr << "unknown argument " << a << "\n";
      return Usage();
    }
  }
  if (run_dir.empty()) return Usage();
  std::error_code ec;
  const fs::path dir = fs::absolute(run_dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    std::cerr << run_dir << ": not a directory\n";
    return 2;
  }

  sim::Scenario scenario;
  try {
    scenario = sim::ParseScenario(scenario_file.empty() ? std::string("{}")
                                                        : sim::ReadScenarioFile(scenario_file));
  } catch (const sim::ScenarioError& e) {
    std::cerr << sim::EscapeLine(scenario_file) << ": " << e.what() << "\n";
    return 2;
  }
  return RunInstance(dir, scenario);
}

}  // namespace qelvo
