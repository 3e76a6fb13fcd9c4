// The headless instance's window: the main window's model stands in for it, this thread is its
// user-interface thread, and its changes and log are written out as lines. The window's side of
// the platform, and its message loop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "app/main_window.h"
#include "automation/plugin_setup.h"
#include "browser_host.h"
#include "clock.h"
#include "ports/ports.h"

namespace qelvo {

// Whole lines to standard output and standard error, from any thread.
class Output {
 public:
  void Out(std::string_view line) { Write(stdout, line); }
  void Err(std::string_view line) { Write(stderr, line); }

 private:
  void Write(FILE* f, std::string_view line);
  std::mutex mu_;
};

// One appended text of the log box as a line of standard output: an AppendLog line with its time
// stamp, a raw append as it is.
void PrintAppend(Output& out, std::string_view text, bool raw);

// Reports each change of the window's caption, place, browsers and start button.
class ChangeReport {
 public:
  ChangeReport(MainWindow& window, Output& out) : window_(window), out_(out), last_(Read()) {}

  // Called after anything that may have changed the window, from any thread.
  void Check();

 private:
  struct State {
    std::string caption;
    int left = 0, top = 0;
    bool browser[3] = {false, false, false};
    bool start_enabled = false;
  };
  State Read() const;
  MainWindow& window_;
  Output& out_;
  std::mutex mu_;
  State last_;
};

class WindowHost : public RunPlatform, public StartupPlatform, public CommandPlatform {
 public:
  WindowHost(MainWindow& window, ChangeReport& report, Output& out, PacedClock& clock,
             PluginSetup& setup, std::string run_dir)
      : window_(window),
        report_(report),
        out_(out),
        clock_(clock),
        setup_(setup),
        run_dir_(std::move(run_dir)) {}

  // RunPlatform and StartupPlatform.
  std::string RunDirectory() override { return run_dir_; }
  bool BrowserVisible(int which) override;
  int64_t BrowserHandle(int which) override;
  void CleanUpPage(int64_t browser) override;
  std::shared_ptr<Plugin> CreatePlugin() override { return setup_.CreateObject(); }
  void ShowNormal() override {}
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void PostToUi(std::function<void()> fn) override;
  Clock& clock() override { return clock_; }

  // StartupPlatform: the model holds the browsers' visibility; there is no skin and no page.
  void ApplySkin() override {}
  void SetBrowserVisible(int, bool) override {}
  void Navigate(int which, const std::string& url) override;

  // CommandPlatform: the model holds the window's place.
  int ScreenWidth() override;
  int ScreenHeight() override;
  void MoveWindow(int, int) override {}
  void RequestDestroy() override { destroy_requested_ = true; }

  // Serves posted tasks and the loop timer until the program ends; returns its exit code.
  int Loop(const std::function<void()>& tick, const std::function<void()>& destroy);
  // Ends the loop with `exit_code` once the task or tick in hand has returned.
  void Quit(int exit_code) {
    exit_code_ = exit_code;
    exiting_ = true;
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

}  // namespace qelvo
