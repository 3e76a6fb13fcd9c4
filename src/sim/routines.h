// The routines a scenario can run by name, with the arguments each takes after the window number.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/script.h"
#include "sim/scenario.h"

namespace qelvo::sim {

// One argument of a routine as a scenario writes it: a region is four integers, a point two.
enum class Param { kInt, kText, kRegion, kPoint };

// Hands a routine its scenario arguments in order.
class ArgReader {
 public:
  explicit ArgReader(const std::vector<ArgValue>& args) : args_(args) {}
  int Int();
  std::string Text();
  Region ReadRegion();
  Point ReadPoint();

 private:
  const std::vector<ArgValue>& args_;
  size_t next_ = 0;
};

struct RoutineEntry {
  const char* name;
  std::vector<Param> params;
  std::function<void(Script&, ArgReader&)> run;
  // A second accepted argument list, for routines that take further arguments and ignore them.
  std::vector<std::vector<Param>> also = {};
  // For a family with one member per boss: whether the first argument names a member.
  bool (*known_boss)(std::string_view) = nullptr;
};

// Routines of the window number alone.
RoutineEntry Plain(const char* name, void (*fn)(Script&));

// The registry's rows, one list per area of the game, each in its own file.
std::vector<RoutineEntry> BorderRoutines();   // priority check and border bosses
std::vector<RoutineEntry> BossRoutines();     // world, faction and envoy bosses
std::vector<RoutineEntry> FieldRoutines();    // field bosses and ice-fire island farming
std::vector<RoutineEntry> EventRoutines();    // timed-event handlers
std::vector<RoutineEntry> TaskRoutines();     // ring, border, crusade, team and advanced dungeons
std::vector<RoutineEntry> DailyRoutines();    // single dungeons, sign-in, weapons, worship, arena,
                                              // soul refining
std::vector<RoutineEntry> FarmingRoutines();  // main quest and field farming

// Every routine that exists, by name.
const std::vector<RoutineEntry>& Routines();
const RoutineEntry* FindRoutine(std::string_view name);

// Throws ScenarioError when `args` do not fit the routine's arguments.
void CheckArgs(const RoutineEntry& routine, const std::vector<ArgValue>& args);

}  // namespace qelvo::sim
