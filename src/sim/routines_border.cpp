/*
 * Supplies the registry rows for the priority check and the border bosses. Rows that work for
 * named bosses carry a membership test, which CheckArgs applies to the first argument before the
 * routine runs.
 */
#include <string>

#include "script/bosses/border.h"
#include "script/bosses/priority.h"
#include "script/bosses/priority_leave.h"
#include "sim/routines.h"

namespace qelvo::sim {
namespace {

// The other-server family has a member for each boss of the first border map only.
bool IsOtherServerBorderBoss(std::string_view boss) {
  // The comparison is exact, byte for byte, so a partial name is refused.
  for (std::string_view b : {"掌门师太", "魔界左使", "魔界右使", "魔教左使", "魔教右使"})
    if (b == boss) return true;
  return false;
}

}  // namespace

// Rows are filled by position: the empty braces before a membership test stand for `also`.
std::vector<RoutineEntry> BorderRoutines() {
  return {
      Plain("CheckPriorityBosses", CheckPriorityBosses),
      Plain("LeaveTimedEvent", LeaveTimedEvent),
      Plain("LeaveDungeon", LeaveDungeon),
      Plain("LeaveBorderMapAndPanels", LeaveBorderMapAndPanels),
      Plain("RecheckBorderBosses", RecheckBorderBosses),
      {"KillBorderBoss",
       {Param::kText, Param::kRegion, Param::kPoint},
       [](Script& s, ArgReader& a) {
         // Name and row are read into locals first, leaving a single read inside the call, so the
         // order is fixed.
         const std::string name = a.Text();
         const Region row = a.ReadRegion();
         KillBorderBoss(s, name, row, a.ReadPoint());
       }},
      {"HuntBorderBoss",
       {Param::kText},
       [](Script& s, ArgReader& a) { HuntBorderBoss(s, a.Text()); },
       {},
       IsBorderBoss},
      {"TravelToBorderBoss",
       {Param::kText, Param::kText},
       [](Script& s, ArgReader& a) {
         // The boss must be read first; it is the argument that IsBorderBoss has checked.
         const std::string boss = a.Text();
         TravelToBorderBoss(s, boss, a.Text());
       },
       {},
       IsBorderBoss},
      {"CheckOtherServerBorderBoss",
       {Param::kText},
       [](Script& s, ArgReader& a) { CheckOtherServerBorderBoss(s, a.Text()); },
       {},
       IsOtherServerBorderBoss},
  };
}

}  // namespace qelvo::sim
