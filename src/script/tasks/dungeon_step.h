// After a dungeon of the task list: the task list is read again until the task's entry offers
// its next dungeon, which is then taken. The team and advanced dungeons differ only in words.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo::tasks {

struct DungeonTask {
  std::string_view entry;     // the entry's title
  std::string_view seen_log;  // written when the title is found
  std::string_view pending;   // the green word on the title's line that offers the next dungeon
  std::string_view take_log;  // written when it is clicked
  void (*run)(Script&, int, int);  // the task's round, from the entry's point
};

// Reads the list until the entry is gone or offers its next dungeon; then runs the round from
// the entry when it was offered, and hands back in either case.
[[noreturn]] void NextDungeonStep(Script& s, const DungeonTask& task);

}  // namespace qelvo::tasks
