/*
 * Plays one scenario in virtual time and reports how it ended. RunScenario fills a temporary run
 * directory with profile files, builds the clock, window, plugin and script on top of it, and runs
 * either one named routine or the main loop. A run that does not simply return is ended by an
 * exception: the clock and the trace throw LimitSignal when time or records run out, and stops and
 * hand-backs arrive as signals too. Run directories are kept in a locked set so that another
 * thread can delete them.
 */
#include "sim_runner.h"

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "app/journal_file.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/watchdog.h"
#include "core/ini.h"
#include "script/main_loop.h"
#include "sim/pixel_plugin.h"
#include "sim/routines.h"
#include "sim/sim_plugin.h"

namespace qelvo::sim {
namespace {

namespace fs = std::filesystem;

// Serves both as the name stored in pz.ini and as the stem of the options file; the two must
// agree.
constexpr const char* kProfileName = "模拟";

// Ends the scenario at its limit; unwinds the script like a stop.
struct LimitSignal {};

// The virtual clock of a scenario, which ends it when its elapsed limit is reached.
class ScenarioClock : public VirtualClock {
 public:
  ScenarioClock(int64_t start, int64_t limit) : VirtualClock(start), limit_(limit) {}
  void Sleep(int64_t ms, const StopToken& stop) override {
    stop.ThrowIfStopped();
    if (ms <= 0) return;
    // Comparing with the time left avoids a sum that could overflow. With a limit of 10000 and
    // 9500 elapsed, a sleep of 500 or more advances by 500 and throws, so the run ends exactly on
    // its limit.
    if (ms >= limit_ - ElapsedMs()) {
      Advance(limit_ - ElapsedMs());
      throw LimitSignal{};
    }
    Advance(ms);
  }

 private:
  int64_t limit_;
};

// Prints what happens in one of two forms and counts it. Record and Log count whether or not
// tracing is on, so the record limit cuts a run at the same point in both forms.
class Trace {
 public:
  Trace(ScenarioClock& clock, std::ostream& out, bool trace, int64_t limit)
      : clock_(clock), out_(out), trace_(trace), limit_(limit) {}

  void Record(const std::string& kind, const std::string& detail) {
    if (trace_) {
      out_ << clock_.ElapsedMs() << '\t' << kind;
      if (!detail.empty()) out_ << '\t' << detail;
      out_ << '\n';
    }
    Count();
  }

  void Log(std::string_view message) {
    if (trace_) {
      out_ << clock_.ElapsedMs() << "\tlog\t" << message << '\n';
    } else {
      std::string line = MainWindow::LogLine(clock_.Now(), message);
      // The window's line ends in CR LF, which is cut because a plain line feed is added below.
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
        line.resize(line.size() - 2);
      out_ << line << '\n';
    }
    Count();
  }

  // Not counted, so the closing records, written after the try block, cannot throw LimitSignal.
  void Plain(const std::string& text) {
    if (trace_) out_ << clock_.ElapsedMs() << '\t' << text << '\n';
  }

