#include "script/bosses/border.h"

namespace qelvo {

// Not played yet.
bool IsBorderBoss(std::string_view) {
  return true;
}
void KillBorderBoss(Script&, std::string_view, Region, Point) {}
void HuntBorderBoss(Script&, std::string_view) {}
void RecheckBorderBosses(Script&) {}
void TravelToBorderBoss(Script&, std::string_view, std::string_view) {}
void CheckOtherServerBorderBoss(Script&, std::string_view) {}

}  // namespace qelvo
