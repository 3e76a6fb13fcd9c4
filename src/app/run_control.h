// Starting and stopping a run of the script. A run is one worker thread driving the game through
// one plugin object; the user-interface thread starts and stops it. Stop is cooperative and
// immediate: the run's stop token wakes every wait and fails every plugin call, the worker
// unwinds without another script step, and only then is the plugin unbound and released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "automation/plugin_table.h"
#include "ports/ports.h"
#include "script/script.h"

namespace qelvo {

class RunControl {
 public:
  using Body = std::function<void(Script&)>;

  RunControl(MainWindow& window, PluginTable& table, RunPlatform& platform, OptionSource& options);
  ~RunControl();  // stops a run that is still going

  // The controller's start, and the automatic start: binds to the visible browser at once.
  void StartScript();
  // The start button: the worker waits for the game's own window and binds to it.
  void OnStartButton();
  // The stop button and the controller's stop.
  void StopScript();

  // A worker thread is stored (running, or ended by itself and not yet stopped).
  bool HasWorker() const { return worker_.joinable(); }
  // The stored worker is still running.
  bool Running() const;
  int window() const { return window_; }
  int64_t search_parent() const { return search_parent_; }

  // What a bound run plays; the MainLoop unless a test puts something else here.
  Body main_loop;
  // Seed of the runs' random pauses.
  uint32_t seed = 1;
  // The loop timer's commands carried out whose acknowledgement could not be written, by key.
  std::set<std::string> unacknowledged_commands;

 private:
  // The first eight steps of both starts; returns the bind handle of the visible browser (0 when
  // none is visible), or -1 when the start is refused because a run is active.
  int64_t Prepare(bool from_button);
  // Joins a worker that has ended (or been asked to) and unbinds and releases the object of the
  // latest start, if its slot still holds it.
  void RetirePreviousRun();
  // Starts the worker on `body`; `why` is the journal's reason of the start.
  void Launch(std::function<void(Script&)> body, const char* why);

  MainWindow& window_model_;
  PluginTable& table_;
  RunPlatform& platform_;
  OptionSource& options_;

  int window_ = 0;
  int64_t search_parent_ = 0;
  std::thread worker_;
  struct Run;
  std::shared_ptr<Run> run_;
};

// The start button's worker body: polls until a game window exists below `parent`, binds the
// plugin to it and plays `main_loop`; a failed bind re-enables the start button and says so.
void WaitForGameWindow(Script& s, int64_t parent, MainWindow& window, RunPlatform& platform,
                       const RunControl::Body& main_loop);

}  // namespace qelvo
