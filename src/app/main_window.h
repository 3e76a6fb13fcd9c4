// The model of the main window: its controls by name, the log box, the profile selector and the
// tiny labels whose captions hold the done marks of the timed events. The Windows program mirrors
// this model into real controls; the tests and the simulator use it as it is. Every member is
// safe to call from the worker thread as well as the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/day_log.h"
#include "core/clock.h"
#include "ports/ports.h"
#include "script/script.h"

namespace qelvo {

struct Control {
  std::string kind;  // "timer", "edit", "browser", "toolbar", "button", "label", "combo"
  std::string name;
  int left = 0, top = 0, width = 0, height = 0;
  std::string caption;
  bool enabled = true;
  bool visible = true;
};

// The given names of the controls the program reaches by name (their rows are in the window's
// control table).
namespace control_names {
inline constexpr const char* kStartButton = "按钮_启动";
inline constexpr const char* kStopButton = "按钮_停止";
inline constexpr const char* kRefreshButton = "按钮_刷新配置选项";
inline constexpr const char* kLogBox = "编辑框_日志";
inline constexpr const char* kProfileBox = "组合框_选择配置";
}  // namespace control_names

// The captions of the toolbar's three buttons, by index: back, reload, forward.
extern const char* const kToolbarButtons[3];

class MainWindow : public LogSink, public MarkBoard {
 public:
  // The window's outer rectangle when it opens.
  static constexpr int kLeft = 50, kTop = 50, kWidth = 1115, kHeight = 787;
  // The log box shows at most this many bytes (or the newest line alone, when that is longer);
  // older lines stay in the log file.
  static constexpr size_t kLogBoxLimit = 256 * 1024;

  // `run_dir` is the program's directory; `clock` stamps the log lines.
  MainWindow(std::filesystem::path run_dir, Clock& clock);

  const std::filesystem::path& run_dir() const { return run_dir_; }
  // The clock that stamps the log lines: the instance's own time.
  Clock& clock() const { return clock_; }

  // Controls by their given names. Unknown names throw std::out_of_range.
  Control control(std::string_view name) const;
  std::vector<Control> controls() const;
  void SetEnabled(std::string_view name, bool enabled);
  bool IsEnabled(std::string_view name) const;
  void SetVisible(std::string_view name, bool visible);
  bool IsVisible(std::string_view name) const;

  // The window caption (the instance name) and position. The caption also names the folder of
  // the instance's log files.
  std::string caption() const;
  void SetCaption(std::string_view caption);
  void MoveTo(int left, int top);
  int left() const;
  int top() const;
  // Timer interval of the command-file poll; 0 when stopped.
  void SetTimerInterval(int ms);
  int timer_interval() const;

  // The log. AppendLog writes "[H:M:S]" + the fixed warning + message + CR LF at the end of the
  // box, whatever the user selected; AppendRaw appends the text unchanged.
  void AppendLog(std::string_view message) override;
  void AppendRaw(std::string_view text);
  // The line AppendLog writes for `message` at time `t`.
  static std::string LogLine(const LocalTime& t, std::string_view message);
  // Every line also goes to the log file of the instance and day, in UTF-8 (app/day_log.h):
  // FlushLog returns when every line so far is in the file; log_folder is the instance's folder
  // of log files, run directory/logs/<caption made safe>.
  void FlushLog();
  std::filesystem::path log_folder() const;
  std::string log_text() const;
  // What a real log box that mirrors this one needs to catch up: it shows the first `shown` bytes
  // of the text as it was after `trims` trims of the front. When the box was trimmed since, the
  // update is the whole text (whole = true); otherwise the bytes past `shown`.
  struct LogUpdate {
    std::string text;
    bool whole = false;
    size_t size = 0;     // the box's size now
    uint64_t trims = 0;  // the trims so far
  };
  LogUpdate LogSince(size_t shown, uint64_t trims) const;
  // The user's selection in the log box (byte offsets).
  void SelectLog(size_t start, size_t end);
  // Told of each appended text (after it is in the box), with the message of an AppendLog or
  // the whole text of a raw append.
  std::function<void(std::string_view text, bool raw)> on_append;
  // Told, after the change and outside the model's lock, of what changed: a control's name (its
  // enabled state, visibility or caption; the combo box's items or selection), or "" for the
  // window itself (caption, place, timer interval). A real window mirrors the model through it.
  std::function<void(std::string_view what)> on_change;

  // The profile selector.
  void ComboClear();
  void ComboAdd(std::string_view item);
  int ComboCount() const;
  std::string ComboItem(int index) const;
  void ComboSelect(int index);  // -1 selects nothing
  int ComboSelected() const;
  // The text of the selected item; empty with none selected.
  std::string SelectedProfile() const;
  // Counts the changes of the selector's items and selection, so a reader knows when the
  // selected text may differ from what it last read.
  uint64_t selection_changes() const { return selection_changes_.load(std::memory_order_acquire); }

  // Captions of the labels (the event marks).
  std::string Caption(std::string_view label) override;
  void SetCaption(std::string_view label, std::string_view caption) override;

  // Toolbar button 0 goes back, 1 reloads, 2 goes forward, on browser 1 when it is visible,
  // else browser 2 when that is; otherwise nothing happens.
  static void ToolbarClick(BrowserPort& browsers, int index);

 private:
  Control* Find(std::string_view name);
  const Control* Find(std::string_view name) const;
  void Append(const LocalTime& at, std::string_view text);  // the three steps; mu_ held
  void Changed(std::string_view what) {
    if (on_change) on_change(what);
  }

  mutable std::mutex mu_;
  std::filesystem::path run_dir_;
  Clock& clock_;
  std::vector<Control> controls_;
  std::string caption_;
  int left_ = kLeft, top_ = kTop;
  int timer_interval_ = 0;
  std::string log_;
  size_t sel_start_ = 0, sel_end_ = 0;
  uint64_t log_trims_ = 0;
  DayLog log_file_;
  std::vector<std::string> combo_;
  int combo_selected_ = -1;
  std::atomic<uint64_t> selection_changes_{0};
};

}  // namespace qelvo
