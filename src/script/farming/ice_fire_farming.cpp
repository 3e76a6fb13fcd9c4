#include "script/farming/ice_fire_farming.h"

namespace qelvo {

void IceFireIsland(Script&) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
