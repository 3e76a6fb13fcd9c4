// The priority check and the border routines as scenarios name them: the border families take
// their boss first, by either of its names, and reject one they have no member for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/routines.h"

namespace qelvo::sim {
namespace {

TEST(BorderRoutinesTest, FamiliesTakeAKnownBossFirstAndTheOthersTheirOwnArguments) {
  struct Case {
    const char* routine;
    std::vector<ArgValue> args;
    bool ok;
  };
  const Case cases[] = {
      {"CheckPriorityBosses", {}, true},
      {"CheckPriorityBosses", {int64_t{1}}, false},
      {"LeaveTimedEvent", {}, true},
      {"LeaveDungeon", {}, true},
      {"LeaveBorderMapAndPanels", {}, true},
      {"RecheckBorderBosses", {}, true},
      {"KillBorderBoss",
       {std::string("掌门师太"), int64_t{932}, int64_t{441}, int64_t{978}, int64_t{463},
        int64_t{883}, int64_t{450}},
       true},
      // The name comes first, then the row and its point.
      {"KillBorderBoss",
       {int64_t{932}, int64_t{441}, int64_t{978}, int64_t{463}, std::string("掌门师太"),
        int64_t{883}, int64_t{450}},
       false},
      {"KillBorderBoss", {std::string("掌门师太")}, false},
      {"HuntBorderBoss", {std::string("智慧王")}, true},
      {"HuntBorderBoss", {std::string("魔教右使")}, true},
      {"HuntBorderBoss", {std::string("程堂主")}, false},
      {"HuntBorderBoss", {}, false},
      {"TravelToBorderBoss", {std::string("掌门师太"), std::string("掌门")}, true},
      {"TravelToBorderBoss", {std::string("功德王"), std::string("功")}, true},
      {"TravelToBorderBoss", {std::string("掌门"), std::string("掌门")}, false},
      {"TravelToBorderBoss", {std::string("掌门师太")}, false},
      {"CheckOtherServerBorderBoss", {std::string("魔界左使")}, true},
      {"CheckOtherServerBorderBoss", {std::string("魔教右使")}, true},
      // The other server's rows are those of the first border map only.
      {"CheckOtherServerBorderBoss", {std::string("掌火王")}, false},
      {"CheckOtherServerBorderBoss", {std::string("掌门师太"), std::string("掌门")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const RoutineEntry* r = FindRoutine(c.routine);
    ASSERT_NE(r, nullptr);
    if (c.ok) {
      EXPECT_NO_THROW(CheckArgs(*r, c.args));
    } else {
      EXPECT_THROW(CheckArgs(*r, c.args), ScenarioError);
    }
  }
}

}  // namespace
}  // namespace qelvo::sim
