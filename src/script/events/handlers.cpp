#include "script/events/handlers.h"

namespace qelvo {

// Not played yet: each returns at once.
void RunPalaceEvent(Script&) {}
void RunFlagSacrifice(Script&) {}
void RunBannerContest(Script&) {}
void RunFreeForAll(Script&) {}
void RunSabreContest(Script&) {}
void RunFactionWar(Script&) {}
void RunSecretOrderContest(Script&) {}
void RunCultRealm(Script&) {}
void RunTreasureHunt(Script&) {}
void RunThiefHunt(Script&) {}
void RunDragonLair(Script&) {}
void RunBorderEscort(Script&) {}

}  // namespace qelvo
