// A scenario of the simulated game: the screen, its rules, the options and the routine to run.
// Read from JSON; any fault gives a ScenarioError naming the fault and its place.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/scene.h"

namespace qelvo::sim {

// `text` on one line: line breaks, other control bytes and backslashes written as escapes
// (\n, \x01, \\), so a fault message quoting outside text stays one line.
std::string EscapeLine(std::string_view text);

// A fault of the scenario: the message is one line (see EscapeLine).
struct ScenarioError : std::runtime_error {
  explicit ScenarioError(std::string_view what) : std::runtime_error(EscapeLine(what)) {}
};

// The largest scenario file that is read.
inline constexpr uintmax_t kMaxScenarioBytes = 64ull * 1024 * 1024;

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

// Parses the scenario text: one JSON value, blanks around it and nothing else. Throws
// ScenarioError.
Scenario ParseScenario(const std::string& json_text);

// The text of a scenario file. Throws ScenarioError when it is no regular file, is larger than
// kMaxScenarioBytes or cannot be read.
std::string ReadScenarioFile(const std::string& path);

}  // namespace qelvo::sim
