/*
 * Builds the table of the quest and field farming routines, none of which takes an argument.
 */
#include "script/farming/field_farming.h"
#include "script/farming/main_quest.h"
#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> FarmingRoutines() {
  return {
      Plain("RunMainQuest", RunMainQuest),
      Plain("FieldFarming", FieldFarming),
      Plain("FieldFarmLoop", FieldFarmLoop),
  };
}

}  // namespace qelvo::sim
