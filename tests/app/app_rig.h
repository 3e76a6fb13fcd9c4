// The main window with its run control over fakes of the Windows program, for the tests of the
// start-up and the command-file poll. Everything that happens is written to one trace, in order.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_poll.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/run_control.h"
#include "app/startup.h"
#include "core/ini.h"
#include "core/scratch_dir.h"
#include "core/text.h"
#include "sim/sim_plugin.h"

namespace qelvo::test {

// An ini file written byte for byte as the controller would: the UTF-8 text in GBK, lines ending
// in CR LF.
inline void WriteGbkIni(const std::filesystem::path& file, std::string_view utf8) {
  std::string text;
  for (char c : Utf8ToGbk(utf8)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  WriteBytes(file, text);
}

class AppRig : public RunPlatform, public CommandPlatform, public StartupPlatform {
 public:
  AppRig() : window(dir.path(), real_clock), options(window), run(window, table, *this, options) {
    // A run waits until it is stopped.
    run.main_loop = [](Script& s) { Delay(s, 600000); };
    window.on_append = [this](std::string_view text, bool raw) {
      Note((raw ? "raw " : "log ") + std::string(text));
    };
  }
  ~AppRig() override { window.on_append = nullptr; }

  // The trace; each entry may carry what `snapshot` says at that moment.
  void Note(const std::string& what) { trace.push_back(snapshot ? what + " " + snapshot() : what); }

  // RunPlatform.
  bool BrowserVisible(int which) override {
    return window.IsVisible(which == 1 ? "互联网浏览器1" : "互联网浏览器2");
  }
  int64_t BrowserHandle(int which) override { return which == 1 ? 1111 : 2222; }
  void CleanUpPage(int64_t browser) override {}
  std::shared_ptr<Plugin> CreatePlugin() override {
    return std::make_shared<sim::SimPlugin>(vclock, std::vector<sim::Thing>{});
  }
  void ShowNormal() override {}
  void ShowMessage(const std::string& text, const std::string& caption) override {
    Note("message " + text);
  }
  void PostToUi(std::function<void()> fn) override { fn(); }
  Clock& clock() override { return real_clock; }
  std::string RunDirectory() override { return "C:\\game"; }

  // CommandPlatform.
  int ScreenWidth() override { return screen_width; }
  int ScreenHeight() override { return screen_height; }
  void MoveWindow(int left, int top) override {
    Note("move " + std::to_string(left) + "," + std::to_string(top));
  }
  void RequestDestroy() override { Note("destroy"); }

  // StartupPlatform.
  void ApplySkin() override { Note("skin"); }
  void SetBrowserVisible(int which, bool visible) override {
    Note("browser " + std::to_string(which) + (visible ? " shown" : " hidden"));
  }
  void Navigate(int which, const std::string& url) override {
    Note("navigate " + std::to_string(which) + " " + url);
  }

  std::filesystem::path zh() const { return dir / "zh.ini"; }
  std::filesystem::path pz() const { return dir / "pz.ini"; }

  ScratchDir dir;
  RealClock real_clock;
  VirtualClock vclock{0};
  int screen_width = 1366, screen_height = 768;
  MainWindow window;
  ProfileOptions options;
  PluginTable table;
  RunControl run;
  std::vector<std::string> trace;
  std::function<std::string()> snapshot;
};

}  // namespace qelvo::test
