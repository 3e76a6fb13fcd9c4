// Plays a scenario against the simulated game in virtual time and prints what happened: the log
// as the log box shows it, or with `trace` one tab-separated record per line.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "sim/scenario.h"

namespace qelvo::sim {

struct RunSettings {
  bool trace = false;
  std::optional<uint32_t> seed;  // overrides the scenario's
  bool pixels = false;           // answer the searches from the scene drawn as pixels
};

// Checks the routine and its arguments (ScenarioError when they do not fit, before anything
// runs), then plays the scenario and prints to `out`.
void RunScenario(const Scenario& scenario, const RunSettings& settings, std::ostream& out);

}  // namespace qelvo::sim
