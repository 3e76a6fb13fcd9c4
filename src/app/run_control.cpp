#include "app/run_control.h"

#include <atomic>
#include <cstdlib>

#include "app/engine_choice.h"
#include "app/journal_file.h"
#include "app/log_folder.h"
#include "app/watchdog.h"
#include "automation/plugin_setup.h"
#include "script/main_loop.h"
#include "web/login.h"

namespace qelvo {

namespace {
using control_names::kStartButton;
constexpr const char* kBindFailed = "脚本载入游戏失败，请重新启动";
constexpr const char* kBindFailedCaption = "信息：";
}  // namespace

// What one run owns: its stop request and whether its worker is still going.
struct RunControl::Run {
  StopToken stop;
  std::atomic<bool> running{true};
};

RunControl::RunControl(MainWindow& window, PluginTable& table, RunPlatform& platform,
                       OptionSource& options)
    : main_loop(MainLoop),
      window_model_(window),
      table_(table),
      platform_(platform),
      options_(options) {}

RunControl::~RunControl() {
  if (run_) run_->stop.RequestStop();
  if (worker_.joinable()) platform_.Join(worker_);
}

bool RunControl::Running() const {
  return run_ && run_->running.load();
}

int64_t RunControl::Prepare(bool from_button) {
  if (Running()) {
    // Two runs on one window would fight over the game: the running one goes on.
    window_model_.AppendLog("脚本已在运行中，本次启动已忽略");
    return -1;
  }
  // A worker that ended by itself is joined, and its object unbound and released, before the
  // next run starts; so is the object of a start whose bind failed.
  RetirePreviousRun();

  window_model_.SetEnabled(kStartButton, false);
  int browser = platform_.BrowserVisible(1) ? 1 : platform_.BrowserVisible(2) ? 2 : 0;
  int64_t bind_handle = 0;
  if (browser != 0) {
    int64_t handle = platform_.BrowserHandle(browser);
    platform_.CleanUpPage(handle);
    bind_handle = handle;
    if (from_button) search_parent_ = handle;
  }
  window_model_.AppendLog("等待创建游戏连接");
  auto log = [this](std::string_view line) { window_model_.AppendLog(line); };
  window_ = CreatePluginInstance(
      table_, CreateRunEngine(
                  ReadEngineChoice(platform_.RunDirectory()),
                  [this] { return platform_.CreatePlugin(); }, platform_.CreateOwnEngine(), log));
  SetUpRunPlugin(table_.Get(window_).get(), platform_.RunDirectory(),
                 [this](std::string_view line) { window_model_.AppendLog(line); });
  window_model_.AppendLog("等待搜索游戏。。。。时间可能长，请耐心等待。。");
  return bind_handle;
}

void RunControl::RetirePreviousRun() {
  if (worker_.joinable()) platform_.Join(worker_);
  run_.reset();
  if (window_ < 1) return;
  // The worker has ended: nothing else touches the plugin now. The slot stays, empty.
  if (std::shared_ptr<Plugin> plugin = table_.Get(window_)) {
    plugin->UnBindWindow();
    plugin.reset();
    table_.Release(window_);
  }
}

void RunControl::Launch(std::function<void(Script&)> body, const char* why) {
  auto run = std::make_shared<Run>();
  run_ = run;
  const int window = window_;
  MainWindow& w = window_model_;
  PluginTable& table = table_;
  RunPlatform& platform = platform_;
  OptionSource& options = options_;
  const uint32_t run_seed = seed;
  // The journal and the evidence go beside the instance's log; the settings are read per run.
  const std::filesystem::path run_dir = w.run_dir();
  const std::string instance = w.caption();
  const int minutes = ReadWatchdogMinutes(run_dir / kSettingsFileName);
  worker_ = std::thread([run, window, &w, &table, &platform, &options, run_seed, body, run_dir,
                         instance, minutes, why] {
    Clock& clock = platform.clock();
    JournalFile journal(clock, instance, [run_dir, instance](const LocalTime& day) {
      return JournalPath(run_dir, instance, day);
    });
    journal.set_engine_cost([&table, window](EngineCost& c) {
      const std::shared_ptr<Plugin> plugin = table.Get(window);
      return plugin && plugin->TakeCost(c);
    });
    LogTail tail(w, clock);
    RunWatch::Settings watch_settings;
    watch_settings.minutes = minutes;
    watch_settings.evidence_dir = InstanceLogDir(run_dir, instance) / "evidence";
    watch_settings.evidence_keep_days = EvidenceKeepDays(run_dir);
    watch_settings.save_frame = [&table, window](const std::filesystem::path& png) {
      const std::shared_ptr<Plugin> plugin = table.Get(window);
      return plugin && plugin->SaveFrame(png.string());
    };
    RunWatch watch(clock, tail, &journal, &tail, std::move(watch_settings));
    Script s(table, window, clock, run->stop, tail, options, w, run_seed);
    s.set_journal(&journal);
    s.set_watch(&watch);
    journal.RunStarted(why);
    const char* end = "returned";
    try {
      body(s);
    } catch (const StopSignal&) {
      // Stopped: unwind without another step.
      end = watch.stopped_run() ? "watchdog" : "stop";
    } catch (const HandBackSignal&) {
      // A hand-back outside the task list has nowhere to go: the run ends.
      end = "handback";
    }
    journal.RunStopped(end);
    // The run's last lines are in the log file before it counts as ended.
    w.FlushLog();
    run->running.store(false);
    if (!run->stop.StopRequested()) {
      // The run ended by itself: the start button may be pressed again.
      platform.PostToUi([&w] { w.SetEnabled(kStartButton, true); });
    }
  });
}

void RunControl::StartScript() {
  const int64_t handle = Prepare(false);
  if (handle < 0) return;
  platform_.ShowNormal();
  if (Bind(table_.Get(window_).get(), handle, kKeyboardWindows) != 1) {
    window_model_.SetEnabled(kStartButton, true);
    platform_.ShowMessage(kBindFailed, kBindFailedCaption);
    return;
  }
  Body loop = main_loop;
  Launch([loop](Script& s) { loop(s); }, "start");
}

void RunControl::OnStartButton() {
  if (Prepare(true) < 0) return;
  const int64_t parent = search_parent_;
  Body loop = main_loop;
  MainWindow& w = window_model_;
  RunPlatform& platform = platform_;
  Launch(
      [parent, loop, &w, &platform](Script& s) { WaitForGameWindow(s, parent, w, platform, loop); },
      "button");
}

void RunControl::StopScript() {
  window_model_.AppendLog("脚本正在停止。。请等待");
  if (worker_.joinable()) {
    run_->stop.RequestStop();
    RetirePreviousRun();
  }
  window_model_.AppendLog("脚本停止成功。");
  window_model_.FlushLog();
  window_model_.SetEnabled(kStartButton, true);
}

void WaitForGameWindow(Script& s, int64_t parent, MainWindow& window, RunPlatform& platform,
                       const RunControl::Body& main_loop) {
  std::string list;
  RunWatch* watch = dynamic_cast<RunWatch*>(s.watch());
  if (watch) watch->WaitingForGameWindow(true);
  do {
    s.Log("正在循环检测游戏。。。。。。。");
    Delay(s, 200);
    list = EnumWindow(s, parent, "", "AfxWnd90su", 2);
    Delay(s, 1000);
  } while (list.empty());
  if (watch) watch->WaitingForGameWindow(false);
  const int64_t game = std::strtoll(list.substr(0, list.find(',')).c_str(), nullptr, 10);
  if (Bind(s, game, kKeyboardDx) == 1) {
    main_loop(s);
    return;
  }
  window.SetEnabled(kStartButton, true);
  platform.ShowMessage(kBindFailed, kBindFailedCaption);
}

}  // namespace qelvo
