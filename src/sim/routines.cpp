/*
 * Keeps the table of script routines that can be run by name and checks arguments against it.
 * Routines joins the core rows with the lists of the other areas once, and FindRoutine looks a
 * name up in the result. CheckArgs should pass before a row's `run` is called, because ArgReader
 * then takes the values in order without checking ranges itself.
 */
#include "sim/routines.h"

#include "script/bosses/boss_hall.h"
#include "script/bosses/ice_fire_island.h"
#include "script/bosses/wilderness.h"
#include "script/events/timed_events.h"
#include "script/guards/auto_farm.h"
#include "script/guards/panels.h"
#include "script/guards/popups.h"
#include "script/guards/position.h"
#include "script/guards/revive.h"
#include "script/guards/shield.h"
#include "script/guards/skills.h"
#include "script/main_loop.h"
#include "script/tasks/rewards.h"
#include "script/tasks/task_list.h"

namespace qelvo::sim {

// The narrowing loses nothing once Fits has accepted the arguments. Reading past the end or
// reading a text here throws a standard exception, not a ScenarioError.
int ArgReader::Int() {
  return static_cast<int>(std::get<int64_t>(args_.at(next_++)));
}
std::string ArgReader::Text() {
  return std::get<std::string>(args_.at(next_++));
}
// Separate statements fix the reading order as x1, y1, x2, y2.
Region ArgReader::ReadRegion() {
  Region r;
  r.x1 = Int();
  r.y1 = Int();
  r.x2 = Int();
  r.y2 = Int();
  return r;
}
Point ArgReader::ReadPoint() {
  Point p;
  p.x = Int();
  p.y = Int();
  return p;
}

// The empty parameter list makes CheckArgs refuse any argument, and the wrapper leaves the reader
// untouched.
RoutineEntry Plain(const char* name, void (*fn)(Script&)) {
  return {name, {}, [fn](Script& s, ArgReader&) { fn(s); }};
}

namespace {

// Walks the parameters and the flat argument list together. Text, region and point take 1 + 4 + 2
// = 7 arguments, so six or eight are refused.
bool Fits(const std::vector<Param>& params, const std::vector<ArgValue>& args) {
  size_t i = 0;
  for (Param p : params) {
    const size_t width = p == Param::kRegion ? 4 : p == Param::kPoint ? 2 : 1;
    for (size_t k = 0; k < width; ++k, ++i) {
      if (i >= args.size()) return false;
      const bool is_text = std::holds_alternative<std::string>(args[i]);
      // Refuses a mismatch both ways: a number where text is due, and text where a number is due.
      if (is_text != (p == Param::kText)) return false;
      if (!is_text) {
        int64_t v = std::get<int64_t>(args[i]);
        // Keeps the later cast to int in ArgReader::Int exact.
        if (v < INT32_MIN || v > INT32_MAX) return false;
      }
    }
  }
  // Arguments left over after the last parameter also make the list unfit.
  return i == args.size();
}

// Used for the error text of CheckArgs, which describes the main argument list and not the
// alternatives in `also`.
std::string Describe(const std::vector<Param>& params) {
  std::string out;
  for (Param p : params) {
    if (!out.empty()) out += ", ";
    out += p == Param::kInt      ? "integer"
           : p == Param::kText   ? "text"
           : p == Param::kRegion ? "region (4 integers)"
                                 : "point (2 integers)";
  }
  return out.empty() ? "no arguments" : out;
}

// Each lambda must read its arguments in the order of its parameter list. An `also` list lets
// extra arguments pass the check; OpenBossHallAndFindBoss accepts two more integers that its
// lambda never reads.
std::vector<RoutineEntry> CoreRoutines() {
  return {
      Plain("MainLoop", MainLoop),
      Plain("DispatchTaskList", DispatchTaskList),
      Plain("LeaveIceFireIslandToTasks", LeaveIceFireIslandToTasks),
      {"ClaimRewardIcons",
       {Param::kPoint},
       [](Script& s, ArgReader& a) {
         Point p = a.ReadPoint();
         ClaimRewardIcons(s, p.x, p.y);
       }},
      Plain("ClearPopups", ClearPopups),
      Plain("CloseStrongerList", CloseStrongerList),
      Plain("CloseBossHallPanels", CloseBossHallPanels),
      Plain("LeaveWorldBossMap", LeaveWorldBossMap),
      Plain("OpenTaskList", OpenTaskList),
      Plain("EnableShield", EnableShield),
      Plain("Revive", Revive),
      Plain("ReviveNoMap", ReviveNoMap),
      Plain("ReviveFactionMap", ReviveFactionMap),
      Plain("RevivePersianMap", RevivePersianMap),
      Plain("CastSkills", CastSkills),
      Plain("ClickSkillBar", ClickSkillBar),
      Plain("StartAutoFarm", StartAutoFarm),
      Plain("WaitWhileMoving", WaitWhileMoving),
      Plain("WaitUntilStill", WaitUntilStill),
      Plain("LeaveIceFireIsland", LeaveIceFireIsland),
      {"OpenBossHall",
       {Param::kPoint, Param::kPoint},
       [](Script& s, ArgReader& a) {
         // Read into a local first: two reads inside one call could run in either order and swap
         // the points.
         const Point tab = a.ReadPoint();
         OpenBossHall(s, tab, a.ReadPoint());
       }},
      {"OpenBossHallAndFindBoss",
       {Param::kPoint},
       [](Script& s, ArgReader& a) { OpenBossHallAndFindBoss(s, a.ReadPoint()); },
       {{Param::kPoint, Param::kInt, Param::kInt}}},
      Plain("FindRespawnedBoss", FindRespawnedBoss),
      {"ClickUnlessLevelTooLow",
       {Param::kPoint},
       [](Script& s, ArgReader& a) { ClickUnlessLevelTooLow(s, a.ReadPoint()); }},
      Plain("SweepBossHallPopups", SweepBossHallPopups),
      Plain("LeaveWilderness", LeaveWilderness),
      Plain("ExitWilderness", ExitWilderness),
      Plain("CheckTimedEvents", CheckTimedEvents),
      Plain("CheckBossesDuringEvent", CheckBossesDuringEvent),
      {"JoinEvent", {Param::kText}, [](Script& s, ArgReader& a) { JoinEvent(s, a.Text()); }},
  };
}

}  // namespace

const std::vector<RoutineEntry>& Routines() {
  // Built on the first call and not changed afterwards, so pointers from FindRoutine stay valid.
  static const std::vector<RoutineEntry> kRoutines = [] {
    std::vector<RoutineEntry> all = CoreRoutines();
    // A new area's list has to be named here, or its routines cannot be found.
    for (auto part : {BorderRoutines, BossRoutines, FieldRoutines, EventRoutines, TaskRoutines,
                      DailyRoutines, FarmingRoutines}) {
      for (RoutineEntry& r : part()) all.push_back(std::move(r));
    }
    return all;
  }();
  return kRoutines;
}

// Linear search: if two rows share a name, the earlier one wins. An unknown name gives null, which
// the caller must handle.
const RoutineEntry* FindRoutine(std::string_view name) {
  for (const RoutineEntry& r : Routines())
    if (name == r.name) return &r;
  return nullptr;
}

void CheckArgs(const RoutineEntry& routine, const std::vector<ArgValue>& args) {
  // Fits runs first so that the first argument is known to exist and to be text; a row with
  // `known_boss` must therefore start its parameters with kText.
  if (routine.known_boss && Fits(routine.params, args)) {
    const std::string& boss = std::get<std::string>(args.front());
    if (!routine.known_boss(boss))
      throw ScenarioError(std::string("args: ") + routine.name + " has no member for \"" + boss +
                          "\"");
    // Arguments of the wrong shape skip this branch and get the general message below.
    return;
  }
  if (Fits(routine.params, args)) return;
  for (const auto& alt : routine.also)
    if (Fits(alt, args)) return;
  throw ScenarioError(std::string("args: ") + routine.name + " takes " + Describe(routine.params));
}

}  // namespace qelvo::sim
