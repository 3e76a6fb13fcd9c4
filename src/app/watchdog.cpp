/*
 * Detects a run that makes no progress and breaks it out of its routine. Input, a hand-back and
 * the arrival of the game window restart the clock, while Search only remembers what was last
 * looked for. Wait compares the elapsed time with the limit; past it, it either reports a missing
 * game window once or calls Act, which saves evidence, logs and throws. LogTail forwards log lines
 * and keeps the latest ones, which become the text part of that evidence.
 */
#include "app/watchdog.h"

#include <charconv>
#include <cstdio>

#include "app/main_window.h"
#include "core/ini.h"
#include "core/own_file.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

// The result serves as a file name, so it has no colons, and zero padding makes names sort by
// time: "2024-03-05_07-08-09". Two calls within one second give the same name.
std::string Stamp(int64_t local_ms) {
  const LocalTime t = ToLocalTime(local_ms);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace

// The whole text must be a non-negative decimal number: "30" gives 30, while "30m", "-1", an empty
// value or one too large for int gives the default. "0" is accepted and turns the watch off, since
// Search and Wait return at a limit of 0.
int ReadWatchdogMinutes(const fs::path& settings_file) {
  const std::string text = IniRead(settings_file, kWatchdogSection, kWatchdogMinutesKey);
  int minutes = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), minutes);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || minutes < 0)
    return kWatchdogDefaultMinutes;
  return minutes;
}

void LogTail::AppendLog(std::string_view message) {
  next_.AppendLog(message);
  // The kept copy is formatted here with its own clock reading; its line end is stripped because
  // SaveEvidence adds one per line.
  std::string line = MainWindow::LogLine(clock_.Now(), message);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (ring_.size() < kLines) {
    ring_.push_back(std::move(line));
  } else {
    // Once the ring is full, next_slot_ marks the oldest line, which is overwritten before the
    // mark moves on and wraps.
    ring_[next_slot_] = std::move(line);
    next_slot_ = (next_slot_ + 1) % kLines;
  }
}

std::vector<std::string> LogTail::Lines() const {
  std::vector<std::string> out;
  out.reserve(ring_.size());
  // Reading starts at the oldest line: with 4 lines and next_slot_ at 1 the order is 1, 2, 3, 0.
  // An empty ring never reaches the modulo.
  for (size_t i = 0; i < ring_.size(); ++i) out.push_back(ring_[(next_slot_ + i) % ring_.size()]);
  return out;
}

// The limit is computed from settings_, not from the moved-from parameter, so settings_ must be
// declared before limit_ms_. Widening before the multiplication matters: 40000 minutes are
// 2,400,000,000 ms, too many for a 32-bit int.
RunWatch::RunWatch(Clock& clock, LogSink& log, JournalFile* journal, const LogTail* tail,
                   Settings settings)
    : clock_(clock),
      log_(log),
      journal_(journal),
      tail_(tail),
      settings_(std::move(settings)),
      limit_ms_(static_cast<int64_t>(settings_.minutes) * 60 * 1000),
      last_progress_(clock_.NowLocalMs()) {}

void RunWatch::Input() {
  last_progress_ = clock_.NowLocalMs();
  if (journal_) journal_->Input();
}

// A search is not progress, so last_progress_ is left alone and a routine that only looks still
// reaches the limit. Just the latest search is kept, for the report.
void RunWatch::Search(std::string_view verb, Region r, std::string_view words) {
  if (limit_ms_ <= 0) return;
  verb_.assign(verb);
  words_.assign(words);
  region_[0] = r.x1;
  region_[1] = r.y1;
  region_[2] = r.x2;
  region_[3] = r.y2;
}

void RunWatch::HandedBack() {
  last_progress_ = clock_.NowLocalMs();
}

void RunWatch::WaitingForGameWindow(bool waiting) {
  // Only the change from waiting to not waiting restarts the clock, so the time spent waiting for
  // the window is not charged to the first routine.
  if (waiting_for_window_ && !waiting) last_progress_ = clock_.NowLocalMs();
  waiting_for_window_ = waiting;
}

