#include "script/tasks/single_dungeons.h"

namespace qelvo {

void RunSingleDungeons(Script&, int, int) {
  // Not played yet: the task is left as the game shows it.
}

void RunNetherPrison(Script&) {
  // Not played yet: the task is left as the game shows it.
}

void RunSingleDungeon(Script&) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
