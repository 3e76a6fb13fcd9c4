/*
 * Drives RunControl through starts and stops with a fake platform and a plugin that records its
 * calls, while scripts run on a real worker thread. StartScript binds a visible browser before it
 * returns; OnStartButton leaves the search for the game window and the bind to the worker. Each
 * start puts a new plugin object into the next slot of the table, and StopScript or the next start
 * unbinds and releases it. Tests set main_loop before starting and use WaitUntil to meet the
 * worker. The last test needs no RunControl: it checks that repeated hand-backs do not grow the
 * stack.
 */
#include "app/run_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "app/options.h"
#include "script/tasks/task_list.h"
#include "sim/sim_plugin.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

// A plugin that answers like the simulated one and remembers how it was bound.
class BindingPlugin : public sim::SimPlugin {
 public:
  BindingPlugin(VirtualClock& clock, int bind_result)
      : SimPlugin(clock, {}), result_(bind_result) {}
  int BindWindow(int64_t hwnd, const std::string& display, const std::string& mouse,
                 const std::string& keyboard, int mode) override {
    // After a button start this runs on the worker thread, so the record is guarded.
    std::lock_guard<std::mutex> lock(mu_);
    binds.push_back(std::to_string(hwnd) + " " + display + " " + mouse + " " + keyboard + " " +
                    std::to_string(mode));
    return result_;
  }
  int UnBindWindow() override {
    ++unbinds;
    return 1;
  }
  std::string EnumWindow(int64_t parent, const std::string& title, const std::string& cls,
                         int filter) override {
    std::lock_guard<std::mutex> lock(mu_);
    enums.push_back(std::to_string(parent) + "|" + title + "|" + cls + "|" +
                    std::to_string(filter));
    // The call is recorded before the size is compared: calls one and two see sizes 1 and 2 and
    // find nothing, and the third sees 3 and returns two handles.
    return enums.size() < 3 ? "" : "4242,4343";
  }
  // Never finds a picture, so a script that loops on FindPic keeps searching; the count shows
  // whether it is still alive.
  int FindPic(int, int, int, int, const std::string&, const std::string&, float, int, int& x,
              int& y) override {
    ++searches;
    x = y = -1;
    return -1;
  }
  std::vector<std::string> binds, enums;
  // Atomic because tests read the counts while the worker may be changing them.
  std::atomic<int> unbinds{0}, searches{0};

 private:
  std::mutex mu_;
  int result_;
};

class FakePlatform : public RunPlatform {
 public:
  bool BrowserVisible(int which) override { return visible[which]; }
  int64_t BrowserHandle(int which) override { return which == 1 ? 1111 : 2222; }
  void CleanUpPage(int64_t browser) override { cleaned.push_back(browser); }
  // The fake keeps its own reference to the newest plugin for inspection. A test that checks when
  // the object is freed must reset last first.
  std::shared_ptr<Plugin> CreatePlugin() override {
    last = std::make_shared<BindingPlugin>(vclock, bind_result);
    return last;
  }
  void ShowNormal() override { ++shown; }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    std::lock_guard<std::mutex> lock(mu);
    messages.push_back(caption + text);
  }
  // Runs the function at once on the calling thread, so tests need no message loop; work posted by
  // the worker runs on the worker.
  void PostToUi(std::function<void()> fn) override { fn(); }
  // RunControl gets real time, so delays in these tests really wait; vclock goes to the plugin
  // alone.
  Clock& clock() override { return real; }
  std::string RunDirectory() override { return "C:\\game"; }

  // Indexed by browser number, with 1 visible by default; entry 0 keeps the numbers usable as they
  // are.
  bool visible[3] = {false, true, false};
  int bind_result = 1;
  std::vector<int64_t> cleaned;
  std::vector<std::string> messages;
  int shown = 0;
  std::shared_ptr<BindingPlugin> last;
  VirtualClock vclock{0};
  RealClock real;
  std::mutex mu;
};

