// The daily routines that take arguments, as scenarios name them: the task entry's point for the
// single dungeons, the monster's point and the map's short name for the soul-refining trip.
#include <gtest/gtest.h>

#include <string>

#include "sim/cli_helper.h"

namespace qelvo {
namespace {

using testing::RunSim;

bool Has(const std::string& out, const std::string& part) {
  return out.find(part) != std::string::npos;
}

TEST(DailyScenarioTest, SingleDungeonsTakeTheTaskEntrysPoint) {
  // The green word on the entry line opens the hall; no row is enabled, so the routine returns.
  auto r = RunSim(R"({"routine": "RunSingleDungeons", "args": [880, 230],
      "screen": [{"text": "待通关单人副本", "at": [890, 232], "color": "00ff00"}],
      "rules": [{"when": {"click": [901, 238, 901, 238]},
                 "add": [{"pic": "打开活动大厅.bmp", "at": [500, 20]}]}]})");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "0\tlog\t开始通关单人副本任务");
  EXPECT_TRUE(Has(r.out, "\tclick\t901,238\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "\tend\treturned\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "未开始单人副本")) << r.out;
}

TEST(DailyScenarioTest, TheSoulMonsterTripTakesThePointAndTheMapName) {
  // The map name is drawn at similarity 0.9: the arrival search passes 0.9 and finds it.
  auto r = RunSim(R"({"routine": "TravelToSoulMonster", "args": [330, 556, "十万"],
      "screen": [{"pic": "炼魂图.bmp", "at": [500, 50]},
                 {"text": "十万", "at": [900, 20], "color": "ffffff", "similarity": 0.9}]})");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "0\tlog\t进入炼魂地图中。。。。。。");
  EXPECT_TRUE(Has(r.out, "\tclick\t331,557\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "重新打开炼魂地图")) << r.out;
  EXPECT_TRUE(Has(r.out, "\tend\treturned\n")) << r.out;
}

TEST(DailyScenarioTest, OtherArgumentsAreMalformed) {
  const struct {
    const char* routine;
    const char* args;
  } cases[] = {
      {"RunSingleDungeons", "[]"},
      {"RunSingleDungeons", "[880]"},
      {"RunSingleDungeons", "[880, 230, 1]"},
      {"RunSingleDungeons", R"(["880", 230])"},
      {"TravelToSoulMonster", "[330, 556]"},
      {"TravelToSoulMonster", R"(["十万", 330, 556])"},
      {"TravelToSoulMonster", R"([330, 556, 7])"},
      {"RunNetherPrison", "[1]"},
      {"SoulRefining", R"(["十万"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " " + c.args);
    auto r = RunSim(std::string(R"({"routine": ")") + c.routine + R"(", "args": )" + c.args + "}");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace qelvo
