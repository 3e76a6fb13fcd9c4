#include "script/bosses/faction.h"

namespace qelvo {

void HuntFactionBoss(Script&, std::string_view) {
  // Not played yet.
}

}  // namespace qelvo
