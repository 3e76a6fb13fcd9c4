#include "script/tasks/worship.h"

namespace qelvo {

void RunWorship(Script&) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
