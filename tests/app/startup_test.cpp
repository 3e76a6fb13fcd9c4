/*
 * Checks what happens when the program's window is created, when a browser asks for a new window
 * and when the window is destroyed. The start-up tests write GBK ini files into a rig, hand
 * OnCreated three replaceable steps (plugin, sign-in, script start) and read the outcome from the
 * window, the files and the rig's trace. The trace keeps calls in the order they came, so
 * comparing it whole catches a missing, extra or misplaced step. pz.ini names the instance and
 * lists its profiles; the section of that name in zh.ini gives the profile and the start mode.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_rig.h"
#include "web/login.h"

namespace qelvo {
namespace {

using test::AppRig;
using test::WriteBytes;
using test::WriteGbkIni;

// Three profiles separated by bars, and the instance name w1. The tests that use this list put
// their commands under [w1] in zh.ini, so the two names have to change together.
const char* const kPzList = "[qbpz]\nname=甲|乙|丙\n当前窗口=w1\n";

LoginResult SignedIn() {
  LoginResult r;
  r.outcome = LoginOutcome::kSignedIn;
  return r;
}

// The lines of the instance's journals (any day), in file order.
std::vector<nlohmann::json> JournalLines(const std::filesystem::path& folder) {
  std::vector<nlohmann::json> out;
  // With an error code the iterator does not throw when the folder is absent: the loop is skipped
  // and the result is empty, which is what an instance without a journal should give.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; ++it) {
    const std::string name = it->path().filename().string();
    // 14 is the length of ".journal.jsonl". The size is tested first because size() is unsigned:
    // for a shorter name size() - 14 would wrap round to a huge position and compare would throw.
    if (name.size() < 14 || name.compare(name.size() - 14, 14, ".journal.jsonl") != 0) continue;
    std::istringstream in(test::ReadBytes(it->path()));
    // Each line must be a complete JSON value by itself. parse throws on a broken or empty line,
    // so a damaged journal fails the test that reads it.
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

class Startup : public ::testing::Test {
 protected:
  // Sets up a start-up in which nothing is missing except zh.ini, which a test writes itself when
  // it needs a profile or a start mode. Each step leaves a note in the rig's trace, so its place
  // among the other calls can be checked.
  Startup() {
    WriteGbkIni(rig.pz(), kPzList);
    // Every listed profile is there: a start-up with all its files in place says nothing of them.
    for (const char* profile : {"甲", "乙", "丙"})
      WriteGbkIni(rig.dir / (std::string(profile) + ".ini"), "[运行配置]\n");
    WriteGbkIni(rig.dir / kSettingsFileName,
                std::string("[") + kServerSection + "]\n" + kSiteHostKey + "=games.example\n");
    // The text returned here is what start-up writes to the log as a raw line; the trace tests
    // expect it as "raw 7.2249" with a line end.
    steps.prepare_plugin = [this](const std::string& path) {
      rig.Note("prepare " + path);
      return std::string("7.2249");
    };
    // sign_in_result is read when the step is called, not when the fixture is built, so a test may
    // change it before Created().
    steps.sign_in = [this](const std::string& instance) {
      rig.Note("sign-in " + instance);
      return sign_in_result;
    };
    // The note comes before the run is started, so "start" stands in the trace ahead of the lines
    // the run logs itself.
    steps.start_script = [this] {
      rig.Note("start");
      rig.run.StartScript();
    };
  }
  // What the window and the controller's files say at each step.
  void WatchState() {
    // The rig adds this text to each trace entry, which shows how far the start-up had come when
    // the call was made. It must be set before Created(), or the entries carry no state.
    rig.snapshot = [this] {
      return "[caption=" + rig.window.caption() +
             " items=" + std::to_string(rig.window.ComboCount()) +
             " profile=" + rig.window.SelectedProfile() +
             " progress=" + IniRead(rig.pz(), "qbpz", "登录进度") +
             " timer=" + std::to_string(rig.window.timer_interval()) + "]";
    };
  }
  void Created() { OnCreated(rig.window, rig, steps); }

  // Declared before steps, and so destroyed after them: the step functions reach the rig through
  // the fixture.
  AppRig rig;
  StartupSteps steps;
  LoginResult sign_in_result = SignedIn();
};

TEST_F(Startup, AutomaticModeSignsInWritesTheProgressStartsTheTimerThenARun) {
  WriteGbkIni(rig.zh(), "[w1]\n配置=乙\n启动方式=自动启动\n");
  WatchState();
  Created();
  // The state up to and including the plugin's version line: no caption, no profiles, no progress
  // and the timer off. The window is filled from the files only after that.
  const std::string before = " [caption= items=0 profile= progress= timer=0]";
  // At sign-in the caption, the three profiles and the selected 乙 are in place, but the progress
  // is not yet written and the timer is still off. Writing the progress before the sign-in would
  // fail here.
  const std::string named = " [caption=w1 items=3 profile=乙 progress= timer=0]";
  // By the time the script starts, the progress is in pz.ini and the timer runs at 500 ms.
  const std::string done = " [caption=w1 items=3 profile=乙 progress=登陆完成 timer=500]";
  std::vector<std::string> expected = {
      "skin" + before,
      "browser 2 hidden" + before,
      "browser 1 shown" + before,
      "navigate 1 http://games.example/wd_zrth/servers.html" + before,
      "prepare C:\\game\\dm.dll" + before,
      "raw 7.2249\r\n" + before,
      "sign-in w1" + named,
      "start" + done,
  };
  // These lines come from the run, after "start", and the window's state no longer changes while
  // they are logged.
  for (const char* line :
       {"等待创建游戏连接", "设置游戏弹窗", "等待设置游戏运行路径", "等待设置脚本运行环境",
        "等待搜索游戏。。。。时间可能长，请耐心等待。。"})
    expected.push_back("log " + std::string(line) + done);
  // An exact comparison of order and state together; a step moved by one place fails even if the
  // window ends up the same.
  EXPECT_EQ(rig.trace, expected);
  EXPECT_TRUE(rig.run.Running());
  // The plugin's answer is a line of its own, without a time stamp.
  EXPECT_EQ(rig.window.log_text().substr(0, 8), "7.2249\r\n");
  EXPECT_TRUE(rig.window.IsVisible("互联网浏览器1"));
  EXPECT_FALSE(rig.window.IsVisible("互联网浏览器2"));
}

// A sign-in that does not end signed in leaves one line in the instance's journal, before the run
// starts, and nothing in the log beyond what a good one leaves.
TEST(StartupSignIn, AFailedSignInIsInTheJournalAndNotInTheLog) {
  // The signed-in row has to stay first: its log is stored and the two failing rows are compared
  // with it.
  const struct {
    LoginOutcome outcome;
    const char* reason;
    const char* written;  // the line's outcome; none when signed in
  } rows[] = {
      {LoginOutcome::kSignedIn, "", nullptr},
      {LoginOutcome::kRefused, "no host set for 登录 in qelvo-pilot.ini [服务器]", "refused"},
      {LoginOutcome::kRejected, "the sign-in answer lacks the success text", "rejected"},
  };
  std::vector<std::string> log_of_good;
  for (const auto& row : rows) {
    AppRig r;
    WriteGbkIni(r.pz(), kPzList);
    WriteGbkIni(r.zh(), "[w1]\n启动方式=自动启动\n");
    LoginResult result;
    result.outcome = row.outcome;
    result.reason = row.reason;
    // The lambdas hold references to this round's rig and result, so the steps must not be used
    // beyond the round.
    StartupSteps steps{[](const std::string&) { return std::string("v"); },
                       [&](const std::string&) { return result; }, [&] { r.run.StartScript(); }};
    OnCreated(r.window, r, steps);
    r.run.StopScript();
    // The journal folder is named after the instance, here logs/w1.
    const std::vector<nlohmann::json> lines = JournalLines(r.dir / "logs" / "w1");
    int failures = 0;
    // The comparison gives 0 or 1, so the sum is the number of signin_failed events.
    for (const nlohmann::json& j : lines) failures += j["event"] == "signin_failed";
    std::vector<std::string> log;
    // Takes the entries that begin with "log " and cuts off those four characters, leaving the
    // bare message. Other entries, such as browser calls, are not part of the comparison.
    for (const std::string& t : r.trace)
      if (t.rfind("log ", 0) == 0) log.push_back(t.substr(4));
    if (!row.written) {
      EXPECT_EQ(failures, 0);
      log_of_good = log;
      continue;
    }
    EXPECT_EQ(failures, 1) << row.written;
    // Stops the test here when the journal is empty, since lines[0] below would then be out of
    // range.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0]["event"], "signin_failed");
    EXPECT_EQ(lines[0]["instance"], "w1");
    EXPECT_EQ(lines[0]["outcome"], row.written);
    EXPECT_EQ(lines[0]["why"], row.reason);
    // Only the length of the time stamp is checked, not its value.
    EXPECT_EQ(lines[0]["t"].get<std::string>().size(), 23u);
    // The run's own line is not required, but if a second line exists it must be run_start, which
    // fixes the order of the two events.
    if (lines.size() > 1) {
      EXPECT_EQ(lines[1]["event"], "run_start");  // the run comes after it
    }
    EXPECT_EQ(log, log_of_good);
  }
}

// In manual mode the trace ends after the plugin's version line: no sign-in and no start follow.
// The rest of the start-up still happens, so the instance gets its caption and profile, the
// progress is written and the loop timer runs. The plugin table stays empty because no run has
// created an object.
TEST_F(Startup, ManualModeNeitherSignsInNorStarts) {
  WriteGbkIni(rig.zh(), "[w1]\n配置=丙\n启动方式=手动\n");
  WatchState();
  Created();
  const std::string before = " [caption= items=0 profile= progress= timer=0]";
  EXPECT_EQ(rig.trace, (std::vector<std::string>{
                           "skin" + before,
                           "browser 2 hidden" + before,
                           "browser 1 shown" + before,
                           "navigate 1 http://games.example/wd_zrth/servers.html" + before,
                           "prepare C:\\game\\dm.dll" + before,
                           "raw 7.2249\r\n" + before,
                       }));
  EXPECT_EQ(rig.window.caption(), "w1");
  EXPECT_EQ(rig.window.SelectedProfile(), "丙");
  EXPECT_EQ(IniRead(rig.pz(), "qbpz", "登录进度"), "登陆完成");
  EXPECT_EQ(rig.window.timer_interval(), kLoopTimerMs);
  EXPECT_FALSE(rig.run.HasWorker());
  EXPECT_EQ(rig.table.Size(), 0);
}

// The start mode compares exactly. Blanks around an unquoted value are trimmed by the ini reader,
// as by the Windows functions, so only a quoted value keeps them.
TEST_F(Startup, OnlyTheExactStartModeIsAutomatic) {
  // The reader removes the blank in an unquoted "自动启动 ", so it matches; inside quotes the blank is
  // kept and the value no longer equals the mode. "自动启动1" shows that a matching beginning is not
  // enough.
  const struct {
    const char* value;
    bool automatic;
  } rows[] = {
      {"自动启动", true},   {"自动启动 ", true}, {"\"自动启动\"", true}, {"\"自动启动 \"", false},
      {"自动启动1", false}, {"", false},         {"手动", false},
  };
  for (const auto& row : rows) {
    AppRig fresh;
    WriteGbkIni(fresh.pz(), kPzList);
    WriteGbkIni(fresh.zh(), std::string("[w1]\n启动方式=") + row.value + "\n");
    // Sign-in and script start are checked separately, since both must happen in automatic mode
    // and neither otherwise.
    bool signed_in = false;
    StartupSteps quiet{[](const std::string&) { return std::string("v"); },
                       [&](const std::string&) {
                         signed_in = true;
                         return SignedIn();
                       },
                       [&] { fresh.run.StartScript(); }};
    OnCreated(fresh.window, fresh, quiet);
    EXPECT_EQ(signed_in, row.automatic) << row.value;
    EXPECT_EQ(fresh.run.HasWorker(), row.automatic) << row.value;
    // The progress is written in both modes.
    EXPECT_EQ(IniRead(fresh.pz(), "qbpz", "登录进度"), "登陆完成");
  }
}

TEST_F(Startup, TheProfileNamedInTheCommandFileIsSelected) {
  // The selected index counts from 0. With "甲|乙|甲" and 甲, entries 0 and 2 match and the result is
  // 2. A name not in the list leaves 0, and an empty list gives -1.
  const struct {
    const char* names;
    const char* profile;  // nullptr: no key
    int selected;
  } rows[] = {
      {"甲|乙|丙", "乙", 1},    {"甲|乙|甲", "甲", 2},  // several match: the last
      {"甲|乙|丙", "丁", 0},                            // none: the first stays
      {"甲|乙|丙", nullptr, 0}, {"", "甲", -1},         // an empty list selects nothing
  };
  for (const auto& row : rows) {
    AppRig fresh;
    WriteGbkIni(fresh.pz(), std::string("[qbpz]\nname=") + row.names + "\n当前窗口=w1\n");
    // A null profile writes the section without the key, which is a different case from a key
    // naming an unknown profile.
    WriteGbkIni(fresh.zh(), row.profile ? std::string("[w1]\n配置=") + row.profile + "\n"
                                        : std::string("[w1]\n"));
    // The fixture's steps act on the fixture's rig, not on the fresh one. That does no harm here
    // because these files give no start mode, so neither the sign-in nor the script start is
    // called.
    OnCreated(fresh.window, fresh, steps);
    EXPECT_EQ(fresh.window.ComboSelected(), row.selected) << row.names << " " << row.profile;
  }
}

// Besides the two files removed here, zh.ini was never written, so start-up has no instance name,
// no list, no host and no mode to work with.
TEST_F(Startup, MissingFilesGiveAnEmptyNameAndManualMode) {
  std::filesystem::remove(rig.pz());
  std::filesystem::remove(rig.dir / kSettingsFileName);
  Created();
  EXPECT_EQ(rig.window.caption(), "");
  EXPECT_EQ(rig.window.ComboCount(), 0);
  EXPECT_FALSE(rig.run.HasWorker());
  // Without a site there is nothing to navigate to; the rest of the start-up goes on.
  for (const std::string& line : rig.trace) EXPECT_NE(line.rfind("navigate", 0), 0u) << line;
  // pz.ini was removed above, so finding the progress in it means that writing the value created
  // the file again.
  EXPECT_EQ(IniRead(rig.pz(), "qbpz", "登录进度"), "登陆完成");
  EXPECT_EQ(rig.window.timer_interval(), kLoopTimerMs);
}

// Each of the controller's files that is missing or no GBK ini file, and a missing name, get one
// line saying what is wrong and what happens next; a file that is not GBK text is left as it was.
TEST(StartupLines, SayWhatIsMissingOrUnreadableOnceEach) {
  namespace fs = std::filesystem;
  // The length is given because the text contains NUL bytes and would otherwise be cut at the
  // first one. It is FF FE followed by [qbpz] in two-byte units: 2 + 6 * 2 = 14 bytes.
  const std::string utf16 = std::string("\xFF\xFE[\0q\0b\0p\0z\0]\0", 14);
  using Make = std::function<void(AppRig&)>;
  // Writes raw bytes with no conversion, for content that is not GBK text. The bytes are captured
  // by value because the returned function runs later, in the case loop.
  auto pz = [](std::string bytes) -> Make {
    return [bytes](AppRig& r) { WriteBytes(r.pz(), bytes); };
  };
  // Takes the place to write as a plain function pointer, so the lambdas passed for it must not
  // capture anything.
  auto gbk = [](fs::path (*where)(AppRig&), std::string text) -> Make {
    return [where, text](AppRig& r) { WriteGbkIni(where(r), text); };
  };
  auto profile_file = [](AppRig& r) { return r.dir / "甲.ini"; };
  auto zh_file = [](AppRig& r) { return r.zh(); };
  const std::string good_pz = "[qbpz]\nname=甲\n当前窗口=w1\n";
  const std::string no_name =
      "pz.ini 没有窗口名（[qbpz] 当前窗口）：本实例没有名字，日志写入 logs/unnamed/";
  const std::string no_list =
      "pz.ini 没有配置列表（[qbpz] name）：没有可选的配置，所有选项按未选处理";
  // Goes between the file's name and the reason; the cases put the expected line together from
  // these three parts.
  const std::string bad = " 不是可用的 GBK ini 文件：";
  // One change to an otherwise good set of files, and the exact log lines it must cause. An empty
  // list means that start-up logs nothing.
  struct Case {
    const char* what;
    std::vector<Make> make;  // after the good files are written
    std::vector<std::string> lines;
    bool pz_kept = false;  // pz.ini stays byte for byte (no progress written into it)
  };
  // In the NUL case the three text lines take 8, 9 and 13 bytes in GBK with their line ends, so
  // the added NUL is byte 31, as the message says. Name and list are still read from that file, so
  // no further lines follow, whereas the UTF-16, oversized, directory and junk cases also report
  // both as missing. The oversized file is one byte above 16 MiB.
  const std::vector<Case> cases = {
      {"all well", {}, {}},
      {"no pz.ini",
       {[](AppRig& r) { fs::remove(r.pz()); }},
       {"找不到 pz.ini：没有配置列表，也没有窗口名；本实例没有名字，日志写入 logs/unnamed/，"
        "所有选项按未选处理"}},
      {"no name", {gbk([](AppRig& r) { return r.pz(); }, "[qbpz]\nname=甲\n")}, {no_name}},
      {"no list", {gbk([](AppRig& r) { return r.pz(); }, "[qbpz]\n当前窗口=w1\n")}, {no_list}},
      {"pz.ini a directory",
       {[](AppRig& r) {
         // The good file has to go first, as a directory cannot be created over an existing file.
         fs::remove(r.pz());
         fs::create_directory(r.pz());
       }},
       {"pz.ini" + bad + "是目录，不是文件", no_name, no_list}},
      {"pz.ini UTF-16",
       {pz(utf16)},
       {"pz.ini" + bad + "是 UTF-16 编码（文件头 FF FE），不是 GBK；不写回 登录进度", no_name,
        no_list},
       true},
      {"pz.ini with NUL",
       {pz(Utf8ToGbk("[qbpz]\r\nname=甲\r\n当前窗口=w1\r\n") + std::string(1, '\0'))},
       {"pz.ini" + bad + "含有 NUL 字节（第 31 个字节），不是 GBK 文本；不写回 登录进度"},
       true},
      {"pz.ini over 16 MiB",
       {[](AppRig& r) { fs::resize_file(r.pz(), (16u << 20) + 1); }},
       {"pz.ini" + bad + "超过 16 MiB 的大小限制", no_name, no_list},
       true},
      {"pz.ini junk",
       {pz("\x81\x82junk=1\r\n")},
       {"pz.ini" + bad + "没有 [qbpz] 节", no_name, no_list}},
      {"zh.ini without the instance's section",
       {gbk(zh_file, "[w2]\n启动方式=手动\n")},
       {"zh.ini" + bad + "没有 [w1] 节"}},
      {"zh.ini a pipe",
       {[](AppRig& r) {
         // The path must be free before mkfifo. Opening a pipe for reading normally blocks until a
         // writer appears, so a start-up that opened zh.ini without looking at its type could hang
         // in this case.
         fs::remove(r.zh());
         ASSERT_EQ(::mkfifo(r.zh().c_str(), 0600), 0);
       }},
       {"zh.ini" + bad + "是管道，不是文件"}},
      {"no profile",
       {[](AppRig& r) { fs::remove(r.dir / "甲.ini"); }},
       {"找不到配置文件 甲.ini：所有选项按未选处理"}},
      {"profile without its section",
       {gbk(profile_file, "[其他]\n选择框_主线任务=1\n")},
       {"甲.ini" + bad + "没有 [运行配置] 节"}},
      {"profile UTF-16",
       {[&](AppRig& r) { WriteBytes(r.dir / "甲.ini", utf16); }},
       {"甲.ini" + bad + "是 UTF-16 编码（文件头 FF FE），不是 GBK"}},
  };
  for (const Case& c : cases) {
    AppRig r;
    WriteGbkIni(r.pz(), good_pz);
    WriteGbkIni(r.zh(), "[w1]\n配置=甲\n启动方式=手动\n");
    WriteGbkIni(r.dir / "甲.ini", "[运行配置]\n选择框_主线任务=1\n");
    // The changes are applied after the three good files are written, so each case differs from
    // "all well" only by what it names.
    for (const Make& make : c.make) make(r);
    // In some cases pz.ini is gone or is a directory by now, and then there are no bytes to
    // remember.
    const bool pz_is_file = fs::is_regular_file(r.pz());
    const std::string pz_before = pz_is_file ? test::ReadBytes(r.pz()) : "";
    StartupSteps steps{[](const std::string&) { return std::string("v"); },
                       [](const std::string&) { return SignedIn(); }, [] {}};
    OnCreated(r.window, r, steps);
    std::vector<std::string> lines;
    for (const std::string& t : r.trace)
      if (t.rfind("log ", 0) == 0) lines.push_back(t.substr(4));
    // Compares the whole list, so a line said twice or in another order fails as well as a missing
    // one.
    EXPECT_EQ(lines, c.lines) << c.what;
    if (c.pz_kept) {
      EXPECT_EQ(test::ReadBytes(r.pz()), pz_before) << c.what;
    }
    // The start-up went on: the loop timer polls the command file.
    EXPECT_EQ(r.window.timer_interval(), kLoopTimerMs) << c.what;
  }
}

TEST_F(Startup, ANewWindowOpensInTheOtherBrowser) {
  Created();
  // Drops the start-up's own browser calls, leaving just the two switches to compare.
  rig.trace.clear();
  // The argument is the browser that asks and the result is the one that takes the window: 1 gives
  // 2, and 2 gives 1. The asking browser is hidden before the other is shown.
  EXPECT_EQ(OnNewWindow(rig.window, rig, 1), 2);
  EXPECT_FALSE(rig.window.IsVisible("互联网浏览器1"));
  EXPECT_TRUE(rig.window.IsVisible("互联网浏览器2"));
  EXPECT_EQ(OnNewWindow(rig.window, rig, 2), 1);
  EXPECT_TRUE(rig.window.IsVisible("互联网浏览器1"));
  EXPECT_FALSE(rig.window.IsVisible("互联网浏览器2"));
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"browser 1 hidden", "browser 2 shown",
                                                 "browser 2 hidden", "browser 1 shown"}));
}

// Answers from preset values and writes down each request. Nothing is really ended, so the test
// can go on after OnDestroying has asked for the program to exit.
class FakeProcesses : public ProcessPort {
 public:
  // Empty means that no top-level window has the title.
  std::optional<uint32_t> window_process;
  std::vector<Process> processes;
  std::vector<std::string> trace;

  std::optional<uint32_t> TopLevelWindowProcess(const std::string& title) override {
    trace.push_back("window " + title);
    return window_process;
  }
  std::vector<Process> Processes() override {
    trace.push_back("list");
    return processes;
  }
  void Terminate(uint32_t id, int exit_code) override {
    trace.push_back("terminate " + std::to_string(id) + " " + std::to_string(exit_code));
  }
  void ExitProgram(int exit_code) override { trace.push_back("exit " + std::to_string(exit_code)); }
};

TEST(Closing, EndsTheNamedProcessThenTheProgram) {
  // 9 and 12 both match Qelvo.exe when case is ignored, and the first in list order, 9, is taken.
  // 15 has a longer name and must not match.
  const std::vector<ProcessPort::Process> list = {
      {4, "explorer.exe"}, {9, "qelvo.EXE"}, {12, "Qelvo.exe"}, {15, "Qelvo.exe.bak"}};
  // 77 is not in the process list, so the first row also shows that the window's process is used
  // without looking it up. In the last row nothing matches, and the program exits without ending a
  // process.
  const struct {
    std::optional<uint32_t> window_process;
    std::vector<ProcessPort::Process> processes;
    std::vector<std::string> trace;
  } rows[] = {
      // A window of that title names its process; the list is not needed.
      {77, list, {"window Qelvo.exe", "terminate 77 0", "exit 0"}},
      // Otherwise the first process of that name, in any case.
      {std::nullopt, list, {"window Qelvo.exe", "list", "terminate 9 0", "exit 0"}},
      {std::nullopt,
       {{4, "explorer.exe"}, {15, "Qelvo.exe.bak"}},
       {"window Qelvo.exe", "list", "exit 0"}},
  };
  for (const auto& row : rows) {
    FakeProcesses ports;
    ports.window_process = row.window_process;
    ports.processes = row.processes;
    OnDestroying(ports);
    EXPECT_EQ(ports.trace, row.trace);
  }
}

// Whatever the controller's files hold, the start-up and the poll neither crash nor hang.
TEST(StartupFuzz, ArbitraryBytesInTheControllersFiles) {
  // Pieces of real syntax, keys and commands, so that a fair share of the files gets past the
  // parser and reaches the code acting on the values; purely random bytes would rarely do that.
  // The NUL is built with a count because a literal would give an empty string.
  const std::vector<std::string> pieces = {"[",
                                           "]",
                                           "=",
                                           "\r\n",
                                           "\n",
                                           "\"",
                                           " ",
                                           "w1",
                                           "qbpz",
                                           "name",
                                           "|",
                                           "1",
                                           "\xff",
                                           "\x81",
                                           std::string(1, '\0'),
                                           ";",
                                           "\t",
                                           "\xa1",
                                           "[w1]",
                                           "[qbpz]",
                                           Utf8ToGbk("当前窗口="),
                                           Utf8ToGbk("隐藏"),
                                           Utf8ToGbk("显示"),
                                           Utf8ToGbk("销毁"),
                                           Utf8ToGbk("停止状态=停止"),
                                           Utf8ToGbk("开始状态=开始"),
                                           Utf8ToGbk("启动方式=自动启动"),
                                           Utf8ToGbk("配置=")};
  // The fixed seed makes each test run produce the same files, so a failing round can be repeated.
  std::mt19937 random(20261214);
  // Joins 0 to 59 parts; about one in three is a random byte and the others come from the list.
  // Zero parts give an empty file.
  auto noise = [&] {
    std::string s;
    const int n = static_cast<int>(random() % 60);
    for (int i = 0; i < n; ++i) {
      if (random() % 3 == 0) {
        s += static_cast<char>(random() % 256);
      } else {
        s += pieces[random() % pieces.size()];
      }
    }
    return s;
  };
  // There are no expectations in the loop: a round fails by crashing, by an exception that escapes
  // or by not coming back.
  for (int round = 0; round < 150; ++round) {
    AppRig fresh;
    WriteBytes(fresh.pz(), noise());
    WriteBytes(fresh.zh(), noise());
    StartupSteps steps{[](const std::string&) { return std::string("v"); },
                       [](const std::string&) { return LoginResult{}; },
                       [&] { fresh.run.StartScript(); }};
    OnCreated(fresh.window, fresh, steps);
    // The first poll sees the zh.ini that start-up read; the second and third each see new
    // content, as a command file changing between ticks would give them.
    for (int tick = 0; tick < 3; ++tick) {
      OnLoopTimer(fresh.window, fresh, fresh.run);
      WriteBytes(fresh.zh(), noise());
    }
  }
}

}  // namespace
}  // namespace qelvo
