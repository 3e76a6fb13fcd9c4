#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> TaskRoutines() {
  return {};
}

}  // namespace qelvo::sim
