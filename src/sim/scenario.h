// A scenario of the simulated game: the screen, its rules, the options and the routine to run.
// Read from JSON; any fault gives a ScenarioError naming the fault and its place.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "sim/scene.h"

namespace qelvo::sim {

struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using ArgValue = std::variant<int64_t, std::string>;

struct Scenario {
  int64_t clock = 0;  // local ms of the start
  uint32_t seed = 1;
  std::vector<std::pair<std::string, std::string>> options;
  std::map<std::string, std::string> marks;
  std::vector<Thing> screen;
  std::vector<Rule> rules;
  std::optional<std::string> routine;  // none: a whole run
  std::vector<ArgValue> args;
  int64_t limit_elapsed = 24LL * 3600 * 1000;
  int64_t limit_records = 1000000;
};

// Parses the scenario text. Throws ScenarioError.
Scenario ParseScenario(const std::string& json_text);

}  // namespace qelvo::sim