// Members are built in declaration order: the window's initialiser creates the folder before
// passing it on, and control comes last because it refers to the window, table, platform and
// options. The process id keeps test processes that run side by side out of each other's folder.
class RunControlTest : public ::testing::Test {
 protected:
  RunControlTest()
      : dir(fs::temp_directory_path() / ("qelvo-run-" + std::to_string(::getpid()))),
        window((fs::create_directories(dir), dir), platform.real),
        options(window),
        control(window, table, platform, options) {}
  ~RunControlTest() override { fs::remove_all(dir); }

  // The log messages so far, without their time stamps.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    const std::string marker = "检测人物当前状态中------------";
    std::string text = window.log_text();
    size_t pos = 0;
    // Each message runs from the marker to the next CR LF. If no line end follows, substr takes
    // the rest, and the search from npos ends the loop.
    while ((pos = text.find(marker, pos)) != std::string::npos) {
      size_t start = pos + marker.size();
      size_t end = text.find("\r\n", start);
      out.push_back(text.substr(start, end - start));
      pos = end;
    }
    return out;
  }

  // Polls every 2 ms for up to 10 s, then evaluates the condition once more, so done must bear
  // repeated calls. A failed ASSERT_TRUE here leaves this helper, not the calling test.
  void WaitUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(done());
  }

  fs::path dir;
  FakePlatform platform;
  MainWindow window;
  ProfileOptions options;
  PluginTable table;
  RunControl control;
};

const std::vector<std::string> kPreparation = {"等待创建游戏连接", "设置游戏弹窗",
                                               "等待设置游戏运行路径", "等待设置脚本运行环境",
                                               "等待搜索游戏。。。。时间可能长，请耐心等待。。"};

TEST_F(RunControlTest, StartScriptBindsTheVisibleBrowserAndRunsTheMainLoop) {
  std::atomic<int> ran{0};
  control.main_loop = [&](Script& s) { ran = s.window(); };
  control.StartScript();
  // These checks need no wait, because cleaning the page, showing the window and binding are
  // finished when StartScript returns.
  EXPECT_EQ(platform.cleaned, std::vector<int64_t>{1111});
  EXPECT_EQ(platform.shown, 1);
  ASSERT_EQ(platform.last->binds.size(), 1u);
  EXPECT_EQ(platform.last->binds[0], "1111 dx2 windows3 windows 0");
  EXPECT_EQ(Messages(), kPreparation);
  WaitUntil([&] { return !control.Running(); });
  EXPECT_EQ(ran.load(), 1);
  // A run that ended by itself gives the start button back, and stop still tidies up.
  EXPECT_TRUE(window.IsEnabled("按钮_启动"));
  // HasWorker and Running differ: a run that has ended is no longer running, but its worker
  // remains until StopScript clears it away.
  EXPECT_TRUE(control.HasWorker());
  control.StopScript();
  EXPECT_EQ(platform.last->unbinds.load(), 1);
  EXPECT_EQ(table.Get(1), nullptr);
}

// A bind result of 0 means failure: one message, no worker, and the start button usable again.
TEST_F(RunControlTest, FailedBindShowsTheMessageAndStartsNothing) {
  platform.visible[1] = false;
  platform.visible[2] = true;
  platform.bind_result = 0;
  control.StartScript();
  EXPECT_EQ(platform.cleaned, std::vector<int64_t>{2222});
  EXPECT_EQ(platform.last->binds[0], "2222 dx2 windows3 windows 0");
  EXPECT_EQ(platform.messages, std::vector<std::string>{"信息：脚本载入游戏失败，请重新启动"});
  EXPECT_FALSE(control.HasWorker());
  EXPECT_TRUE(window.IsEnabled("按钮_启动"));
  EXPECT_EQ(table.Size(), 1);
  EXPECT_NE(table.Get(1), nullptr);  // the object of the attempt stays in its slot
}

