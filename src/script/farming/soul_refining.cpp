#include "script/farming/soul_refining.h"

namespace qelvo {

void SoulRefining(Script&) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