void RunWatch::Wait() {
  if (limit_ms_ <= 0) return;
  const int64_t now = clock_.NowLocalMs();
  if (now - last_progress_ < limit_ms_) return;
  if (!waiting_for_window_) return Act(now);
  // While waiting, last_progress_ is not moved, so each later call gets this far; the flag keeps
  // it to one line and one set of evidence.
  if (said_no_window_) return;
  said_no_window_ = true;
  const std::string evidence = SaveEvidence(now);
  const std::string line = "看门狗：" + std::to_string(settings_.minutes) +
                           "分钟仍没有游戏窗口（AfxWnd90su），游戏没有载入或绑错了窗口，证据存于 " +
                           evidence + "；继续等待游戏窗口";
  log_.AppendLog(line);
  if (journal_) journal_->Watchdog("wait", verb_, region_, words_, evidence, 0);
}

std::string RunWatch::SaveEvidence(int64_t now) {
  // Log and picture share this stamp, and the returned "folder/stamp" without an ending names
  // both. It is returned even when a file could not be written, so a failure here does not keep
  // the watchdog from acting.
  const std::string stamp = Stamp(now);
  std::error_code ec;
  fs::create_directories(settings_.evidence_dir, ec);
  // A link in place of the folder would take the evidence elsewhere: none is kept then.
  if (fs::symlink_status(settings_.evidence_dir, ec).type() != fs::file_type::directory)
    return std::string(kEvidenceFolderName) + "/" + stamp;
  const fs::path base = settings_.evidence_dir / stamp;
  // concat changes the path it is called on, hence the copy of base, which the picture's name
  // needs again.
  const fs::path lines = fs::path(base).concat(".log");
  // A file of this stamp from before goes; a link under its name is removed, never followed.
  fs::remove(lines, ec);
  OwnFile out(lines, OwnFile::Mode::kCreateNew);
  if (tail_) {
    std::string text;
    for (const std::string& line : tail_->Lines()) text += line + '\n';
    out.Write(text);
  }
  out.Close();
  if (settings_.save_frame) settings_.save_frame(fs::path(base).concat(".png"));
  // A run stuck for days keeps only the newest evidence.
  PruneEvidence(settings_.evidence_dir, ToLocalTime(now), settings_.evidence_keep_days,
                kEvidenceMaxBytes, stamp);
  return std::string(kEvidenceFolderName) + "/" + stamp;
}

void RunWatch::Act(int64_t now) {
  // The current action is added before old ones are dropped, so it counts itself. With kHourMs as
  // one hour, actions at 0:00, 0:25 and 0:50 count 3; one at exactly 1:00 no longer counts the
  // first.
  actions_.push_back(now);
  while (!actions_.empty() && now - actions_.front() >= kHourMs) actions_.pop_front();
  const int count = static_cast<int>(actions_.size());
  const bool stop = count >= kActionsToStop;
  // The next stretch counts from here, whatever the routine does with the signal.
  last_progress_ = now;

  const std::string evidence = SaveEvidence(now);
  std::string what = "（没有查找）";
  if (!verb_.empty()) {
    what = verb_ + " " + std::to_string(region_[0]) + "," + std::to_string(region_[1]) + "," +
           std::to_string(region_[2]) + "," + std::to_string(region_[3]) + " “" + words_ + "”";
  }
  std::string line = "看门狗：" + std::to_string(settings_.minutes) +
                     "分钟没有点击、按键或交回任务列表，一直在等 " + what + "，证据存于 " +
                     evidence;
  if (stop) {
    line += "；一小时内已是第" + std::to_string(count) + "次，游戏停在脚本离不开的状态，停止运行";
  } else {
    line += "；交回任务列表";
  }
  // The watchdog's line and journal entry come before the signal unwinds the routine.
  log_.AppendLog(line);
  if (journal_)
    journal_->Watchdog(stop ? "stop" : "handback", verb_, region_, words_, evidence, count);
  if (stop) {
    // A requested stop unwinds with the same signal, so the flag must be set before the throw:
    // RunControl reads it in its catch to record "watchdog" instead of "stop".
    stopped_run_ = true;
    throw StopSignal{};
  }
  throw HandBackSignal{};
}

}  // namespace qelvo