 private:
  void Count() {
    // Counting comes after printing: with a limit of 3 the third record is still written, and then
    // the run ends.
    if (++records_ >= limit_) throw LimitSignal{};
  }
  ScenarioClock& clock_;
  std::ostream& out_;
  bool trace_;
  int64_t limit_;
  int64_t records_ = 0;
};

// The run directories that exist now, for RemoveRunDirectories.
std::mutex live_mu;
std::set<fs::path> live;

// A fresh run directory that is removed again at the end.
class RunDirectory {
 public:
  RunDirectory() {
    std::string pattern = (fs::temp_directory_path() / "qelvo-sim-XXXXXX").string();
    // The lock spans both making and listing the directory, so RemoveRunDirectories cannot run in
    // between and miss it.
    std::lock_guard<std::mutex> lock(live_mu);
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a run directory");
    path_ = pattern;
    live.insert(path_);
  }
  ~RunDirectory() {
    std::lock_guard<std::mutex> lock(live_mu);
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
    live.erase(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

void RemoveRunDirectories() {
  std::lock_guard<std::mutex> lock(live_mu);
  for (const fs::path& p : live) {
    std::error_code ec;
    fs::remove_all(p, ec);
  }
  live.clear();
}

void RunScenario(const Scenario& sc, const RunSettings& settings, std::ostream& out) {
  const RoutineEntry* routine = nullptr;
  if (sc.routine) {
    routine = FindRoutine(*sc.routine);
    if (!routine) throw ScenarioError("routine: unknown routine \"" + *sc.routine + "\"");
    CheckArgs(*routine, sc.args);
  }

  // The options go through the same files as a real run: "pz.ini" names one profile.
  RunDirectory dir;
  if (!IniWrite(dir.path() / "pz.ini", "qbpz", "name", kProfileName))
    throw std::runtime_error("cannot write pz.ini");
  for (const auto& [key, value] : sc.options) {
    if (!IniWrite(dir.path() / (std::string(kProfileName) + ".ini"), "运行配置", key, value))
      throw ScenarioError("options." + key + ": cannot be written to a profile");
  }

  ScenarioClock clock(sc.clock, sc.limit_elapsed);
  Trace trace(clock, out, settings.trace, sc.limit_records);
  MainWindow window(dir.path(), clock);
  FillProfileList(window);
  ProfileOptions options(window);
  for (const auto& [label, caption] : sc.marks) window.SetCaption(label, caption);
  // Taken after the scenario's own marks are set, so the closing records show just what the run
  // changed. A caption that was changed and put back is not reported.
  std::map<std::string, std::string> marks_before;
  for (const char* label : kMarkLabels) marks_before[label] = window.Caption(label);

  PluginTable table;
  SimPlugin::Recorder record = [&trace](const std::string& kind, const std::string& detail) {
    trace.Record(kind, detail);
  };
  std::shared_ptr<SimPlugin> plugin =
      settings.pixels
          ? std::make_shared<PixelPlugin>(clock, sc.screen, sc.rules, record, PrintOverlapToStderr)
          : std::make_shared<SimPlugin>(clock, sc.screen, sc.rules, record);
  const int number = table.Add(plugin);
  StopToken stop;

  // The journal and the watchdog only when asked for: without them nothing watches the run.
  std::unique_ptr<JournalFile> journal;
  if (settings.journal) {
    // The name function ignores the date it is given, so a run that passes virtual midnight stays
    // in one file.
    const fs::path file = *settings.journal;
    journal = std::make_unique<JournalFile>(
        clock, settings.instance, [file](const LocalTime&) { return file; }, true);
  }
  LogTail tail(window, clock);
  const bool watched = journal || settings.watchdog_minutes > 0;
  // The script logs through the tail only when there is a watchdog; the cast gives both arms of
  // the choice one type.
  LogSink& log = settings.watchdog_minutes > 0 ? static_cast<LogSink&>(tail) : window;
  RunWatch::Settings watch_settings;
  watch_settings.minutes = settings.watchdog_minutes;
  // Made absolute first, because a bare file name has an empty parent path.
  watch_settings.evidence_dir = settings.journal
                                    ? fs::absolute(*settings.journal).parent_path() / "evidence"
                                    : InstanceLogDir(dir.path(), settings.instance) / "evidence";
  watch_settings.save_frame = [plugin](const fs::path& png) {
    return plugin->SaveFrame(png.string());
  };
  RunWatch watch(clock, log, journal.get(), &tail, std::move(watch_settings));

  Script script(table, number, clock, stop, log, options, window, settings.seed.value_or(sc.seed));
  if (watched) script.set_watch(&watch);
  if (journal) {
    script.set_journal(journal.get());
    journal->RunStarted("scenario");
  }
  // Attached after the setup, so text appended while the window and options were prepared is
  // neither printed nor counted.
  window.on_append = [&trace](std::string_view text, bool raw) {
    if (!raw) trace.Log(text);
  };

  std::string end = "returned";
  try {
    // The clock and the trace would notice a limit of zero or less only at the first sleep or
    // record, so it is tested before anything runs.
    if (sc.limit_elapsed <= 0 || sc.limit_records <= 0) throw LimitSignal{};
    if (routine) {
      ArgReader reader(sc.args);
      try {
        routine->run(script, reader);
      } catch (const HandBackSignal&) {
        end = "handback";
      }
    } else {
      // Under the main loop a hand-back becomes a record, which counts towards the limit like the
      // others.
      script.on_hand_back = [&trace] { trace.Record("handback", ""); };
      MainLoop(script);
    }
  } catch (const LimitSignal&) {
    end = "limit";
  } catch (const StopSignal&) {
    // Only the watchdog stops a scenario.
    end = "stopped";
  }
  // The journal names the watchdog as the cause, where the trace says "stopped".
  if (journal) journal->RunStopped(watch.stopped_run() ? "watchdog" : end);
  // The hook can throw LimitSignal, and from here on nothing catches it.
  window.on_append = nullptr;
  trace.Plain("end\t" + end);
  for (const char* label : kMarkLabels) {
    std::string now = window.Caption(label);
    if (now != marks_before[label]) trace.Plain(std::string("mark\t") + label + "\t" + now);
  }
}

}  // namespace qelvo::sim
