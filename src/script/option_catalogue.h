// Every option the script reads from a profile, in one table: the key as the controller writes
// it, the kind of control behind it, the area of the game it belongs to and what it does. The
// script reads options only through this table (Script::Option and Script::On check the key), and
// the `options` command and the player's documentation list it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qelvo {

enum class OptionKind { kCheckbox, kRadio, kCombo, kEdit };

struct OptionSpec {
  std::string_view key;  // as in the profile, e.g. "选择框_边境掌门师太"
  OptionKind kind;
  std::string_view area;         // the area of the game, Chinese, e.g. "边境首领"
  std::string_view description;  // a short Chinese description
  std::string_view group;        // kRadio: the radio group's name (its members share it)
  std::span<const std::string_view> values;  // kCombo: the names of the values; value = index
  int min = 0, max = 0;                      // kEdit: the range of the number
  bool read = true;  // false: listed for the controller, but no routine reads it
};

// In a stable order, grouped by area.
std::span<const OptionSpec> OptionCatalogue();
// nullptr when not in the catalogue.
const OptionSpec* FindOption(std::string_view key);

// The value of an edit field: a whole decimal number (an optional sign, then digits, nothing
// else); a value that is not a number, or is out of range, counts as 0.
int64_t OptionNumber(std::string_view value);

// The kind's name as the documentation writes it.
std::string_view OptionKindName(OptionKind kind);

// Called with every key the script asks for that is not in the catalogue; by default it does
// nothing (a run never stops over it). The tests set it to fail.
using UnknownOptionHook = void (*)(std::string_view key);
void SetUnknownOptionHook(UnknownOptionHook hook);
void NoteOptionRead(std::string_view key);

}  // namespace qelvo
