// A headless instance. The main window's model stands in for the window, this thread is its
// user-interface thread (start-up, the loop timer, start and stop), and runs play the simulated
// game of a scenario on a worker thread, as on Windows.
//
// Time: the instance's clock starts at the scenario's clock and from then on follows the real
// clock. The poll ticks twice a real second and a run's waits take real time; the simulated
// plugin's rules see the same clock ("elapsed" counts from the instance's start).
//
// In automatic start mode the instance signs in as any instance does, over libcurl, to the hosts
// set in the run directory's settings.
//
// The scenario gives the screen, its rules, the start time, the seed and the event marks. Its
// options, routine and limits are not used: options come from the run directory's profiles, as
// for any instance, and a run is always a whole MainLoop that lasts until it is stopped.
//
// The machine is simulated too: the plugin's registration lives in this process only, the
// registration program registers the file it is given when that file exists, and a plugin object
// can be created once a registered file exists. So a run directory without "dm.dll" and a build
// without an embedded DLL show the unpack failure, as such a machine would.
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
#include "instance_command.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/command_poll.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/run_control.h"
#include "app/startup.h"
#include "automation/plugin_setup.h"
#include "core/clock.h"
#include "core/ini.h"
#include "curl_transport.h"
#include "sim/scenario.h"
#include "sim/sim_plugin.h"
#include "web/game_window.h"
#include "web/login.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr const char* kBrowserNames[3] = {"", "互联网浏览器1", "互联网浏览器2"};
constexpr const char* kStartButton = "按钮_启动";

// The primary display of the headless instance.
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
// The browser controls' window handles; each has its rendering window three levels below.
constexpr int64_t kBrowserHandles[3] = {0, 0x10010, 0x10020};

// Whole lines to standard output and standard error, from any thread.
class Output {
 public:
  void Out(std::string_view line) { Write(stdout, line); }
  void Err(std::string_view line) { Write(stderr, line); }

 private:
  void Write(FILE* f, std::string_view line) {
    std::lock_guard<std::mutex> lock(mu_);
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fflush(f);
  }
  std::mutex mu_;
};

// Starts at the scenario's moment and then keeps pace with the real clock.
class PacedClock : public VirtualClock {
 public:
  explicit PacedClock(int64_t start) : VirtualClock(start), origin_(Steady::now()) {}
  int64_t NowLocalMs() override {
    Sync();
    return VirtualClock::NowLocalMs();
  }
  void Sleep(int64_t ms, const StopToken& stop) override {
    stop.ThrowIfStopped();
    if (ms > 0 && !stop.SleepFor(ms)) throw StopSignal{};
    Sync();
  }

 private:
  void Sync() {
    std::lock_guard<std::mutex> lock(mu_);
    const auto real =
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - origin_);
    const int64_t behind = StartLocalMs() + real.count() - VirtualClock::NowLocalMs();
    if (behind > 0) Advance(behind);
  }
  const Steady::time_point origin_;
  std::mutex mu_;
};

// The window's clock. It remembers, per thread, the moment it last told, which is the stamp of
// the log line that AppendLog has just written on that thread.
class StampClock : public Clock {
 public:
  explicit StampClock(Clock& inner) : inner_(inner) {}
  int64_t NowLocalMs() override { return last_ = inner_.NowLocalMs(); }
  void Sleep(int64_t ms, const StopToken& stop) override { inner_.Sleep(ms, stop); }
  static int64_t last() { return last_; }

 private:
  Clock& inner_;
  static thread_local int64_t last_;
};
thread_local int64_t StampClock::last_ = 0;

void PrintAppend(Output& out, std::string_view text, bool raw) {
  std::string line =
      raw ? std::string(text) : MainWindow::LogLine(ToLocalTime(StampClock::last()), text);
  if (line.ends_with("\r\n")) line.resize(line.size() - 2);
  // A raw text may hold line breaks of its own.
  for (size_t at = line.find("\r\n"); at != std::string::npos; at = line.find("\r\n", at))
    line.erase(at, 1);
  out.Out(line);
}

// Reports each change of the window's caption, place, browsers and start button.
class ChangeReport {
 public:
  ChangeReport(MainWindow& window, Output& out) : window_(window), out_(out), last_(Read()) {}

  // Called after anything that may have changed the window, from any thread.
  void Check() {
    std::lock_guard<std::mutex> lock(mu_);
    const State now = Read();
    if (now.caption != last_.caption) out_.Err("caption\t" + now.caption);
    if (now.left != last_.left || now.top != last_.top)
      out_.Err("position\t" + std::to_string(now.left) + "," + std::to_string(now.top));
    for (int which = 1; which <= 2; ++which)
      if (now.browser[which] != last_.browser[which])
        out_.Err(std::string("visible\t") + kBrowserNames[which] + "\t" +
                 (now.browser[which] ? "1" : "0"));
    if (now.start_enabled != last_.start_enabled)
      out_.Err(std::string("enabled\t") + kStartButton + "\t" + (now.start_enabled ? "1" : "0"));
    last_ = now;
  }

