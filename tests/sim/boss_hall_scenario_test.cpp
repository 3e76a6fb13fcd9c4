// The boss-hall and map routines as scenarios name them, with the arguments they accept.
#include <gtest/gtest.h>

#include <string>

#include "sim/cli_helper.h"

namespace qelvo {
namespace {

using testing::RunSim;

// The args text is pasted in unquoted, so it must be a whole JSON array, including in the
// malformed cases.
std::string HallScenario(const std::string& args) {
  return R"({"routine": "OpenBossHallAndFindBoss", "args": )" + args + R"(, "screen": [
      {"pic": "打开首领大厅1.bmp", "at": [500, 20]},
      {"pic": "等待3.bmp", "at": [400, 356]}]})";
}

// Clicks land one pixel right of and below their point: 591,88 gives 592,89, and the picture at
// 400,356 gives 401,357. Both argument lists share one expected trace, so the row 306,156 may
// change neither clicks nor times.
TEST(BossHallScenarioTest, FindBossTakesTheTabAloneOrWithARowItIgnores) {
  const std::string want =
      "0\tlog\t已经打开首领大厅。。。。。\n"
      "0\tlog\t查看首领大厅\n"
      "120\tclick\t592,89\n"
      "230\tlog\t查看中，！！！！！！！！！！！！\n"
      "430\tlog\t离开当前地图\n"
      "1430\tlog\t准备前往击杀BOSS\n"
      "1550\tclick\t401,357\n"
      "1780\tclick\t401,357\n"
      "1890\tend\treturned\n";
  for (const char* args : {"[591, 88]", "[591, 88, 306, 156]"}) {
    SCOPED_TRACE(args);
    auto r = RunSim(HallScenario(args));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want);
  }
}

// The last list has four entries but one is a string, so types count as well as number. Empty
// output means the refusal comes before the first trace record.
TEST(BossHallScenarioTest, OtherArgumentCountsAreMalformed) {
  for (const char* args :
       {"[]", "[591]", "[591, 88, 306]", "[591, 88, 306, 156, 1]", R"([591, 88, "306", 156])"}) {
    SCOPED_TRACE(args);
    auto r = RunSim(HallScenario(args));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
  }
}

// Run by itself, a routine that hands back ends the trace with "handback" instead of "returned",
// still with status 0.
TEST(BossHallScenarioTest, LeavingTheBorderMapEndsTheScenarioByHandingBack) {
  auto r = RunSim(R"({"routine": "LeaveWilderness", "screen": [
      {"text": "蛮荒之地", "at": [950, 20], "color": "ffffff"}]})");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "300\tlog\t发现蛮荒之地\n"
            "420\tclick\t959,534\n"
            "3530\tend\thandback\n");
}

TEST(BossHallScenarioTest, OpenBossHallAndTheLevelCheckTakeTheirPoints) {
  auto hall = RunSim(R"({"routine": "OpenBossHall", "args": [480, 88, 306, 255],
      "screen": [{"pic": "打开首领大厅.bmp", "at": [500, 20]}]})");
  EXPECT_EQ(hall.status, 0) << hall.err;
  EXPECT_NE(hall.out.find("220\tclick\t481,89\n750\tclick\t307,256\n860\tend\treturned\n"),
            std::string::npos)
      << hall.out;

  // With this picture on the screen the given point 400,255 gets no click; the one click goes to
  // 931,65.
  auto low = RunSim(R"({"routine": "ClickUnlessLevelTooLow", "args": [400, 255],
      "screen": [{"pic": "等级不足1.bmp", "at": [430, 270]}]})");
  EXPECT_EQ(low.status, 0) << low.err;
  EXPECT_EQ(low.out, "0\tlog\t等级不足\n120\tclick\t931,65\n230\tend\thandback\n");
}

}  // namespace
}  // namespace qelvo
