#include "script/bosses/faction.h"

namespace qelvo {

// Not played yet.
bool IsFactionBoss(std::string_view) {
  return true;
}
void HuntFactionBoss(Script&, std::string_view) {}
void TravelToFactionBoss(Script&, std::string_view, std::string_view) {}
void EnterFactionMap(Script&, std::string_view) {}
void KillFactionBoss(Script&, Region, std::string_view, Point) {}
void RecheckFactionMap(Script&) {}
void RecheckFactionMapAndLeave(Script&) {}
void CastBossSkill(Script&) {}

}  // namespace qelvo
