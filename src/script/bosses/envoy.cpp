#include "script/bosses/envoy.h"

namespace qelvo {

// Not played yet.
bool IsEnvoyBoss(std::string_view) {
  return true;
}
void HuntEnvoyBoss(Script&, std::string_view) {}
void TravelToEnvoyBoss(Script&, std::string_view, std::string_view) {}
void EnterEnvoyMap(Script&, std::string_view) {}
void KillEnvoyBoss(Script&, Region, std::string_view, Point) {}
void RecheckEnvoyMap(Script&) {}
void PickUpLoot(Script&) {}

}  // namespace qelvo