 private:
  struct State {
    std::string caption;
    int left = 0, top = 0;
    bool browser[3] = {false, false, false};
    bool start_enabled = false;
  };
  State Read() const {
    State s;
    s.caption = window_.caption();
    s.left = window_.left();
    s.top = window_.top();
    for (int which = 1; which <= 2; ++which)
      s.browser[which] = window_.IsVisible(kBrowserNames[which]);
    s.start_enabled = window_.IsEnabled(kStartButton);
    return s;
  }
  MainWindow& window_;
  Output& out_;
  std::mutex mu_;
  State last_;
};

// A Windows path of the instance (the run directory followed by "\name") on this file system.
fs::path LocalPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

// The text between the first and the last double quote of a command line.
std::string QuotedArgument(const std::string& command_line) {
  const size_t open = command_line.find('"'), close = command_line.rfind('"');
  if (open == std::string::npos || close <= open) return {};
  return command_line.substr(open + 1, close - open - 1);
}

// The machine as the plugin preparation sees it (see the top of the file).
class SimMachine : public PluginMachine {
 public:
  SimMachine(PacedClock& clock, const sim::Scenario& scenario)
      : clock_(clock), scenario_(scenario) {}

  std::shared_ptr<Plugin> CreateObject(const std::string& prog_id,
                                       const std::string& server_file) override {
    // Created through the registration, as COM does; the server file is not looked at.
    if (prog_id != kPluginProgId || registered_.empty() || !FileExists(registered_)) return nullptr;
    return std::make_shared<sim::SimPlugin>(clock_, scenario_.screen, scenario_.rules);
  }
  std::string ReadClassesRootDefault(const std::string& key) override {
    return key == kPluginServerKey ? registered_ : std::string();
  }
  void CreateDirectories(const std::string& dir) override {
    std::error_code ec;
    fs::create_directories(LocalPath(dir), ec);
  }
  bool FileExists(const std::string& path) override {
    std::error_code ec;
    return fs::is_regular_file(LocalPath(path), ec);
  }
  bool WriteNewFile(const std::string& path, std::span<const unsigned char> bytes) override {
    const fs::path target = LocalPath(path);
    fs::path temp = target;
    temp += ".part";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out.flush()) {
        std::error_code ec;
        fs::remove(temp, ec);
        return false;
      }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    return !ec;
  }
  bool RunHiddenAndWait(const std::string& program, const std::string& command_line) override {
    if (program != kRegistrationProgram) return false;
    const std::string dll = QuotedArgument(command_line);
    if (command_line == UnregisterCommandLine(dll)) {
      if (registered_ == dll) registered_.clear();
    } else if (command_line == RegisterCommandLine(dll) && FileExists(dll)) {
      registered_ = dll;
    }
    return true;
  }

 private:
  PacedClock& clock_;
  const sim::Scenario& scenario_;
  std::string registered_;
};

// The browser control's windows: the control, its embedding, the document view and the rendering
// window, each the only child of the one before. There is no document to run a script in.
class HeadlessPage : public WindowTree, public PageScriptHost {
 public:
  std::string ClassName(int64_t hwnd) override {
    static const char* const kClasses[3] = {"AtlAxWin", "Shell Embedding", "Shell DocObject View"};
    const int level = Level(hwnd);
    if (level < 0) return {};
    return level == 3 ? std::string(kIeServerClass) : kClasses[level];
  }
  int64_t FirstChild(int64_t hwnd) override {
    const int level = Level(hwnd);
    return level >= 0 && level < 3 ? hwnd + 1 : 0;
  }
  int64_t NextSibling(int64_t) override { return 0; }
  void RunPageScript(int64_t, const std::string&) override {}

 private:
  static int Level(int64_t hwnd) {
    for (int which = 1; which <= 2; ++which)
      if (hwnd >= kBrowserHandles[which] && hwnd <= kBrowserHandles[which] + 3)
        return static_cast<int>(hwnd - kBrowserHandles[which]);
    return -1;
  }
};

