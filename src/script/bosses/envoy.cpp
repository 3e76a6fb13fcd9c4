#include "script/bosses/envoy.h"

namespace qelvo {

void HuntEnvoyBoss(Script&, std::string_view) {
  // Not played yet.
}

}  // namespace qelvo
