/*
 * Drives the window's model without a real window, on a virtual clock and a scratch directory. An
 * appended message is stamped, put at the end of the log box and also sent to a file for the day;
 * the box is trimmed to a limit, while the file keeps everything. The file is compared only after
 * FlushLog or the window's destruction. Listeners are called after the change and outside the
 * lock, so they may read the model, and a real box can follow it through LogSince. The remaining
 * tests cover the controls, the toolbar's choice of browser and the profile selector.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/scratch_dir.h"

namespace qelvo {
namespace {

using test::ReadBytes;
using test::ScratchDir;

// The fixed warning of every log line.
constexpr const char* kWarning =
    "脚本正在运行中，，，请不要手动干涉！！！！检测人物当前状态中------------";

// The date is fixed because the log file's name contains it; TodaysLog expects the same day.
int64_t At(int hour, int minute, int second) {
  return FromLocalTime(2026, 12, 13, hour, minute, second);
}

// The log file of the window without a caption on the tests' day.
std::filesystem::path TodaysLog(const ScratchDir& dir) {
  // An empty caption gives the directory "unnamed". A test that advances the clock must stay
  // within the day to use this path: 4000 seconds from 10:00 end at about 11:07.
  return dir / "logs" / "unnamed" / "2026-12-13.log";
}

// A final CR LF does not produce an extra empty line, but a tail without one is still returned, so
// a line cut short at the end would be seen by the caller.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

TEST(MainWindow, OpensWithItsControls) {
  ScratchDir dir;
  VirtualClock clock(At(8, 0, 0));
  MainWindow w(dir.path(), clock);

  EXPECT_EQ(w.left(), 50);
  EXPECT_EQ(w.top(), 50);
  EXPECT_EQ(MainWindow::kWidth, 1115);
  EXPECT_EQ(MainWindow::kHeight, 787);
  EXPECT_EQ(w.caption(), "");
  EXPECT_EQ(w.timer_interval(), 0);
  EXPECT_TRUE(w.IsEnabled("按钮_启动"));
  EXPECT_EQ(w.ComboCount(), 0);
  EXPECT_EQ(w.ComboSelected(), -1);
  EXPECT_EQ(w.log_text(), "");

  const std::vector<Control> all = w.controls();
  ASSERT_EQ(all.size(), 22u);
  // Controls are looked up by name, so two with the same name would make one of them unreachable;
  // the set is smaller than the list if that happens.
  std::set<std::string> names;
  for (const Control& c : all) names.insert(c.name);
  EXPECT_EQ(names.size(), all.size());
  EXPECT_EQ(all.front().name, "时钟_循环时钟");
  EXPECT_EQ(all.back().name, "透明标签_势力争夺战");

  // A few rows that other parts of the program lean on.
  const struct {
    const char* name;
    const char* kind;
    int left, top, width, height;
    const char* caption;
  } rows[] = {
      {"编辑框_日志", "edit", 2, 696, 1102, 64, ""},
      {"互联网浏览器1", "browser", 2, 41, 1100, 650, ""},
      {"工具条1", "toolbar", 1, 0, 93, 40, ""},
      {"按钮_启动", "button", 100, 2, 80, 32, "启动"},
      {"按钮_刷新配置选项", "button", 804, 6, 104, 24, "刷新配置选项"},
      {"透明标签1", "label", 911, 7, 56, 24, "选择配置："},
      {"组合框_选择配置", "combo", 982, 8, 120, 20, ""},
      {"透明标签_藏宝阁缉盗", "label", 569, -3, 8, 16, ""},
  };
  for (const auto& r : rows) {
    const Control c = w.control(r.name);
    EXPECT_EQ(c.kind, r.kind) << r.name;
    EXPECT_EQ(c.left, r.left) << r.name;
    EXPECT_EQ(c.top, r.top) << r.name;
    EXPECT_EQ(c.width, r.width) << r.name;
    EXPECT_EQ(c.height, r.height) << r.name;
    EXPECT_EQ(c.caption, r.caption) << r.name;
  }
  EXPECT_STREQ(kToolbarButtons[0], "后退");
  EXPECT_STREQ(kToolbarButtons[1], "刷新");
  EXPECT_STREQ(kToolbarButtons[2], "前进");

  // The two browsers lie exactly on top of each other; both show until start-up hides one.
  const Control b1 = w.control("互联网浏览器1"), b2 = w.control("互联网浏览器2");
  EXPECT_EQ(std::tie(b1.left, b1.top, b1.width, b1.height),
            std::tie(b2.left, b2.top, b2.width, b2.height));
  EXPECT_TRUE(b1.visible);
  EXPECT_TRUE(b2.visible);

  // An unknown name throws for reads and changes alike, so a misspelt control can't pass
  // unnoticed.
  EXPECT_THROW(w.control("按钮_不存在"), std::out_of_range);
  EXPECT_THROW(w.SetEnabled("按钮_不存在", false), std::out_of_range);
}

TEST(MainWindow, MarkLabelsAreTheTenStateFlagsInOrder) {
  ScratchDir dir;
  VirtualClock clock(At(8, 0, 0));
  MainWindow w(dir.path(), clock);
  const std::vector<Control> all = w.controls();
  // Gives the position in the list of controls, or the list's size when the name is absent. The
  // assertion in the loop must therefore come before the element is used.
  auto index_of = [&](std::string_view name) {
    return std::find_if(all.begin(), all.end(), [&](const Control& c) { return c.name == name; }) -
           all.begin();
  };
  // Starts below the first index so that a label at 0 would be accepted. Requiring each index to
  // be greater than the last rules out duplicates as well as a wrong order.
  std::ptrdiff_t previous = -1;
  for (const char* label : kMarkLabels) {
    const std::ptrdiff_t i = index_of(label);
    ASSERT_LT(i, static_cast<std::ptrdiff_t>(all.size())) << label;
    EXPECT_EQ(all[i].kind, "label") << label;
    EXPECT_GT(i, previous) << label;
    previous = i;
    // One mark label opens with a caption of its own, "王旗"; the others start empty.
    EXPECT_EQ(w.Caption(label), std::string(label) == "透明标签_王旗争夺" ? "王旗" : "") << label;
  }
  // The two labels that mark nothing.
  for (const char* unused : {"透明标签_野外", "透明标签_祭旗"})
    EXPECT_EQ(std::count(std::begin(kMarkLabels), std::end(kMarkLabels), std::string(unused)), 0);

  // A mark is a caption: setting one leaves the others and the window caption alone.
  w.SetCaption("透明标签_魔教秘境", "1");
  // With one argument this sets the window's caption, with two a control's; the checks below show
  // that neither changes the other.
  w.SetCaption("实例一");
  EXPECT_EQ(w.Caption("透明标签_魔教秘境"), "1");
  EXPECT_EQ(w.Caption("透明标签_密令争夺战"), "");
  EXPECT_EQ(w.caption(), "实例一");
  EXPECT_THROW(w.Caption("透明标签_不存在"), std::out_of_range);
}

// A time of day, a message and the stamp expected for it. Stamp numbers carry no leading zeros:
// 21:03:59 becomes "[21:3:59]".
struct StampCase {
  int hour, minute, second;
  const char* message;
  const char* stamp;
};

TEST(MainWindow, AppendLogWritesTheStampedLine) {
  const StampCase cases[] = {
      {21, 3, 59, "等待创建游戏连接", "[21:3:59]"},
      {9, 5, 7, "x", "[9:5:7]"},
      {0, 0, 0, "午夜", "[0:0:0]"},
      {0, 10, 5, "", "[0:10:5]"},
      {23, 59, 59, "第一行\r\n第二行", "[23:59:59]"},
      {12, 0, 0, "%s \\n \"引号\"", "[12:0:0]"},
  };
  for (const StampCase& c : cases) {
    ScratchDir dir;
    // The extra 999 ms show that the fraction is dropped and not rounded: 23:59:59.999 is still
    // stamped 23:59:59.
    VirtualClock clock(At(c.hour, c.minute, c.second) + 999);
    MainWindow w(dir.path(), clock);
    w.AppendLog(c.message);
    // The message is taken literally. A line break inside it gets no second stamp, and "%s" or a
    // backslash is not interpreted.
    const std::string expected = std::string(c.stamp) + kWarning + c.message + "\r\n";
    EXPECT_EQ(w.log_text(), expected) << c.message;
    EXPECT_EQ(MainWindow::LogLine(clock.Now(), c.message), expected);
  }
}

TEST(MainWindow, NewTextGoesToTheEndWhateverTheUserSelected) {
  ScratchDir dir;
  VirtualClock clock(At(10, 0, 0));
  MainWindow w(dir.path(), clock);
  w.AppendLog("一");
  w.AppendLog("二");
  const std::string before = w.log_text();

  // Appending to an edit control by replacing its selection would overwrite text here. The three
  // selections cover a range inside the text, one with its ends swapped and one beyond the end.
  w.SelectLog(5, 40);
  w.AppendLog("三");
  w.SelectLog(before.size(), 3);  // a backwards selection
  w.AppendRaw("原样\r\n");
  w.SelectLog(0, 1000000);  // past the end
  w.AppendRaw("尾");

  EXPECT_EQ(w.log_text(), before + MainWindow::LogLine(clock.Now(), "三") + "原样\r\n" + "尾");
}

TEST(MainWindow, ListenerHearsEachAppendAfterItIsInTheBox) {
  ScratchDir dir;
  VirtualClock clock(At(10, 0, 0));
  MainWindow w(dir.path(), clock);
  std::vector<std::string> heard;
  // For AppendLog the listener gets the bare message and not the stamped line; for AppendRaw it
  // gets the text as given, with the flag set. Finding the text in the box shows that the append
  // came first.
  w.on_append = [&](std::string_view text, bool raw) {
    // Reading the window here must not dead-lock: the listener runs outside the lock.
    const std::string box = w.log_text();
    heard.push_back(
        std::string(raw ? "raw:" : "log:") + std::string(text) + "|" +
        (box.size() >= text.size() && box.find(text) != std::string::npos ? "in" : "out"));
  };
  w.AppendLog("开始");
  w.AppendRaw("插件准备完成\r\n");
  EXPECT_EQ(heard, (std::vector<std::string>{"log:开始|in", "raw:插件准备完成\r\n|in"}));
}

TEST(MainWindow, LogFileKeepsEverythingTheBoxDrops) {
  ScratchDir dir;
  VirtualClock clock(At(10, 0, 0));
  std::string all;
  {
    // The inner block destroys the window before the last comparison, which has no FlushLog: the
    // destructor must write out what is still pending.
    MainWindow w(dir.path(), clock);
    w.AppendRaw("启动\r\n");
    all += "启动\r\n";
    for (int i = 0; i < 4000; ++i) {
      const std::string message = "第" + std::to_string(i) + "行";
      w.AppendLog(message);
      all += MainWindow::LogLine(clock.Now(), message);
      clock.Advance(1000);

      if (i % 50 == 0) {
        // Checked while lines are being added, since the limit has to hold all along and not just
        // at the end.
        ASSERT_LE(w.log_text().size(), MainWindow::kLogBoxLimit);
      }
      // A flush puts every line so far in the file.
      if (i % 997 == 0) {
        // Happens at 0, 997, 1994, 2991 and 3988, so the file is compared at several stages of the
        // run.
        w.FlushLog();
        ASSERT_EQ(ReadBytes(TodaysLog(dir)), all);
      }
    }
    const std::string box = w.log_text();
    // The checks that follow mean something only after a trim, and the one that reads the byte
    // before the box needs that byte to exist.
    ASSERT_LT(box.size(), all.size()) << "the box was never trimmed";
    // The box is the newest part of the log, cut at a line start, and not much less than the limit
    // allows.
    EXPECT_EQ(all.compare(all.size() - box.size(), box.size(), box), 0);
    // The first raw line has no stamp, so a leading bracket shows it has gone; the newline just
    // before the box shows that the cut fell between two lines.
    EXPECT_EQ(box.front(), '[');
    EXPECT_EQ(all[all.size() - box.size() - 1], '\n');
    // Bounds how much one trim may discard, so that the user keeps a useful part of the log.
    EXPECT_GE(box.size(), MainWindow::kLogBoxLimit / 2);
  }
  EXPECT_EQ(ReadBytes(TodaysLog(dir)), all);

  // A second window of the same program appends to the same file.
  MainWindow again(dir.path(), clock);
  // The new window adds to the file but does not load it: its box holds only its own text.
  again.AppendRaw("再次启动\r\n");
  again.FlushLog();
  EXPECT_EQ(ReadBytes(TodaysLog(dir)), all + "再次启动\r\n");
  EXPECT_EQ(again.log_text(), "再次启动\r\n");
}

TEST(MainWindow, ARealBoxCatchesUpWithTheModel) {
  // A real log box mirrors the model from the updates: what is new, or all of it after a trim.
  ScratchDir dir;
  VirtualClock clock(At(10, 0, 0));
  MainWindow w(dir.path(), clock);
  std::string mirror;
  size_t shown = 0;
  uint64_t trims = 0;
  auto catch_up = [&] {
    // The caller passes the size it has shown and the trim count it knows. If no trim happened
    // since, the new text is added; otherwise the old copy no longer lines up and is replaced.
    // Size and count must be stored together for the next call.
    const MainWindow::LogUpdate u = w.LogSince(shown, trims);
    mirror = u.whole ? u.text : mirror + u.text;
    shown = u.size;
    trims = u.trims;
  };
  w.AppendRaw("启动\r\n");
  catch_up();
  EXPECT_EQ(mirror, "启动\r\n");
  bool saw_whole = false;
  for (int i = 0; i < 3000; ++i) {
    w.AppendLog("第" + std::to_string(i) + "行");
    // Catching up only every seventh line makes an update carry several lines, and lets a trim
    // fall between two updates.
    if (i % 7 == 0) {
      // Asked before catch_up, which overwrites both values; asking afterwards would never see the
      // trim.
      saw_whole = saw_whole || w.LogSince(shown, trims).whole;
      catch_up();
      ASSERT_EQ(mirror, w.log_text());
    }
  }
  catch_up();
  EXPECT_EQ(mirror, w.log_text());
  EXPECT_TRUE(saw_whole) << "the box was never trimmed";
}

TEST(MainWindow, TellsWhatChangedOutsideItsLock) {
  ScratchDir dir;
  VirtualClock clock(At(10, 0, 0));
  MainWindow w(dir.path(), clock);
  std::vector<std::string> changes;
  // The argument is the changed control's name, or empty for the window itself: its caption,
  // position and timer interval. Each of the nine calls below gives one entry, so changes are not
  // merged.
  w.on_change = [&](std::string_view what) {
    // Reading the model here must not dead-lock.
    (void)w.caption();
    changes.emplace_back(what);
  };
  w.SetEnabled("按钮_启动", false);
  w.SetVisible("互联网浏览器2", false);
  w.SetCaption("窗口一");
  w.MoveTo(-10, 10);
  w.SetTimerInterval(500);
  w.ComboAdd("配置甲");
  w.ComboSelect(0);
  w.ComboClear();
  w.SetCaption("透明标签_魔教秘境", "已完成");
  EXPECT_EQ(changes,
            (std::vector<std::string>{"按钮_启动", "互联网浏览器2", "", "", "", "组合框_选择配置",
                                      "组合框_选择配置", "组合框_选择配置", "透明标签_魔教秘境"}));
}

TEST(MainWindow, AnOverlongLineStaysWhole) {
  ScratchDir dir;
  VirtualClock clock(At(10, 0, 0));
  MainWindow w(dir.path(), clock);
  w.AppendLog("前");
  // A single line longer than the limit is the exception to it. Trimming removes whole lines, so
  // the short line before it goes and the long one stays complete; the next append then removes
  // that one in turn.
  const std::string huge(MainWindow::kLogBoxLimit + 10, 'x');
  w.AppendLog(huge);
  EXPECT_EQ(w.log_text(), MainWindow::LogLine(clock.Now(), huge));
  w.AppendLog("后");
  EXPECT_EQ(w.log_text(), MainWindow::LogLine(clock.Now(), "后"));
}

TEST(MainWindow, ConcurrentAppendsNeverSplitALine) {
  ScratchDir dir;
  VirtualClock clock(At(10, 0, 0));
  MainWindow w(dir.path(), clock);
  constexpr int kLines = 3000;
  auto writer = [&](const std::string& who) {
    // The running number shows lost or reordered lines, and the dashes at the end show a line cut
    // short or mixed with another.
    for (int i = 0; i < kLines; ++i) w.AppendLog(who + std::to_string(i) + std::string(40, '-'));
  };
  std::thread a(writer, "甲"), b(writer, "乙");
  a.join();
  b.join();

  // Every line in the box and in the file is whole, and each writer's lines keep their order.
  const std::string prefix = "[10:0:0]" + std::string(kWarning);
  const std::string dashes(40, '-');
  // The file must hold both writers' lines from 0 on, while the box may have lost the oldest. An
  // ASSERT in here leaves only the lambda, not the test.
  auto check = [&](const std::string& text, bool complete) {
    std::map<std::string, int> next;  // per writer, the number expected next
    for (const std::string& line : SplitCrLf(text)) {
      ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
      ASSERT_GE(line.size(), prefix.size() + 3 + dashes.size()) << line;
      ASSERT_EQ(line.compare(line.size() - dashes.size(), dashes.size(), dashes), 0) << line;
      // Each writer's name is one character of three UTF-8 bytes, hence the 3 here and in the
      // offsets around it.
      const std::string who = line.substr(prefix.size(), 3);
      ASSERT_TRUE(who == "甲" || who == "乙") << line;
      // Parsing stops at the first dash, so "12----" gives 12.
      const int n = std::stoi(line.substr(prefix.size() + 3));
      // Takes the first number seen for each writer as the starting point; from there the sequence
      // must have no gap.
      if (!complete && !next.count(who)) next[who] = n;  // the box starts in the middle
      ASSERT_EQ(n, next[who]) << line;
      next[who] = n + 1;
    }
    if (complete) {
      EXPECT_EQ(next["甲"], kLines);
      EXPECT_EQ(next["乙"], kLines);
    }
  };
  // Both writers have been joined by now, so the flush covers all they wrote.
  w.FlushLog();
  check(ReadBytes(TodaysLog(dir)), true);
  check(w.log_text(), false);
}

// Records toolbar actions as text. The calls are joined in one string, so an extra or repeated
// action changes it too. Browsers are numbered from 1, and the flags are stored from 0.
class FakeBrowsers : public BrowserPort {
 public:
  FakeBrowsers(bool one, bool two) : visible_{one, two} {}
  bool BrowserVisible(int which) override { return visible_[which - 1]; }
  void GoBack(int which) override { calls += "back" + std::to_string(which); }
  void Reload(int which) override { calls += "reload" + std::to_string(which); }
  void GoForward(int which) override { calls += "forward" + std::to_string(which); }
  std::string calls;

 private:
  bool visible_[2];
};

// Indexes 0, 1 and 2 mean back, reload and forward. If both browsers show, the first one is used;
// if none shows or the index is outside the range, nothing is called.
TEST(MainWindow, ToolbarActsOnTheVisibleBrowser) {
  const struct {
    bool one, two;
    int index;
    const char* calls;
  } cases[] = {
      {true, false, 0, "back1"},  {true, false, 1, "reload1"}, {true, false, 2, "forward1"},
      {false, true, 0, "back2"},  {false, true, 1, "reload2"}, {false, true, 2, "forward2"},
      {true, true, 1, "reload1"}, {false, false, 0, ""},       {false, false, 2, ""},
      {true, false, 3, ""},       {true, false, -1, ""},       {false, true, 100, ""},
  };
  for (const auto& c : cases) {
    FakeBrowsers browsers(c.one, c.two);
    MainWindow::ToolbarClick(browsers, c.index);
    EXPECT_EQ(browsers.calls, c.calls) << c.one << c.two << " index " << c.index;
  }
}

TEST(MainWindow, ComboSelectionOutOfRangeSelectsNothing) {
  ScratchDir dir;
  VirtualClock clock(At(8, 0, 0));
  MainWindow w(dir.path(), clock);
  w.ComboAdd("甲");
  w.ComboAdd("乙");
  w.ComboSelect(1);
  EXPECT_EQ(w.SelectedProfile(), "乙");
  for (int index : {2, -1, -5}) {
    // Selects a valid item again in each round; otherwise the -1 left by the previous index would
    // let a call that does nothing pass.
    w.ComboSelect(1);
    w.ComboSelect(index);
    EXPECT_EQ(w.ComboSelected(), -1) << index;
    EXPECT_EQ(w.SelectedProfile(), "") << index;
  }
  EXPECT_EQ(w.ComboItem(2), "");
  w.ComboSelect(0);
  // Clearing must drop the selection too, or index 0 would point into an empty list.
  w.ComboClear();
  EXPECT_EQ(w.ComboSelected(), -1);
  EXPECT_EQ(w.ComboCount(), 0);
}

}  // namespace
}  // namespace qelvo
