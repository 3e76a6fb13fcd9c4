#include "instance.h"

#include <array>
#include <memory>

#include "app/command_poll.h"
#include "app/engine_choice.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/resource_check.h"
#include "app/run_control.h"
#include "app/startup.h"
#include "automation/plugin_setup.h"
#include "browser_host.h"
#include "clock.h"
#include "core/ini.h"
#include "plugin_registry.h"
#include "posted_input.h"
#include "process_list.h"
#include "vision/vision_plugin.h"
#include "web/game_window.h"
#include "web/login.h"
#include "wide.h"
#include "window_capture.h"
#include "window_host.h"
#include "wininet_transport.h"

namespace qelvo {
namespace {

// The platform the core's start-up, runs and toolbar see: the window host, the two browsers and
// the plugin's machine.
class Platform : public RunPlatform, public StartupPlatform, public BrowserPort {
 public:
  Platform(std::string run_dir, WindowHost& host, PluginSetup& setup)
      : run_dir_(std::move(run_dir)), host_(host), setup_(setup) {}

  void AttachBrowsers(BrowserHost& one, BrowserHost& two) {
    browsers_ = {&one, &two};
    page_ = std::make_unique<WinPage>(browsers_, notice_);
  }
  BrowserHost* browser(int which) {
    return which == 1 || which == 2 ? browsers_[which - 1] : nullptr;
  }

  // RunPlatform, StartupPlatform and BrowserPort.
  std::string RunDirectory() override { return run_dir_; }
  bool BrowserVisible(int which) override {
    BrowserHost* b = browser(which);
    return b && (GetWindowLongPtrW(b->hwnd(), GWL_STYLE) & WS_VISIBLE);
  }
  int64_t BrowserHandle(int which) override {
    BrowserHost* b = browser(which);
    return b ? reinterpret_cast<intptr_t>(b->hwnd()) : 0;
  }
  void CleanUpPage(int64_t browser) override { qelvo::CleanUpPage(*page_, *page_, browser); }
  std::shared_ptr<Plugin> CreatePlugin() override { return setup_.CreateObject(); }
  // Our own engine: the bound window's pixels by capture, input posted to it.
  std::shared_ptr<Plugin> CreateOwnEngine() override {
    auto bound = std::make_shared<BoundWindow>();
    auto engine =
        std::make_shared<vision::VisionPlugin>(std::make_shared<WindowCapture>(bound, notice_),
                                               std::make_shared<PostedInput>(bound), notice_);
    engine->set_frame_limit(
        std::chrono::milliseconds(ReadFrameLimitMs(std::filesystem::path(Utf8ToWide(run_dir_)))));
    return engine;
  }
  // Where our engine says that a template or the dictionary cannot be used, and the page script
  // that it could not be run.
  void SetNotice(std::function<void(std::string_view)> notice) { notice_ = std::move(notice); }
  void ShowNormal() override { host_.ShowNormal(); }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    host_.ShowMessage(text, caption);
  }
  void PostToUi(std::function<void()> fn) override { host_.PostToUi(std::move(fn)); }
  void Join(std::thread& worker) override { host_.Join(worker); }
  Clock& clock() override { return clock_; }

  // The window's look is the system's own.
  void ApplySkin() override {}
  void SetBrowserVisible(int which, bool visible) override {
    if (BrowserHost* b = browser(which)) b->SetVisible(visible);
  }
  void Navigate(int which, const std::string& url) override {
    if (BrowserHost* b = browser(which)) b->Navigate(url);
  }

  void GoBack(int which) override {
    if (BrowserHost* b = browser(which)) b->GoBack();
  }
  void Reload(int which) override {
    if (BrowserHost* b = browser(which)) b->Reload();
  }
  void GoForward(int which) override {
    if (BrowserHost* b = browser(which)) b->GoForward();
  }

 private:
  std::string run_dir_;
  WindowHost& host_;
  PluginSetup& setup_;
  WinClock clock_;
  std::array<BrowserHost*, 2> browsers_{};
  std::unique_ptr<WinPage> page_;
  std::function<void(std::string_view)> notice_;
};

}  // namespace

int RunInstance(HINSTANCE instance, const std::filesystem::path& run_dir) {
  // The run directory as Windows writes it, without a trailing backslash.
  std::wstring dir = run_dir.wstring();
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  const std::string run_dir_text = WideToUtf8(dir);

  WinClock stamps;
  MainWindow window(run_dir, stamps);
  ProfileOptions options(window);
  WinPluginMachine machine;
  PluginSetup setup(machine);
  PluginTable table;
  WindowHost::Handlers handlers;
  WindowHost host(window, {});
  Platform platform(run_dir_text, host, setup);
  // The templates and the dictionary the script needs, looked at once: a folder that lacks some
  // gets one line at start-up, and our engine does not repeat it picture by picture.
  const auto resources = std::make_shared<const ResourceFolderCheck>(
      CheckResourceFolder(run_dir / kResourceFolderName));
  platform.SetNotice(
      WithoutListed(resources, [&window](std::string_view line) { window.AppendLog(line); }));
  machine.notice = [&window](std::string_view line) { window.AppendLog(line); };
  std::unique_ptr<BrowserHost> browsers[2];
  WinProcesses processes([&host](int code) { host.Quit(code); });
  RunControl run(window, table, platform, options);

  const StartupSteps steps{
      [&setup](const std::string& release_path) { return setup.PreparePlugin(release_path); },
      [&run_dir, &platform](const std::string& name) {
        WinInetTransport transport;
        LoginHooks hooks;
        hooks.navigate = [&platform](const std::string& url) { platform.Navigate(1, url); };
        return PlatformLogin(run_dir, name, transport, hooks);
      },
      [&run] { run.StartScript(); },
      // Our engine plays whenever the plugin cannot.
      [&setup] { return setup.Explanation(true); },
  };
  handlers.created = [&] {
    OnCreated(window, platform, steps);
    LogIncompleteResources(*resources, run_dir,
                           [&window](std::string_view line) { window.AppendLog(line); });
  };
  handlers.timer = [&] { OnLoopTimer(window, host, run); };
  handlers.destroying = [&] {
    for (auto& b : browsers)
      if (b) b->Close();
    OnDestroying(processes);
  };
  handlers.start = [&run] { run.OnStartButton(); };
  handlers.stop = [&run] { run.StopScript(); };
  handlers.refresh = [&window] { RefreshProfiles(window); };
  handlers.toolbar = [&platform](int index) { MainWindow::ToolbarClick(platform, index); };
  host.SetHandlers(std::move(handlers));

  if (!host.Create(instance)) return 1;
  for (int which = 1; which <= 2; ++which) {
    browsers[which - 1] = std::make_unique<BrowserHost>(host.BrowserWindow(which));
    browsers[which - 1]->Create();
  }
  platform.AttachBrowsers(*browsers[0], *browsers[1]);
  // A page that asks for a new window opens in the other browser, which becomes the game's.
  for (int which = 1; which <= 2; ++which) {
    browsers[which - 1]->on_new_window = [&window, &platform, which]() -> IDispatch* {
      const int other = OnNewWindow(window, platform, which);
      BrowserHost* target = platform.browser(other);
      return target ? target->Application() : nullptr;
    };
  }

  // A write of the shared files that could not wait for their lock file says so in the log.
  SetIniNotice([&window](std::string_view line) { window.AppendLog(line); });
  // On the way out the run control (made last, so gone first) stops and joins a run that is still
  // going; then the plugin objects are released, all before COM is left.
  const int exit_code = host.Run();
  SetIniNotice(nullptr);
  return exit_code;
}

}  // namespace qelvo
