#include <gtest/gtest.h>

#include "sim/cli_helper.h"

namespace qelvo {
namespace {

using testing::RunSim;

struct Malformed {
  const char* name;
  const char* scenario;
  const char* says;  // part of the one line that names the fault
};

class MalformedScenarioTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedScenarioTest, OneLineAndStatusTwoAndNothingRuns) {
  const Malformed& m = GetParam();
  auto r = RunSim(m.scenario);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");  // nothing ran
  EXPECT_NE(r.err.find(m.says), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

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
        Malformed{"OptionNotText", R"({"options": {"选择框_飞鞋": 1}})", "options"}),
    [](const auto& info) { return std::string(info.param.name); });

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
  ASSERT_GE(r.out.size(), end.size());
  EXPECT_EQ(r.out.compare(r.out.size() - end.size(), end.size(), end), 0) << r.out;
}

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
  EXPECT_NE(r.out.find("\tlog\t查看任务列表\n", handback), std::string::npos);
  EXPECT_NE(r.out.find("\tend\treturned\n"), std::string::npos);
}

}  // namespace
}  // namespace qelvo
