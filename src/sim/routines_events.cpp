#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> EventRoutines() {
  return {
      Plain("EventBossCheck", EventBossCheck),
      // Its log line is an argument, as the handlers name it ("死亡复活处理" for most).
      {"EventRevive", {Param::kText}, [](Script& s, ArgReader& a) { EventRevive(s, a.Text()); }},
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
