#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> BossRoutines() {
  return {};
}

}  // namespace qelvo::sim
