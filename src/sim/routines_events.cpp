#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> EventRoutines() {
  return {};
}

}  // namespace qelvo::sim
