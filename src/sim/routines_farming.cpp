#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> FarmingRoutines() {
  return {};
}

}  // namespace qelvo::sim
