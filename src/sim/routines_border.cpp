#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> BorderRoutines() {
  return {};
}

}  // namespace qelvo::sim
