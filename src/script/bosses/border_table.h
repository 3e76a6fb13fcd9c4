// The six border bosses as the game lists them: their rows in the border small map and the boss
// hall, and the texts the routines of the border bosses look for and write.
#pragma once

#include <string_view>

#include "automation/primitives.h"

namespace qelvo::border {

struct Boss {
  std::string_view boss;    // the family member
  std::string_view option;  // switched on by the player
  std::string_view name;    // handed to KillBorderBoss; also the text of its kill notice
  Region row;               // its row in the unfolded border small map
  Point at;                 // the point of that row that is clicked
  Point hall_row;           // its row in the border tab of the boss hall; {} for a list scan
  std::string_view list_text;
  std::string_view spawn_log;
};

// clang-format off
inline constexpr Boss kBosses[] = {
    {"掌门师太", "选择框_边境掌门师太", "掌门师太", {932, 441, 978, 463}, {883, 450}, {306, 156}, "掌门", "发现边境首领---掌门师太可击杀"},
    {"魔界左使", "选择框_边境魔界左使", "魔教左使", {932, 460, 978, 480}, {883, 470}, {306, 255}, "魔教左使", "发现边境首领----魔界左使可击杀"},
    {"魔界右使", "选择框_边境魔界右使", "魔教右使", {932, 478, 978, 500}, {883, 490}, {306, 356}, "魔教右使", "发现边境首领----魔界右使可击杀"},
    {"掌火王", "选择框_边境掌火王", "掌火王", {929, 429, 979, 453}, {876, 440}, {306, 455}, "掌火王", "发现边境首领-----掌火王可击杀"},
    {"功德王", "选择框_边境功德王", "功德王", {929, 450, 979, 471}, {876, 460}, {306, 555}, "功", "发现边境首领----功德王可击杀"},
    {"智慧王", "选择框_边境智慧王", "智慧王", {929, 469, 979, 491}, {876, 480}, {}, "智", "发现边境首领----智慧王可击杀"},
};
// clang-format on

// The boss named by `boss`, either the family member or the Name column; nullptr for none.
constexpr const Boss* Find(std::string_view boss) {
  for (const Boss& b : kBosses)
    if (b.boss == boss || b.name == boss) return &b;
  return nullptr;
}

}  // namespace qelvo::border
