#include "script/bosses/world.h"

namespace qelvo {

void HuntWorldBoss(Script&, std::string_view) {
  // Not played yet.
}

}  // namespace qelvo
