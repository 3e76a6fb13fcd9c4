#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> FieldRoutines() {
  return {};
}

}  // namespace qelvo::sim