TEST_F(RunControlTest, StartButtonWithNoVisibleBrowserSearchesBelowParentZero) {
  platform.visible[1] = false;
  std::atomic<bool> ran{false};
  control.main_loop = [&](Script&) { ran = true; };
  control.seed = 3;
  control.OnStartButton();
  EXPECT_TRUE(platform.cleaned.empty());
  EXPECT_EQ(control.search_parent(), 0);
  WaitUntil([&] { return ran.load(); });
  // Three polls of 1.2 s until the game window shows; the first handle of the list is bound.
  ASSERT_EQ(platform.last->enums.size(), 3u);
  // The first field is the parent handle, 0 here since no browser was visible to supply one.
  EXPECT_EQ(platform.last->enums[0], "0||AfxWnd90su|2");
  // A window found by the search is bound with keyboard mode "dx", unlike a browser bound by
  // StartScript, which gets "windows".
  EXPECT_EQ(platform.last->binds, std::vector<std::string>{"4242 dx2 windows3 dx 0"});
  std::vector<std::string> m = Messages();
  EXPECT_EQ(std::count(m.begin(), m.end(), "正在循环检测游戏。。。。。。。"), 3);
  control.StopScript();
}

TEST_F(RunControlTest, StartButtonRemembersTheVisibleBrowserAsSearchParent) {
  control.main_loop = [](Script&) {};
  control.OnStartButton();
  EXPECT_EQ(control.search_parent(), 1111);
  control.StopScript();
  platform.visible[1] = false;
  control.OnStartButton();  // no browser visible: the parent of the previous start stays
  EXPECT_EQ(control.search_parent(), 1111);
  control.StopScript();
}

TEST_F(RunControlTest, StopEndsALongDelayAtOnceAndNoStepRunsAfterIt) {
  std::atomic<bool> in_delay{false}, after{false};
  control.main_loop = [&](Script& s) {
    in_delay = true;
    Delay(s, 10000);
    after = true;
  };
  control.StartScript();
  // Stopping before the worker has entered main_loop would prove nothing about cutting a delay
  // short.
  WaitUntil([&] { return in_delay.load(); });
  auto t0 = std::chrono::steady_clock::now();
  control.StopScript();
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, std::chrono::seconds(5));  // far below the 10 s wait: the wait was cut short
  // The stopped Delay must not return to the script normally, or the line after it would set this
  // flag.
  EXPECT_FALSE(after.load());
  EXPECT_FALSE(control.HasWorker());
  EXPECT_EQ(platform.last->unbinds.load(), 1);
  EXPECT_EQ(table.Get(1), nullptr);
  std::vector<std::string> m = Messages();
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[m.size() - 2], "脚本正在停止。。请等待");
  EXPECT_EQ(m.back(), "脚本停止成功。");
  EXPECT_TRUE(window.IsEnabled("按钮_启动"));
}

// The loop has no Delay and no exit, so the stop has to take effect inside FindPic.
TEST_F(RunControlTest, StopEndsALoopWithoutLimit) {
  control.main_loop = [&](Script& s) {
    for (;;) FindPic(s, {0, 0, 10, 10}, "任务.bmp", "222222");
  };
  control.StartScript();
  WaitUntil([&] { return platform.last->searches.load() > 100; });
  control.StopScript();
  // The count is taken after StopScript returns and again 20 ms later; equal values show that the
  // worker is no longer searching.
  const int searches = platform.last->searches.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(platform.last->searches.load(), searches);
  EXPECT_FALSE(control.Running());
}

TEST_F(RunControlTest, StartWhileRunningIsIgnored) {
  control.main_loop = [](Script& s) { Delay(s, 60000); };
  control.StartScript();
  control.StartScript();
  control.OnStartButton();
  // A refused start must not use up a slot: three attempts, through both entry points, leave one.
  EXPECT_EQ(table.Size(), 1);
  std::vector<std::string> m = Messages();
  EXPECT_EQ(std::count(m.begin(), m.end(), "脚本已在运行中，本次启动已忽略"), 2);
  control.StopScript();
}

TEST_F(RunControlTest, ThreeStartsAndStopsLeaveThreeSlots) {
  control.main_loop = [](Script& s) { Delay(s, 60000); };
  for (int i = 0; i < 3; ++i) {
    control.StartScript();
    control.StopScript();
  }
  EXPECT_EQ(control.window(), 3);
  EXPECT_EQ(table.Size(), 3);
  // A released slot gives null, while a number that was never handed out throws; slots count from
  // 1, so 0 is out of range too.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(table.Get(i), nullptr);
  EXPECT_THROW(table.Get(4), std::out_of_range);
  EXPECT_THROW(table.Get(0), std::out_of_range);
}

