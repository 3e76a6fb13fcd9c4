#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> DailyRoutines() {
  return {};
}

}  // namespace qelvo::sim
