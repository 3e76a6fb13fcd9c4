#include "script/bosses/border.h"

namespace qelvo {

void HuntBorderBoss(Script&, std::string_view) {
  // Not played yet.
}

}  // namespace qelvo
