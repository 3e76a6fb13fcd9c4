// The context of one run of the game script. Every routine is a free function taking it first.
// The script reaches the log, the options and the event marks only through the small interfaces
// below, which the application fills in.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "automation/primitives.h"
#include "script/journal.h"
#include "script/option_catalogue.h"

namespace qelvo {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // One time-stamped line of the log box.
  virtual void AppendLog(std::string_view message) = 0;
};

class OptionSource {
 public:
  virtual ~OptionSource() = default;
  // The value of `key` in the profile in force, read afresh; empty when missing.
  virtual std::string ReadOption(std::string_view key) = 0;
  bool IsOn(std::string_view key) { return ReadOption(key) == "1"; }
};

// The done marks of the timed events, held as captions of the window's tiny labels.
class MarkBoard {
 public:
  virtual ~MarkBoard() = default;
  virtual std::string Caption(std::string_view label) = 0;
  virtual void SetCaption(std::string_view label, std::string_view caption) = 0;
};

// The ten labels whose captions are the done marks of the timed events.
inline constexpr const char* kMarkLabels[10] = {
    "透明标签_全民乱斗",   "透明标签_王旗争夺",   "透明标签_边境运镖",   "透明标签_藏宝阁缉盗",
    "透明标签_西域探宝",   "透明标签_葬龙魔穴",   "透明标签_宝刀争霸战", "透明标签_魔教秘境",
    "透明标签_密令争夺战", "透明标签_势力争夺战",
};

// Thrown by HandBack: ends the routine and every routine it was called from, up to the task-list
// loop, which starts a new pass. Not a std::exception on purpose.
struct HandBackSignal {};

class Script : public Session {
 public:
  Script(PluginTable& table, int window, Clock& clock, const StopToken& stop, LogSink& log,
         OptionSource& options, MarkBoard& marks, uint32_t seed = 1)
      : Session(table, window, clock, stop),
        log_(log),
        options_(options),
        marks_(marks),
        random_(seed) {}

  void Log(std::string_view message) { log_.AppendLog(message); }
  // Every read names a key of the option catalogue.
  std::string Option(std::string_view key) {
    NoteOptionRead(key);
    return options_.ReadOption(key);
  }
  bool On(std::string_view key) { return Option(key) == "1"; }
  // An edit field's number (OptionNumber: not a number counts as 0).
  int64_t Number(std::string_view key) { return OptionNumber(Option(key)); }
  std::string Mark(std::string_view label) { return marks_.Caption(label); }
  void SetMark(std::string_view label, std::string_view caption) {
    marks_.SetCaption(label, caption);
  }
  std::mt19937& random() { return random_; }

  // Told of every hand-back caught by the task-list loop (the simulator traces it).
  std::function<void()> on_hand_back;
  // Called where a hand-back is caught: tells the journal, the watch and on_hand_back.
  void NoteHandBack() {
    if (journal_) journal_->HandedBack();
    if (SessionWatch* w = watch()) w->HandedBack();
    if (on_hand_back) on_hand_back();
  }

  // The run's journal; null when the run keeps none.
  Journal* journal() const { return journal_; }
  void set_journal(Journal* journal) { journal_ = journal; }

 private:
  LogSink& log_;
  OptionSource& options_;
  MarkBoard& marks_;
  std::mt19937 random_;
  Journal* journal_ = nullptr;
};

// Ends the current routine and returns to a new pass of the task list.
[[noreturn]] inline void HandBack(Script&) {
  throw HandBackSignal{};
}

// The title of an option key: its text after the control prefix ("选择框_日常任务": "日常任务").
constexpr std::string_view OptionTitle(std::string_view key) {
  const size_t cut = key.find('_');
  return cut == std::string_view::npos ? key : key.substr(cut + 1);
}

// Passes `seen` through; when set, tells the journal that the kill notice of `boss` showed.
inline bool NoteKillNotice(Script& s, std::string_view boss, bool seen) {
  if (seen && s.journal()) s.journal()->KillNoticeSeen(boss);
  return seen;
}

// Runs `run` as one activity of the journal: begun now, ended by how `run` leaves.
template <typename F>
void Journaled(Script& s, ActivityKind kind, std::string_view name, std::string_view family,
               F&& run) {
  Journal* j = s.journal();
  if (!j) return run();
  j->BeginActivity(kind, name, family);
  try {
    run();
  } catch (const HandBackSignal&) {
    j->EndActivity(Ending::kHandBack);
    throw;
  } catch (const StopSignal&) {
    j->EndActivity(Ending::kStop);
    throw;
  }
  j->EndActivity(Ending::kReturn);
}

}  // namespace qelvo
