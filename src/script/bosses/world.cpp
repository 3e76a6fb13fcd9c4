#include "script/bosses/world.h"

namespace qelvo {

// Not played yet.
bool IsWorldBoss(std::string_view) {
  return true;
}
void HuntWorldBoss(Script&, std::string_view) {}
void KillWorldBoss(Script&, std::string_view) {}
void TravelToWorldBoss(Script&, std::string_view) {}
void KillWorldBossFromHall(Script&) {}

}  // namespace qelvo
