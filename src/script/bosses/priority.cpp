#include "script/bosses/priority.h"

namespace qelvo {

void CheckPriorityBosses(Script&) {
  // The boss hunt is not played yet: nothing to look at.
}

}  // namespace qelvo
