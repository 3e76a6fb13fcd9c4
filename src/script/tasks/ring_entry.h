// The entries of the game's task list and the boxes around an entry's title in which its state
// words are read. The ring tasks read them first; the border task, the crusade and the dungeon
// tasks read their own entries the same way.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/guards/checks.h"

namespace qelvo::tasks {

// The unfolded task list at the right edge of the screen.
inline constexpr Region kTaskList{817, 214, 1077, 422};
// Entry titles and the state words written like them.
inline constexpr std::string_view kTitleColor = "ffeebb-000000";
// A state word in green: an action the game offers now.
inline constexpr std::string_view kGreen = "00ff00-030303";
// The delta colour of every template search of the tasks.
inline constexpr std::string_view kDelta = guards::kDelta;

// The state words under the title of an entry found at `e`.
constexpr Region EntryBox(Point e) {
  return {e.x - 47, e.y - 4, e.x + 167, e.y + 46};
}
// The same, wider to the right: the border task's lottery word sits past the others.
constexpr Region WideEntryBox(Point e) {
  return {e.x - 47, e.y - 4, e.x + 226, e.y + 46};
}
// The action word on the title's own line.
constexpr Region EntryLine(Point e) {
  return {e.x, e.y - 4, e.x + 204, e.y + 16};
}

}  // namespace qelvo::tasks
