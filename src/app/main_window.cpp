/*
 * Keeps the state of the main window in memory, guarded by one mutex. Setters change a value under
 * the lock, release it and then call the listener, which may read the model again. Log text passes
 * through Append, which hands it to the day's file and to a size-limited box; LogSince lets a
 * mirror of that box fetch just what it lacks. Changes of the profile selector are also counted in
 * an atomic, so a reader can notice them without taking the lock.
 */
#include "app/main_window.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace qelvo {
namespace {

// One control as the window lays it out: kind, name, left, top, width, height, caption.
struct ControlRow {
  const char* kind;
  const char* name;
  int left, top, width, height;
  const char* caption;
};

// The controls in the order the window creates them. Positions are client pixels.
constexpr ControlRow kControls[] = {
    {"timer", "时钟_循环时钟", 424, 0, 40, 24, ""},
    {"edit", control_names::kLogBox, 2, 696, 1102, 64, ""},
    {"browser", "互联网浏览器1", 2, 41, 1100, 650, ""},
    {"browser", "互联网浏览器2", 2, 41, 1100, 650, ""},
    {"toolbar", "工具条1", 1, 0, 93, 40, ""},
    {"button", control_names::kStartButton, 100, 2, 80, 32, "启动"},
    {"button", control_names::kStopButton, 180, 2, 80, 32, "停止"},
    {"button", control_names::kRefreshButton, 804, 6, 104, 24, "刷新配置选项"},
    {"label", "透明标签1", 911, 7, 56, 24, "选择配置："},
    {"combo", control_names::kProfileBox, 982, 8, 120, 20, ""},
    {"label", "透明标签_野外", 480, 0, 40, 16, "野外"},
    {"label", "透明标签_全民乱斗", 600, 0, 13, 8, ""},
    {"label", "透明标签_王旗争夺", 530, 0, 10, 8, "王旗"},
    {"label", "透明标签_边境运镖", 546, 0, 16, 8, ""},
    {"label", "透明标签_藏宝阁缉盗", 569, -3, 8, 16, ""},
    {"label", "透明标签_祭旗", 587, 0, 5, 8, ""},
    {"label", "透明标签_西域探宝", 622, 0, 13, 8, ""},
    {"label", "透明标签_葬龙魔穴", 645, 0, 8, 8, ""},
    {"label", "透明标签_宝刀争霸战", 663, 0, 8, 8, ""},
    {"label", "透明标签_魔教秘境", 681, 0, 5, 8, ""},
    {"label", "透明标签_密令争夺战", 696, 0, 5, 8, ""},
    {"label", "透明标签_势力争夺战", 713, 0, 5, 8, ""},
};

using control_names::kProfileBox;

// Written between the time stamp and the message of every log line.
constexpr const char* kLogWarning =
    "脚本正在运行中，，，请不要手动干涉！！！！检测人物当前状态中------------";

}  // namespace

const char* const kToolbarButtons[3] = {"后退", "刷新", "前进"};

// log_file_ is built from the member run_dir_, since the parameter has been moved from by then.
// This relies on run_dir_ being declared before log_file_ in the class.
MainWindow::MainWindow(std::filesystem::path run_dir, Clock& clock)
    : run_dir_(std::move(run_dir)), clock_(clock), log_file_(run_dir_) {
  controls_.reserve(std::size(kControls));
  // Both browsers start visible, as any control does when the window opens; the start-up
  // sequence then shows browser 1 and hides browser 2.
  for (const ControlRow& row : kControls)
    controls_.push_back(
        {row.kind, row.name, row.left, row.top, row.width, row.height, row.caption, true, true});
}

// The caller must hold mu_ for as long as it uses the pointer. The pointer stays valid because
// controls_ is filled in the constructor and never grows or shrinks later. An unknown name throws,
// which also releases the caller's lock guard.
Control* MainWindow::Find(std::string_view name) {
  for (Control& c : controls_)
    if (c.name == name) return &c;
  throw std::out_of_range("no control named " + std::string(name));
}

const Control* MainWindow::Find(std::string_view name) const {
  for (const Control& c : controls_)
    if (c.name == name) return &c;
  throw std::out_of_range("no control named " + std::string(name));
}

// Returns a copy made under the lock, so the caller's Control does not follow later changes.
Control MainWindow::control(std::string_view name) const {
  std::lock_guard<std::mutex> lock(mu_);
  return *Find(name);
}

