#include "script/tasks/arena.h"

namespace qelvo {

void RunArena(Script&) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
