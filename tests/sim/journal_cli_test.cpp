// `qelvo-pilot sim --journal/--watchdog` and `qelvo-pilot report` as a user runs them: a journal
// changes no trace, the watchdog example stalls three times and stops, and the report reads it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/scratch_dir.h"
#include "core/shell.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

using Ran = test::ShellRun;

Ran Command(const std::string& args) {
  return test::RunShell(std::string(QELVO_BINARY) + " " + args + " 2>&1");
}

std::string Example(const char* name) {
  return std::string(QELVO_SOURCE_DIR) + "/examples/" + name;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The simulator's journal is a file the user names: a link to it or a device will do.
TEST(JournalCliTest, TheJournalGoesWhereTheUserSaysThroughALinkOrToADevice) {
  test::ScratchDir dir;
  const fs::path real = dir / "real.jsonl";
  fs::create_symlink(real, dir / "link.jsonl");
  const Ran linked = Command("sim --journal '" + (dir / "link.jsonl").string() + "' '" +
                             Example("farming.json") + "' >/dev/null");
  EXPECT_EQ(linked.status, 0) << linked.out;
  EXPECT_TRUE(fs::is_symlink(dir / "link.jsonl"));
  EXPECT_NE(test::ReadBytes(real).find("\"event\":\"run_start\""), std::string::npos);
  const Ran out = Command("sim --journal /dev/stdout '" + Example("farming.json") + "'");
  EXPECT_EQ(out.status, 0);
  EXPECT_NE(out.out.find("\"event\":\"run_stop\""), std::string::npos);
}

TEST(JournalCliTest, AJournalChangesNoTraceByteAndFollowsTheRun) {
  test::ScratchDir dir;
  for (const char* example : {"farming.json", "popups.json"}) {
    const fs::path journal = dir / (std::string(example) + ".jsonl");
    const Ran plain = Command("sim --trace '" + Example(example) + "'");
    const Ran journaled =
        Command("sim --trace --journal '" + journal.string() + "' '" + Example(example) + "'");
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_TRUE(plain.out == journaled.out) << example;
    std::ifstream in(journal);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_GE(lines.size(), 2u) << example;
    EXPECT_EQ(lines.front()["event"], "run_start");
    EXPECT_EQ(lines.back()["event"], "run_stop");
    if (std::string(example) == "farming.json") {
      // Every hand-back of the trace is in the journal, and the farming passes are activities.
      size_t trace_handbacks = 0, journal_handbacks = 0, farming = 0;
      for (const std::string& l : Split(plain.out))
        trace_handbacks += l.find("\thandback") != std::string::npos ? 1 : 0;
      for (const auto& j : lines) {
        journal_handbacks += j["event"] == "handback" ? 1 : 0;
        farming += j["event"] == "begin" && j["kind"] == "farming" ? 1 : 0;
      }
      EXPECT_GT(trace_handbacks, 0u);
      EXPECT_EQ(journal_handbacks, trace_handbacks);
      EXPECT_GT(farming, 0u);
      EXPECT_EQ(lines.back()["why"], "limit");
    }
  }
}

// The example whose event panel never opens again: the run waits in the event's entry loop
// without a click or key; every ten minutes the watchdog hands back, and the third time within
// the hour it stops the run.
TEST(JournalCliTest, TheWatchdogExampleHandsBackTwiceThenStops) {
  test::ScratchDir dir;
  const fs::path journal = dir / "watchdog.jsonl";
  const Ran run = Command("sim --trace --watchdog 10 --journal '" + journal.string() + "' '" +
                          Example("watchdog.json") + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<std::string> watchdog_lines;
  std::vector<std::string> records = Split(run.out);
  for (const std::string& l : records)
    if (l.find("\tlog\t看门狗：") != std::string::npos) watchdog_lines.push_back(l);
  ASSERT_EQ(watchdog_lines.size(), 3u) << run.out.substr(run.out.size() - 2000);
  for (size_t i = 0; i < 3; ++i) {
    // It names the entry loop's own look for the event map, not one of the pop-up guard's.
    EXPECT_NE(watchdog_lines[i].find("10分钟没有点击、按键或交回任务列表，一直在等 "),
              std::string::npos);
    EXPECT_EQ(
        watchdog_lines[i].find(i < 2 ? "；交回任务列表" : "一小时内已是第3次") == std::string::npos,
        false)
        << watchdog_lines[i];
  }
  EXPECT_EQ(records.back(), records.back().substr(0, records.back().find('\t')) + "\tend\tstopped");

  std::ifstream in(journal);
  std::vector<nlohmann::json> events;
  for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
  std::vector<std::string> actions;
  for (const auto& j : events)
    if (j["event"] == "watchdog") {
      actions.push_back(j["action"]);
      EXPECT_TRUE(fs::exists(dir / (j["evidence"].get<std::string>() + ".log")));
    }
  EXPECT_EQ(actions, (std::vector<std::string>{"handback", "handback", "stop"}));
  EXPECT_EQ(events.back()["why"], "watchdog");

  const Ran report = Command("report '" + journal.string() + "'");
  ASSERT_EQ(report.status, 0) << report.out;
  EXPECT_NE(report.out.find("参加活动 3"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("看门狗 3"), std::string::npos) << report.out;
  // The reason the run ended.
  EXPECT_NE(report.out.find("  运行结束 "), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("  看门狗停止（watchdog）\n"), std::string::npos) << report.out;

  // The same journal twice, by another path or a link, counts once.
  fs::create_hard_link(journal, dir / "again.jsonl");
  const Ran twice =
      Command("report '" + journal.string() + "' '" + (dir / "." / "watchdog.jsonl").string() +
              "' '" + (dir / "again.jsonl").string() + "'");
  ASSERT_EQ(twice.status, 0) << twice.out;
  EXPECT_EQ(twice.out, report.out);
}

TEST(JournalCliTest, BadArgumentsAreRefused) {
  EXPECT_EQ(Command("sim --watchdog -1 '" + Example("popups.json") + "'").status, 2);
  EXPECT_EQ(Command("sim --watchdog ten '" + Example("popups.json") + "'").status, 2);
  EXPECT_EQ(Command("report").status, 2);
  EXPECT_EQ(Command("report /nonexistent/journal.jsonl").status, 2);
  // A directory is refused in one line.
  const Ran dir = Command("report .");
  EXPECT_EQ(dir.status, 2);
  EXPECT_EQ(dir.out, ".: not a regular file\n");
}

}  // namespace
}  // namespace qelvo
