/*
 * Runs the built program as a child process on small JSON scenarios and checks its exit status,
 * its output and what it leaves on disk. RunSim writes a scenario to a temporary file and keeps
 * the two output streams apart, RunSimOn passes a path as it is, and the signal test forks by
 * itself because it must stop the program midway. Refused input has to give status 2, while a
 * scenario that runs gives 0 even when a limit ends it. Times in the expected traces are virtual
 * milliseconds, so they can be compared exactly.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/cli_helper.h"

namespace qelvo {
namespace {

using testing::RunSim;

struct Malformed {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // or underscores.
  const char* name;
  const char* scenario;
  const char* says;  // part of the one line that names the fault
};

class MalformedScenarioTest : public ::testing::TestWithParam<Malformed> {};

// The newline count keeps the message to one line even when the faulty text itself holds line
// breaks.
TEST_P(MalformedScenarioTest, OneLineAndStatusTwoAndNothingRuns) {
  const Malformed& m = GetParam();
  auto r = RunSim(m.scenario);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");  // nothing ran
  EXPECT_NE(r.err.find(m.says), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// The expected text is a fragment, often the path of the faulty value, such as screen[0].at. Some
// values miss by little: 00ff0 has five digits, the click region runs from x = 20 back to 10, and
// month 13 does not exist. 1e400 is beyond the largest double, about 1.8e308, and
// 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one.
// The last two cases expect line breaks to be printed as escapes.
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedScenarioTest,
    ::testing::Values(
        Malformed{"BadJson", R"({"routine": "ClearPopups",)", "bad JSON"},
        Malformed{"UnknownTopKey", R"({"routin": "ClearPopups"})", "unknown key \"routin\""},
        Malformed{"UnknownThingKey",
                  R"({"screen": [{"text": "a", "at": [1, 2], "colour": "ffffff"}]})",
                  "screen[0]: unknown key \"colour\""},
        Malformed{"ThingWithoutKind", R"({"screen": [{"id": "x", "at": [1, 2]}]})", "screen[0]"},
        Malformed{"PicWithColor",
                  R"({"screen": [{"pic": "a.bmp", "color": "ffffff", "at": [1, 2]}]})",
                  "screen[0]"},
        Malformed{"WrongTypeAt", R"({"screen": [{"pic": "a.bmp", "at": "1,2"}]})", "screen[0].at"},
        Malformed{"WrongTypeSeed", R"({"seed": "7"})", "seed"},
        Malformed{"BadColor", R"({"screen": [{"color": "00ff0", "at": [1, 2]}]})",
                  "screen[0].color"},
        Malformed{"RegionBackwards", R"({"rules": [{"when": {"click": [20, 0, 10, 5]}}]})",
                  "rules[0].when.click"},
        Malformed{"TwoTriggers", R"({"rules": [{"when": {"key": 65, "elapsed": 5}}]})",
                  "rules[0].when"},
        Malformed{"BadClock", R"({"clock": "2026-13-01 00:00:00"})", "clock"},
        Malformed{"UnknownRoutine", R"({"routine": "FlyToTheMoon"})",
                  "unknown routine \"FlyToTheMoon\""},
        Malformed{"ArgsForPlainRoutine", R"({"routine": "ClearPopups", "args": [1]})", "args"},
        Malformed{"UnknownMark", R"({"marks": {"透明标签_月亮": "已完成"}})", "marks"},
        Malformed{"OptionNotText", R"({"options": {"选择框_飞鞋": 1}})", "options"},
        Malformed{"NumberOutOfRange", R"({"seed": 1e400})", "bad JSON: a number out of range"},
        Malformed{"IntegerOutOfRange", R"({"seed": 18446744073709551615})", "out of range"},
        Malformed{"TrailingBytes", R"({"routine": "ClearPopups"} x)", "bad JSON"},
        Malformed{"TwoValues", R"({"routine": "ClearPopups"} {})", "bad JSON"},
        Malformed{"NewlineInColor", R"({"screen": [{"color": "00ff\n0", "at": [1, 2]}]})",
                  "got \"00ff\\n0\""},
        Malformed{"NewlineInOptionKey",
                  R"({"routine": "ClearPopups", "options": {"选择框\r\n_飞鞋": "1"}})",
                  "options.选择框\\r\\n_飞鞋"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimCliTest, ANulByteAndWhatFollowsItAreBadInput) {
  // The NUL is added as a char because a string literal holding it would be cut there on
  // conversion. The JSON before it is 25 bytes long, so the message, counting from one, names byte
  // 26.
  const std::string with_nul = std::string(R"({"routine":"ClearPopups"})") + '\0' + "junk";
  auto r = RunSim(with_nul);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("a NUL byte at byte 26"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// `qelvo-pilot sim` on a path that is no scenario file.
testing::SimOutput RunSimOn(const std::string& path) {
  // Both streams together, as the refusal's one line.
  const test::ShellRun run =
      test::RunShell(std::string(QELVO_BINARY) + " sim --trace '" + path + "' 2>&1");
  // With the streams merged, all the text goes into err and out stays empty.
  testing::SimOutput r;
  r.status = run.status;
  r.err = run.out;
  return r;
}

TEST(SimCliTest, WhatIsNoRegularFileOrTooLargeIsRefusedInOneLine) {
  namespace fs = std::filesystem;
  const fs::path big = fs::temp_directory_path() / ("qelvo-big-" + std::to_string(::getpid()));
  {
    // The inner block closes the stream, so the two bytes are on disk before the file is resized.
    std::ofstream out(big, std::ios::binary);
    out << "{}";
  }
  // 67108865 bytes, one more than 64 MiB.
  fs::resize_file(big, (64ull << 20) + 1);  // sparse: nothing is written
  struct Case {
    std::string path;
    const char* says;
  };
  // /dev/zero has no end, so the program has to refuse it by its type and not by reading it
  // through.
  const Case cases[] = {
      {"/dev/zero", "not a regular file"},
      {fs::temp_directory_path().string(), "not a regular file"},
      {big.string(), "larger than 64 MiB"},
      {"/no/such/file.json", "cannot be read"},
  };
  for (const Case& c : cases) {
    auto r = RunSimOn(c.path);
    EXPECT_EQ(r.status, 2) << c.path;
    EXPECT_EQ(r.err, c.path + ": " + c.says + "\n");
  }
  fs::remove(big);
}

// The parent holds the pipe's read end open but reads nothing: the child then blocks on a full
// pipe instead of finishing, and is not ended by SIGPIPE either.
TEST(SimCliTest, SigtermAndSigintRemoveTheRunDirectory) {
  namespace fs = std::filesystem;
  // A day's trace, read by nobody: the program blocks on its full pipe with its run directory in
  // place.
  std::ifstream day(std::string(QELVO_SOURCE_DIR) + "/examples/day.json", std::ios::binary);
  // The extra brackets round the first iterator keep this from being parsed as a function
  // declaration.
  const std::string scenario((std::istreambuf_iterator<char>(day)),
                             std::istreambuf_iterator<char>());
  // An empty scenario would not fill the pipe, and the child would not be held in place.
  ASSERT_FALSE(scenario.empty());
  for (int sig : {SIGTERM, SIGINT}) {
    // Each signal gets its own directory, passed to the child as TMPDIR, so run_dirs counts that
    // child's directories alone.
    const fs::path tmp = fs::temp_directory_path() /
                         ("qelvo-sig-" + std::to_string(::getpid()) + "-" + std::to_string(sig));
    fs::create_directories(tmp);
    const fs::path file = tmp / "s.json";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the fork.
    std::ofstream(file) << scenario;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    // If exec fails, _exit ends the child at once, so it does not go on to run the rest of the
    // tests as a second copy.
    if (pid == 0) {
      ::setenv("TMPDIR", tmp.c_str(), 1);
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execl(QELVO_BINARY, QELVO_BINARY, "sim", "--trace", file.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // Counts names that start with the prefix; s.json lies in the same directory and is not
    // counted.
    auto run_dirs = [&] {
      int n = 0;
      for (const auto& e : fs::directory_iterator(tmp))
        n += e.path().filename().string().rfind("qelvo-sim-", 0) == 0;
      return n;
    };
    // Wait for the run directory (the program blocks on the pipe before it could end).
    for (int i = 0; i < 3000 && run_dirs() == 0; ++i) ::usleep(10000);
    // The wait above gives up after 3000 sleeps of 10 ms, about 30 seconds, and then this check
    // fails.
    ASSERT_EQ(run_dirs(), 1);
    ::usleep(100000);
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    // The program has to die of the signal itself; cleaning up and then exiting with a status of
    // its own would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    // Checked after waitpid, when the child can no longer be in the middle of removing its
    // directory.
    EXPECT_EQ(run_dirs(), 0);
    fs::remove_all(tmp);
  }
}

// The scenario {} is valid, as the whole-run test below shows, so status 2 comes from the flags
// alone.
TEST(SimCliTest, UsageErrorsExitTwo) {
  EXPECT_EQ(RunSim("{}", "--seed x").status, 2);
  EXPECT_EQ(RunSim("{}", "--frobnicate").status, 2);
}

TEST(SimCliTest, EmptyScreenPassOfThePopupGuardTracesTwoLinesAndThreeHundredMs) {
  auto r = RunSim(R"({"routine": "ClearPopups"})");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "0\tlog\t查看是否有游戏提示弹窗。。如发现脚本将自动处理。。请不要手动干扰、、、\n"
            "200\tlog\t离开当前地图\n"
            "300\tend\treturned\n");
}

// With empty flags RunSim does not add --pixels either. The stamp has no leading zeros, 09:05:07
// becoming 9:5:7, and the second line, 200 ms later, still falls in the same second.
TEST(SimCliTest, WithoutTraceTheLogIsPrintedWithVirtualTimeStamps) {
  auto r = RunSim(R"({"clock": "2026-12-13 09:05:07", "routine": "ClearPopups"})", "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[9:5:7]脚本正在运行中，，，请不要手动干涉！！！！检测人物当前状态中------------"
            "查看是否有游戏提示弹窗。。如发现脚本将自动处理。。请不要手动干扰、、、\n"
            "[9:5:7]脚本正在运行中，，，请不要手动干涉！！！！检测人物当前状态中------------"
            "离开当前地图\n");
}

TEST(SimCliTest, LimitsEndTheScenario) {
  // The shield loop has no end of its own: the limits end it.
  auto by_records = RunSim(R"({"routine": "EnableShield", "limit": {"records": 3}})");
  EXPECT_EQ(by_records.status, 0) << by_records.err;
  // Three records and then the end line, which the limit does not count, make four newlines.
  EXPECT_EQ(std::count(by_records.out.begin(), by_records.out.end(), '\n'), 4) << by_records.out;
  EXPECT_NE(by_records.out.find("\tend\tlimit\n"), std::string::npos);

  auto by_time = RunSim(R"({"routine": "EnableShield", "limit": {"elapsed": 5000}})");
  EXPECT_EQ(by_time.status, 0) << by_time.err;
  EXPECT_NE(by_time.out.find("5000\tend\tlimit\n"), std::string::npos) << by_time.out;
}

TEST(SimCliTest, OptionsReachTheRunThroughTheProfileFile) {
  // The teleport prompt: flying shoes on clicks beside the text, off clicks 180 px right of it.
  const std::string screen = R"("screen": [{"text": "传送", "at": [400, 350], "color": "ca8d45"}])";
  auto on =
      RunSim(R"({"routine": "ClearPopups", "options": {"选择框_飞鞋": "1"}, )" + screen + "}");
  auto off =
      RunSim(R"({"routine": "ClearPopups", "options": {"选择框_飞鞋": "0"}, )" + screen + "}");
  // From the text's corner at 400,350 the first click lies 6 right and 4 down, the second 181
  // right and 6 down.
  EXPECT_NE(on.out.find("\tlog\t飞鞋传送\n"), std::string::npos) << on.out;
  EXPECT_NE(on.out.find("\tclick\t406,354\n"), std::string::npos) << on.out;
  EXPECT_NE(off.out.find("\tlog\t普通传送\n"), std::string::npos) << off.out;
  EXPECT_NE(off.out.find("\tclick\t581,356\n"), std::string::npos) << off.out;
}

TEST(SimCliTest, WholeRunEndsWhenTheTaskListFindsNothing) {
  auto r = RunSim(R"({})");
  EXPECT_EQ(r.status, 0) << r.err;
  // The boss hall panels take 500 ms, then one pass of the task list finds nothing to do.
  EXPECT_EQ(r.out.find("800\tlog\t查看任务列表\n"), 0u) << r.out;
  EXPECT_EQ(r.out.find("\thandback"), std::string::npos);
  const std::string end = "\tend\treturned\n";
  // Without this guard a shorter output would make the subtraction wrap round and compare() throw.
  ASSERT_GE(r.out.size(), end.size());
  EXPECT_EQ(r.out.compare(r.out.size() - end.size(), end.size(), end), 0) << r.out;
}

// The rule takes the island's name off the screen once 932,536 is clicked, so the pass after the
// hand-back no longer sees the island and the run can return.
TEST(SimCliTest, HandBacksOfAWholeRunAreTraced) {
  // On the ice-fire island with the ring task enabled: leaving the island hands back, and the
  // next pass reads the list again.
  auto r = RunSim(R"({"options": {"选择框_日常任务": "1"},
      "screen": [{"id": "isle", "text": "冰火岛", "at": [950, 20], "color": "ffffff"},
                 {"text": "日常", "at": [880, 250], "color": "ffeebb"}],
      "rules": [{"when": {"click": [932, 536, 932, 536]}, "remove": ["isle"]}]})");
  EXPECT_EQ(r.status, 0) << r.err;
  const size_t handback = r.out.find("\thandback\n");
  ASSERT_NE(handback, std::string::npos) << r.out;
  // The search starts at the hand-back, so the list reading of the first pass does not count.
  EXPECT_NE(r.out.find("\tlog\t查看任务列表\n", handback), std::string::npos);
  EXPECT_NE(r.out.find("\tend\treturned\n"), std::string::npos);
}

}  // namespace
}  // namespace qelvo