// However the previous start ended, the next start unbinds and releases its object first: the
// slot stays, empty, and nothing holds the object any more.
TEST_F(RunControlTest, TheNextStartReleasesTheObjectOfARunThatEndedByItself) {
  struct Case {
    const char* what;
    bool button;
    int bind_result;
    int unbinds;  // an object that was never bound is still told to unbind: harmless
  };
  const Case cases[] = {
      {"main loop returned", false, 1, 1},
      {"button start, bind failed on the worker", true, 0, 1},
      {"controller start, bind failed", false, 0, 1},
  };
  control.main_loop = [](Script&) {};
  int window_number = 0;
  // Each case makes two starts, so the slots run on across cases: 1 and 2, then 3 and 4, then 5
  // and 6.
  for (const Case& c : cases) {
    platform.bind_result = c.bind_result;
    if (c.button) {
      control.OnStartButton();
    } else {
      control.StartScript();
    }
    ++window_number;
    WaitUntil([&] { return !control.Running(); });
    // held keeps the object alive so its unbind count can be read after the release, and previous
    // watches without owning. With the platform's reference dropped, resetting held must free the
    // object unless RunControl or the table still holds it.
    std::weak_ptr<BindingPlugin> previous = platform.last;
    std::shared_ptr<BindingPlugin> held = platform.last;
    platform.last.reset();
    // The end of a run alone releases nothing; the object stays in its slot until the next start
    // or a stop.
    ASSERT_NE(table.Get(window_number), nullptr) << c.what;

    platform.bind_result = 1;
    control.StartScript();
    ++window_number;
    EXPECT_EQ(held->unbinds.load(), c.unbinds) << c.what;
    EXPECT_EQ(table.Get(window_number - 1), nullptr) << c.what;
    held.reset();
    EXPECT_TRUE(previous.expired()) << c.what;
    EXPECT_EQ(table.Size(), window_number) << c.what;
    WaitUntil([&] { return !control.Running(); });
    control.StopScript();
    EXPECT_EQ(table.Get(window_number), nullptr) << c.what;
  }
}

// Stopping with nothing to stop is allowed and repeatable, and logs the same two lines as a real
// stop.
TEST_F(RunControlTest, StopWithoutRunWritesTwoLinesEachTime) {
  control.StopScript();
  control.StopScript();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"脚本正在停止。。请等待", "脚本停止成功。",
                                                  "脚本正在停止。。请等待", "脚本停止成功。"}));
  EXPECT_TRUE(window.IsEnabled("按钮_启动"));
}

// The pass of a run that hands back many times: each pass must start on the same stack depth.
int g_passes = 0;
const char* g_first_frame = nullptr;
bool g_same_depth = true;

// The address of a local stands for the stack depth. If HandBack started the next pass from inside
// the current one, here would move and g_same_depth would turn false for good.
void HandBackManyTimes(Script& s) {
  char here;
  if (g_first_frame == nullptr) g_first_frame = &here;
  g_same_depth = g_same_depth && g_first_frame == &here;
  // Passes 1 to 99999 hand back and pass 100000 returns normally, which is why the test expects
  // one hand-back fewer than passes.
  if (++g_passes < 100000) HandBack(s);
}

TEST(HandBackTest, HundredThousandHandBacksKeepTheStackFlat) {
  VirtualClock clock(0);
  StopToken stop;
  PluginTable table;
  struct NullLog : LogSink {
    void AppendLog(std::string_view) override {}
  } log;
  struct NoOptions : OptionSource {
    std::string ReadOption(std::string_view) override { return ""; }
  } opts;
  struct NoMarks : MarkBoard {
    std::string Caption(std::string_view) override { return ""; }
    void SetCaption(std::string_view, std::string_view) override {}
  } marks;
  // The pass calls no plugin, so an empty table, slot 0 and do-nothing sinks are enough to build
  // the script.
  Script s(table, 0, clock, stop, log, opts, marks);
  int caught = 0;
  s.on_hand_back = [&] { ++caught; };
  RunTaskList(s, HandBackManyTimes);
  EXPECT_EQ(g_passes, 100000);
  EXPECT_EQ(caught, 99999);
  EXPECT_TRUE(g_same_depth);
}

}  // namespace
}  // namespace qelvo
