/*
 * Builds the table of task routines and unpacks scenario arguments into the plain integers the
 * task functions take. AtEntry and InRegion each wrap a family sharing one signature;
 * TryAdvancedSlot mixes both kinds and has its own lambda. Each wrapper draws its values in the
 * order of its Param list, since the reader hands them out one after another.
 */
#include "script/tasks/advanced_dungeons.h"
#include "script/tasks/border_task.h"
#include "script/tasks/ring_tasks.h"
#include "script/tasks/team_dungeons.h"
#include "sim/routines.h"

namespace qelvo::sim {
namespace {

// A routine of a task entry's found point.
RoutineEntry AtEntry(const char* name, void (*fn)(Script&, int, int)) {
  // The lambda keeps a copy of the function pointer, so the entry stays usable after this call
  // returns.
  return {name, {Param::kPoint}, [fn](Script& s, ArgReader& a) {
            const Point p = a.ReadPoint();
            fn(s, p.x, p.y);
          }};
}

// A routine of one search region.
RoutineEntry InRegion(const char* name, void (*fn)(Script&, int, int, int, int)) {
  return {name, {Param::kRegion}, [fn](Script& s, ArgReader& a) {
            const Region r = a.ReadRegion();
            fn(s, r.x1, r.y1, r.x2, r.y2);
          }};
}

}  // namespace

std::vector<RoutineEntry> TaskRoutines() {
  return {
      AtEntry("RunRingTask", RunRingTask),
      Plain("NextRingStep", NextRingStep),
      Plain("ClaimTaskReward", ClaimTaskReward),
      AtEntry("RunBorderTask", RunBorderTask),
      Plain("NextBorderStep", NextBorderStep),
      Plain("BorderLottery", BorderLottery),
      Plain("RunCrusade", RunCrusade),
      Plain("NextCrusadeStep", NextCrusadeStep),
      AtEntry("RunTeamDungeons", RunTeamDungeons),
      InRegion("TryTeamDungeonRow", TryTeamDungeonRow),
      Plain("RunTeamDungeonInstance", RunTeamDungeonInstance),
      Plain("CreateTeamRoom", CreateTeamRoom),
      InRegion("AttackPendingFormation", AttackPendingFormation),
      Plain("NextTeamDungeonStep", NextTeamDungeonStep),
      AtEntry("RunAdvancedDungeons", RunAdvancedDungeons),
      {"TryAdvancedSlot",
       {Param::kRegion, Param::kPoint},
       [](Script& s, ArgReader& a) {
         // Region first, then point, as the Param list names them; separate statements fix that
         // order, which call arguments would not.
         const Region r = a.ReadRegion();
         const Point p = a.ReadPoint();
         TryAdvancedSlot(s, r.x1, r.y1, r.x2, r.y2, p.x, p.y);
       }},
      Plain("FightAdvancedDungeon", FightAdvancedDungeon),
      Plain("NextAdvancedStep", NextAdvancedStep),
      Plain("NextAdvancedPage", NextAdvancedPage),
  };
}

}  // namespace qelvo::sim
