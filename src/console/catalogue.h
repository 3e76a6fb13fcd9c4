// The options catalogue the profile form is built from. Until the script layer carries its
// catalogue, a small one of our own stands in with the same interface.
#pragma once

#if __has_include("script/option_catalogue.h")
#include "script/option_catalogue.h"
#else
#include <span>
#include <string_view>

namespace qelvo {

enum class OptionKind { kCheckbox, kRadio, kCombo, kEdit };
struct OptionSpec {
  std::string_view key;
  OptionKind kind;
  std::string_view area;
  std::string_view description;
  std::string_view group;
  std::span<const std::string_view> values;
  int min = 0, max = 0;
  bool read = true;
};
std::span<const OptionSpec> OptionCatalogue();
const OptionSpec* FindOption(std::string_view key);

}  // namespace qelvo
#define QELVO_CONSOLE_STANDIN_CATALOGUE 1
#endif
