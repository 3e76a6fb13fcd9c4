// The `sim` command's run: plays a scenario against the simulated game in virtual time, through
// the window model and the option profiles of a real instance, and prints what happened: the log
// as the log box shows it, or with `trace` one tab-separated record per line.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "sim/scenario.h"

namespace qelvo::sim {

struct RunSettings {
  bool trace = false;
  std::optional<uint32_t> seed;  // overrides the scenario's
  bool pixels = false;           // answer the searches from the scene drawn as pixels
  // Writes the run's journal to this file (appended to).
  std::optional<std::string> journal;
  // The instance name of the journal's lines.
  std::string instance = "sim";
  // Minutes of the watchdog; 0: none. Its evidence goes to "evidence/" beside the journal, or
  // to the run's temporary directory without one.
  int watchdog_minutes = 0;
};

// Checks the routine and its arguments (ScenarioError when they do not fit, before anything
// runs), then plays the scenario and prints to `out`.
void RunScenario(const Scenario& scenario, const RunSettings& settings, std::ostream& out);

// Removes the run directories of the scenarios playing now ("qelvo-sim-*" in the temporary
// directory), for a program about to end on a signal. Not for a signal handler: call it from a
// thread of its own.
void RemoveRunDirectories();

}  // namespace qelvo::sim
