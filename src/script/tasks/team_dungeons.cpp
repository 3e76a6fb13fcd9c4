#include "script/tasks/team_dungeons.h"

namespace qelvo {

void RunTeamDungeons(Script&, int, int) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
