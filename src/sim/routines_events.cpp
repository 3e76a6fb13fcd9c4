/*
 * Builds the table that pairs event routine names with the functions they run. Only EventRevive
 * takes a value, and it can run without one.
 */
#include <stdexcept>
#include <string>

#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> EventRoutines() {
  return {
      Plain("EventBossCheck", EventBossCheck),
      // The log line may be left out, as the handlers mostly do: the usual line is written then.
      {"EventRevive",
       {Param::kText},
       [](Script& s, ArgReader& a) {
         std::string line;
         // Only the read stands inside the try, so an out_of_range thrown by EventRevive itself is
         // not mistaken for a missing argument.
         try {
           line = a.Text();
         } catch (const std::out_of_range&) {
           // Calling without a line differs from passing an empty one: an empty text that was
           // given goes on to the call below.
           EventRevive(s);
           return;
         }
         EventRevive(s, line);
       },
       {{}}},
      Plain("ClickEventAutoFarm", ClickEventAutoFarm),
      Plain("RunPalaceEvent", RunPalaceEvent),
      Plain("FarmInPalace", FarmInPalace),
      Plain("RunFlagSacrifice", RunFlagSacrifice),
      Plain("RunBannerContest", RunBannerContest),
      Plain("RunFreeForAll", RunFreeForAll),
      Plain("RunSabreContest", RunSabreContest),
      Plain("RunFactionWar", RunFactionWar),
      Plain("RunSecretOrderContest", RunSecretOrderContest),
      Plain("RunCultRealm", RunCultRealm),
      Plain("RunTreasureHunt", RunTreasureHunt),
      Plain("RunThiefHunt", RunThiefHunt),
      Plain("RunDragonLair", RunDragonLair),
      Plain("LeaveDragonLair", LeaveDragonLair),
      Plain("RunBorderEscort", RunBorderEscort),
      Plain("TalkToEscortNpcs", TalkToEscortNpcs),
      Plain("DriveEscort", DriveEscort),
  };
}

}  // namespace qelvo::sim