std::vector<Control> MainWindow::controls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return controls_;
}

// The inner block ends the lock before Changed runs: mu_ is not recursive, so a listener calling
// IsEnabled would otherwise deadlock. The listener is told even when the value was the same
// before.
void MainWindow::SetEnabled(std::string_view name, bool enabled) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    Find(name)->enabled = enabled;
  }
  Changed(name);
}

bool MainWindow::IsEnabled(std::string_view name) const {
  std::lock_guard<std::mutex> lock(mu_);
  return Find(name)->enabled;
}

void MainWindow::SetVisible(std::string_view name, bool visible) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    Find(name)->visible = visible;
  }
  Changed(name);
}

bool MainWindow::IsVisible(std::string_view name) const {
  std::lock_guard<std::mutex> lock(mu_);
  return Find(name)->visible;
}

std::string MainWindow::caption() const {
  std::lock_guard<std::mutex> lock(mu_);
  return caption_;
}

void MainWindow::SetCaption(std::string_view caption) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    caption_ = caption;
    // Done under the same lock as Append, so no log line can fall between the new caption and the
    // new log folder.
    log_file_.SetInstance(caption);
  }
  Changed("");
}

void MainWindow::MoveTo(int left, int top) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    left_ = left;
    top_ = top;
  }
  Changed("");
}

int MainWindow::left() const {
  std::lock_guard<std::mutex> lock(mu_);
  return left_;
}

int MainWindow::top() const {
  std::lock_guard<std::mutex> lock(mu_);
  return top_;
}

void MainWindow::SetTimerInterval(int ms) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    timer_interval_ = ms;
  }
  Changed("");
}

int MainWindow::timer_interval() const {
  std::lock_guard<std::mutex> lock(mu_);
  return timer_interval_;
}

// The numbers are not padded with zeros: 09:05:03 is written as "[9:5:3]".
std::string MainWindow::LogLine(const LocalTime& t, std::string_view message) {
  std::string line = "[" + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
                     std::to_string(t.second) + "]" + kLogWarning;
  line += message;
  line += "\r\n";
  return line;
}

void MainWindow::AppendLog(std::string_view message) {
  // The clock is read once, so the stamp in the line and the day given to the log file agree even
  // at midnight. It is read before the lock, so lines from two threads may land slightly out of
  // time order.
  const LocalTime now = clock_.Now();
  const std::string line = LogLine(now, message);
  {
    std::lock_guard<std::mutex> lock(mu_);
    Append(now, line);
  }
  // Outside the lock, so a listener may read the window.
  if (on_append) on_append(message, false);
}

// Adds no stamp and no line end; the caller supplies the line breaks, which trimming in Append
// depends on.
void MainWindow::AppendRaw(std::string_view text) {
  const LocalTime now = clock_.Now();
  {
    std::lock_guard<std::mutex> lock(mu_);
    Append(now, text);
  }
  if (on_append) on_append(text, true);
}

// Waits without holding mu_, so other threads can go on using the window meanwhile.
void MainWindow::FlushLog() {
  log_file_.Flush();
}

std::filesystem::path MainWindow::log_folder() const {
  return log_file_.folder();
}

void MainWindow::Append(const LocalTime& at, std::string_view text) {
  log_file_.Add(at, text);
  // The three steps of the log box: the caret goes to the end of the text (scrolled into view),
  // then the empty selection there is replaced, so whatever the user had selected stays.
  sel_start_ = sel_end_ = log_.size();
  log_.replace(sel_start_, sel_end_ - sel_start_, text);
  sel_start_ = sel_end_ = log_.size();

  // Hours of running would make the box slow; it keeps only the newest part. The whole log stays
  // in the file. Whole lines are dropped from the front down to about three quarters of the
  // limit, never the newest line however long it is.
  if (log_.size() <= kLogBoxLimit) return;
  // The limit is 262144 bytes and three quarters of it is 196608, so a box of 262200 bytes must
  // lose at least 65592. The search starts one byte earlier because a line break at offset 65591
  // already gives exactly that cut.
  const size_t drop_at_least = log_.size() - kLogBoxLimit * 3 / 4;
  size_t cut = log_.find('\n', drop_at_least - 1);
  cut = cut == std::string::npos ? cut : cut + 1;
  // Starting at size - 2 steps over the line break that closes the newest line. For "a\r\nbc\r\n"
  // the search starts at 5 and finds the break at 2, so the last line begins at 3.
  const size_t before_last =
      log_.size() >= 2 ? log_.rfind('\n', log_.size() - 2) : std::string::npos;
  const size_t last_line = before_last == std::string::npos ? 0 : before_last + 1;
  // When the newest line alone is longer than the target, the cut would fall inside or behind it;
  // it is held at that line's start.
  if (cut == std::string::npos || cut > last_line) cut = last_line;
  log_.erase(0, cut);
  // Offsets held by a mirror no longer fit the text; the new count makes LogSince send it whole.
  ++log_trims_;
  sel_start_ = sel_end_ = log_.size();
}

