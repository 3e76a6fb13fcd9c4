// The example worlds of examples/ play as their README says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/cli_helper.h"

namespace qelvo {
namespace {

std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QELVO_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Record {
  long long ms;
  std::string kind, detail;
};

std::vector<Record> Parse(const std::string& trace) {
  std::vector<Record> out;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Record r;
    std::string ms;
    std::getline(fields, ms, '\t');
    std::getline(fields, r.kind, '\t');
    std::getline(fields, r.detail);
    r.ms = std::stoll(ms);
    out.push_back(r);
  }
  return out;
}

// Field farming through three virtual hours: every sixty farming passes the script goes back to
// the task list, which sends it out farming again; a death on the way restarts the walk to the
// field without a visit to the task list.
TEST(ExamplesTest, FarmingPlaysHoursOfTaskListPassesWithHandBacks) {
  const testing::SimOutput run = testing::RunSim(ReadExample("farming.json"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Record> trace = Parse(run.out);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().kind, "end");
  EXPECT_EQ(trace.back().detail, "limit");
  EXPECT_EQ(trace.back().ms, 3 * 3600 * 1000);

  std::vector<long long> handbacks;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].kind != "handback") continue;
    handbacks.push_back(trace[i].ms);
    // The farming pass that handed back said so, and the next pass reads the task list.
    ASSERT_GT(i, 0u);
    EXPECT_EQ(trace[i - 1].detail, "任务检测程序开始运行。。。。。。。。。。。。。。。。");
    ASSERT_LT(i + 1, trace.size());
    EXPECT_EQ(trace[i + 1].detail, "查看任务列表");
  }
  ASSERT_GE(handbacks.size(), 60u);
  for (size_t k = 1; k < handbacks.size(); ++k)
    EXPECT_GT(handbacks[k] - handbacks[k - 1], 60'000) << "pass " << k;

  size_t deaths = 0;
  for (size_t i = 0; i + 2 < trace.size(); ++i) {
    if (trace[i].detail != "死亡复活处理") continue;
    ++deaths;
    EXPECT_EQ(trace[i + 1].detail, "535,356");
    EXPECT_EQ(trace[i + 2].detail, "挂机程序开始运行。。。。。。");
  }
  EXPECT_EQ(deaths, 1u);
}

size_t CountDetail(const std::vector<Record>& trace, const std::string& detail) {
  size_t n = 0;
  for (const Record& r : trace) n += r.detail == detail;
  return n;
}

// The day that `./dev run` plays: off the island, the ring task, then field farming to the end.
TEST(ExamplesTest, TheDayLeavesTheIslandPlaysTheRingTaskAndFarmsUntilMidnight) {
  const testing::SimOutput run = testing::RunSim(ReadExample("day.json"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Record> trace = Parse(run.out);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().kind, "end");
  EXPECT_EQ(trace.back().ms, 24LL * 3600 * 1000);

  std::vector<size_t> handbacks;
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i].kind == "handback") handbacks.push_back(i);
  ASSERT_GE(handbacks.size(), 300u);
  // The first pass leaves the island, the second plays the ring task to its reward.
  EXPECT_EQ(trace[handbacks[0] - 1].detail, "932,536");
  EXPECT_EQ(CountDetail(trace, "开始任务"), 1u);
  EXPECT_EQ(CountDetail(trace, "任务领取奖励中"), 1u);
  size_t claim = 0;
  while (claim < trace.size() && trace[claim].detail != "任务领取奖励中") ++claim;
  EXPECT_GT(claim, handbacks[0]);
  EXPECT_LT(claim, handbacks[1]);
  // Then farming, sixty passes a visit.
  EXPECT_EQ(trace[handbacks[2] - 1].detail, "任务检测程序开始运行。。。。。。。。。。。。。。。。");
  EXPECT_EQ(CountDetail(trace, "死亡复活处理"), 1u);
  EXPECT_EQ(CountDetail(trace, "领取奖励"), 1u);
  EXPECT_EQ(CountDetail(trace, "主线完毕-跳出"), 1u);
}

}  // namespace
}  // namespace qelvo
