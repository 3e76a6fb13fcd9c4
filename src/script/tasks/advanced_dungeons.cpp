#include "script/tasks/advanced_dungeons.h"

namespace qelvo {

void RunAdvancedDungeons(Script&, int, int) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