// The window's side of the platform, and its message loop.
class InstanceHost : public RunPlatform,
                     public StartupPlatform,
                     public CommandPlatform,
                     public ProcessPort {
 public:
  InstanceHost(MainWindow& window, ChangeReport& report, Output& out, PacedClock& clock,
               PluginSetup& setup, std::string run_dir)
      : window_(window),
        report_(report),
        out_(out),
        clock_(clock),
        setup_(setup),
        run_dir_(std::move(run_dir)) {}

  // RunPlatform and StartupPlatform.
  std::string RunDirectory() override { return run_dir_; }
  bool BrowserVisible(int which) override {
    return (which == 1 || which == 2) && window_.IsVisible(kBrowserNames[which]);
  }
  int64_t BrowserHandle(int which) override {
    return which == 1 || which == 2 ? kBrowserHandles[which] : 0;
  }
  void CleanUpPage(int64_t browser) override { qelvo::CleanUpPage(page_, page_, browser); }
  std::shared_ptr<Plugin> CreatePlugin() override { return setup_.CreateObject(); }
  void ShowNormal() override {}
  void ShowMessage(const std::string& text, const std::string& caption) override {
    report_.Check();
    out_.Err("message\t" + caption + "\t" + text);
  }
  void PostToUi(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      tasks_.push_back(std::move(fn));
    }
    cv_.notify_one();
  }
  Clock& clock() override { return clock_; }

  // StartupPlatform: the model holds the browsers' visibility; there is no skin and no page.
  void ApplySkin() override {}
  void SetBrowserVisible(int, bool) override {}
  void Navigate(int which, const std::string& url) override {
    out_.Err("navigate\t" + std::to_string(which) + "\t" + url);
  }

  // CommandPlatform: the model holds the window's place.
  int ScreenWidth() override { return kScreenWidth; }
  int ScreenHeight() override { return kScreenHeight; }
  void MoveWindow(int, int) override {}
  void RequestDestroy() override { destroy_requested_ = true; }

  // ProcessPort: the processes of /proc, by their command names. This program has no top-level
  // windows, and it ends gently: ExitProgram lets the loop return.
  std::optional<uint32_t> TopLevelWindowProcess(const std::string&) override {
    return std::nullopt;
  }
  std::vector<Process> Processes() override {
    std::vector<uint32_t> ids;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
      const std::string name = e.path().filename().string();
      if (!name.empty() && name.size() < 10 &&
          std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        ids.push_back(static_cast<uint32_t>(std::stoul(name)));
    }
    std::sort(ids.begin(), ids.end());
    std::vector<Process> list;
    for (uint32_t id : ids) {
      std::ifstream comm("/proc/" + std::to_string(id) + "/comm");
      std::string name;
      if (std::getline(comm, name)) list.push_back({id, name});
    }
    return list;
  }
  void Terminate(uint32_t id, int) override {
    // This program ends right after; it is not killed on the way.
    if (static_cast<pid_t>(id) == ::getpid()) return;
    out_.Err("terminate\t" + std::to_string(id));
    ::kill(static_cast<pid_t>(id), SIGTERM);
  }
  void ExitProgram(int exit_code) override {
    exit_code_ = exit_code;
    exiting_ = true;
  }

  // Serves posted tasks and the loop timer until the program ends; returns its exit code.
  int Loop(const std::function<void()>& tick, const std::function<void()>& destroy) {
    int interval = 0;
    Steady::time_point next{};
    while (!exiting_) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mu_);
        auto posted = [this] { return !tasks_.empty(); };
        if (interval > 0) {
          cv_.wait_until(lock, next, posted);
        } else {
          cv_.wait(lock, posted);
        }
        if (!tasks_.empty()) {
          task = std::move(tasks_.front());
          tasks_.pop_front();
        }
      }
      if (task) {
        task();
      } else if (interval > 0 && Steady::now() >= next) {
        // Like a window timer, a late tick is not made up for.
        next = std::max(next + std::chrono::milliseconds(interval), Steady::now());
        tick();
      }
      report_.Check();
      // The destruction asked for during a tick happens after it.
      if (destroy_requested_) {
        destroy_requested_ = false;
        destroy();
        report_.Check();
      }
      if (const int now = window_.timer_interval(); now != interval) {
        interval = now;
        next = Steady::now() + std::chrono::milliseconds(interval);
      }
    }
    return exit_code_;
  }

 private:
  MainWindow& window_;
  ChangeReport& report_;
  Output& out_;
  PacedClock& clock_;
  PluginSetup& setup_;
  const std::string run_dir_;
  HeadlessPage page_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool destroy_requested_ = false;
  bool exiting_ = false;
  int exit_code_ = 0;
};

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
  InstanceHost host(window, report, out, clock, setup, dir.string());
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
        PlatformLogin(dir, instance, transport, hooks);
      },
      [&run] { run.StartScript(); },
  };
  // A write of the shared files that could not wait for their lock file says so in the log.
  SetIniNotice([&window](std::string_view line) { window.AppendLog(line); });
  host.PostToUi([&] { OnCreated(window, host, steps); });
  const int exit_code =
      host.Loop([&] { OnLoopTimer(window, host, run); }, [&] { OnDestroying(host); });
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