std::string MainWindow::log_text() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

// All fields are taken under one lock and describe the same moment; size and trims are the
// arguments for the next call. With 500 bytes in the box, 300 shown and no trim since, the update
// is the last 200 bytes.
MainWindow::LogUpdate MainWindow::LogSince(size_t shown, uint64_t trims) const {
  std::lock_guard<std::mutex> lock(mu_);
  LogUpdate u;
  u.size = log_.size();
  u.trims = log_trims_;
  // The size test also protects substr, which throws when its start is past the end. A shown equal
  // to the size gives an empty text.
  u.whole = trims != log_trims_ || shown > log_.size();
  u.text = u.whole ? log_ : log_.substr(shown);
  return u;
}

// Accepts the ends in either order and limits them to the text: in a box of 10 bytes, (20, 4)
// selects 4 to 10. The next append moves the selection to the end.
void MainWindow::SelectLog(size_t start, size_t end) {
  std::lock_guard<std::mutex> lock(mu_);
  if (start > end) std::swap(start, end);
  sel_start_ = std::min(start, log_.size());
  sel_end_ = std::min(end, log_.size());
}

void MainWindow::ComboClear() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    combo_.clear();
    combo_selected_ = -1;
    // Counted after the change and still under mu_, so a reader that sees the new count and then
    // asks for the selected text gets this change or a later one.
    selection_changes_.fetch_add(1, std::memory_order_release);
  }
  Changed(kProfileBox);
}

void MainWindow::ComboAdd(std::string_view item) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    combo_.emplace_back(item);
    selection_changes_.fetch_add(1, std::memory_order_release);
  }
  Changed(kProfileBox);
}

int MainWindow::ComboCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int>(combo_.size());
}

std::string MainWindow::ComboItem(int index) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (index < 0 || index >= static_cast<int>(combo_.size())) return {};
  return combo_[index];
}

// Each call counts as a change, even when the same item is chosen again. Selecting 0 in an empty
// list gives -1.
void MainWindow::ComboSelect(int index) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // As a combo box does, an index out of range leaves nothing selected.
    combo_selected_ = index >= 0 && index < static_cast<int>(combo_.size()) ? index : -1;
    selection_changes_.fetch_add(1, std::memory_order_release);
  }
  Changed(kProfileBox);
}

int MainWindow::ComboSelected() const {
  std::lock_guard<std::mutex> lock(mu_);
  return combo_selected_;
}

std::string MainWindow::SelectedProfile() const {
  std::lock_guard<std::mutex> lock(mu_);
  // The index needs no range check here: ComboSelect stores only valid ones, ComboAdd only
  // appends, and ComboClear resets it to -1.
  return combo_selected_ < 0 ? std::string() : combo_[combo_selected_];
}

std::string MainWindow::Caption(std::string_view label) {
  std::lock_guard<std::mutex> lock(mu_);
  return Find(label)->caption;
}

// Sets the caption of a control; unlike the overload with one argument, it leaves the log folder
// alone.
void MainWindow::SetCaption(std::string_view label, std::string_view caption) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    Find(label)->caption = caption;
  }
  Changed(label);
}

void MainWindow::ToolbarClick(BrowserPort& browsers, int index) {
  if (index < 0 || index > 2) return;
  // Visibility is asked of the port, not of this model's own flags, so no lock is needed.
  int which = browsers.BrowserVisible(1) ? 1 : browsers.BrowserVisible(2) ? 2 : 0;
  if (which == 0) return;
  if (index == 0) browsers.GoBack(which);
  if (index == 1) browsers.Reload(which);
  if (index == 2) browsers.GoForward(which);
}

}  // namespace qelvo
