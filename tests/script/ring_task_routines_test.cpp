// The routines of the ring, border, crusade, team and advanced tasks as scenarios name them, with
// the arguments each takes after the window number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/routines.h"
#include "sim/scenario.h"

namespace qelvo::sim {
namespace {

// Looks up each task routine by name and checks which argument lists it accepts, without running
// it. Ints builds a list of n equal integers, because the checks here vary only the number and
// type of the arguments.
std::vector<ArgValue> Ints(int n) {
  return std::vector<ArgValue>(static_cast<size_t>(n), ArgValue{int64_t{100}});
}

TEST(TaskRoutinesTest, EveryRoutineTakesItsOwnArguments) {
  struct Case {
    const char* name;
    int ints;
  } cases[] = {
      {"RunRingTask", 2},
      {"NextRingStep", 0},
      {"ClaimTaskReward", 0},
      {"RunBorderTask", 2},
      {"NextBorderStep", 0},
      {"BorderLottery", 0},
      {"RunCrusade", 0},
      {"NextCrusadeStep", 0},
      {"RunTeamDungeons", 2},
      {"TryTeamDungeonRow", 4},
      {"RunTeamDungeonInstance", 0},
      {"CreateTeamRoom", 0},
      {"AttackPendingFormation", 4},
      {"NextTeamDungeonStep", 0},
      {"RunAdvancedDungeons", 2},
      {"TryAdvancedSlot", 6},
      {"FightAdvancedDungeon", 0},
      {"NextAdvancedStep", 0},
      {"NextAdvancedPage", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RoutineEntry* r = FindRoutine(c.name);
    ASSERT_NE(r, nullptr);
    EXPECT_NO_THROW(CheckArgs(*r, Ints(c.ints)));
    EXPECT_THROW(CheckArgs(*r, Ints(c.ints + 1)), ScenarioError);
    if (c.ints > 0) {
      // A routine without arguments cannot be given one fewer, and it has no first argument to
      // turn into text.
      EXPECT_THROW(CheckArgs(*r, Ints(c.ints - 1)), ScenarioError);
      std::vector<ArgValue> text = Ints(c.ints);
      // The count is right here, so the refusal must come from the type: digits in a string do not
      // pass for an integer.
      text.front() = std::string("880");
      EXPECT_THROW(CheckArgs(*r, text), ScenarioError);
    }
  }
}

}  // namespace
}  // namespace qelvo::sim
