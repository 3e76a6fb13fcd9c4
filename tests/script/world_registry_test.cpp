// The boss routines as scenarios name them: the families take their boss first and reject an
// unknown one; the kills take their row, name and point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/routines.h"

namespace qelvo::sim {
namespace {

// CheckArgs is tested on its own, so no routine runs and no screen is needed. A row with ok false
// must be rejected for its count, its types or an unknown boss.
TEST(BossRoutinesTest, FamiliesTakeAKnownBossFirst) {
  struct Case {
    const char* routine;
    std::vector<ArgValue> args;
    bool ok;
  };
  const Case cases[] = {
      {"HuntWorldBoss", {std::string("魔界左使")}, true},
      {"HuntWorldBoss", {std::string("魔教左使")}, false},
      {"HuntWorldBoss", {}, false},
      {"KillWorldBoss", {std::string("世界首领魔界左使")}, true},
      {"TravelToWorldBoss", {std::string("混")}, true},
      {"KillWorldBossFromHall", {}, true},
      {"HuntFactionBoss", {std::string("白堂主")}, true},
      {"HuntFactionBoss", {std::string("云使者")}, false},
      {"TravelToFactionBoss", {std::string("程堂主"), std::string("程")}, true},
      {"TravelToFactionBoss", {std::string("程"), std::string("程")}, false},
      {"EnterFactionMap", {std::string("常堂主")}, true},
      {"KillFactionBoss",
       {int64_t{998}, int64_t{413}, int64_t{1038}, int64_t{438}, std::string("封堂主"),
        int64_t{929}, int64_t{425}},
       true},
      {"KillFactionBoss", {std::string("封堂主")}, false},
      {"RecheckFactionMap", {}, true},
      {"RecheckFactionMapAndLeave", {}, true},
      {"CastBossSkill", {}, true},
      {"HuntEnvoyBoss", {std::string("月使者")}, true},
      {"HuntEnvoyBoss", {std::string("白堂主")}, false},
      {"TravelToEnvoyBoss", {std::string("风使者"), std::string("风")}, true},
      {"EnterEnvoyMap", {std::string("云使者")}, true},
      {"EnterEnvoyMap", {std::string("魔界右使")}, false},
      {"KillEnvoyBoss",
       {int64_t{998}, int64_t{328}, int64_t{1038}, int64_t{354}, std::string("云使者"),
        int64_t{929}, int64_t{343}},
       true},
      {"RecheckEnvoyMap", {}, true},
      {"PickUpLoot", {}, true},
      {"PickUpLoot", {int64_t{1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const RoutineEntry* r = FindRoutine(c.routine);
    // A routine missing from the registry ends the test here, since the checks below dereference
    // r.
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
