/*
 * Builds the table that pairs routine names with the calls they run; entries with parameters draw
 * them from the ArgReader in the order their Param list gives.
 */
#include "script/farming/soul_refining.h"
#include "script/tasks/arena.h"
#include "script/tasks/baibing.h"
#include "script/tasks/sign_in.h"
#include "script/tasks/single_dungeons.h"
#include "script/tasks/worship.h"
#include "sim/routines.h"

namespace qelvo::sim {

std::vector<RoutineEntry> DailyRoutines() {
  return {
      {"RunSingleDungeons",
       {Param::kPoint},
       [](Script& s, ArgReader& a) {
         const Point entry = a.ReadPoint();
         RunSingleDungeons(s, entry.x, entry.y);
       }},
      Plain("RunNetherPrison", RunNetherPrison),
      Plain("RunSingleDungeon", RunSingleDungeon),
      Plain("NextSingleStep", NextSingleStep),
      Plain("SignIn", SignIn),
      Plain("RunBaibing", RunBaibing),
      Plain("NextBaibingStep", NextBaibingStep),
      Plain("RunWorship", RunWorship),
      Plain("RunArena", RunArena),
      Plain("SoulRefining", SoulRefining),
      Plain("SoulRefineLoop", SoulRefineLoop),
      {"TravelToSoulMonster",
       {Param::kPoint, Param::kText},
       [](Script& s, ArgReader& a) {
         // Read in a statement of its own: C++ does not fix the order in which call arguments are
         // evaluated, so the point must be taken before the text.
         const Point monster = a.ReadPoint();
         TravelToSoulMonster(s, monster.x, monster.y, a.Text());
       }},
  };
}

}  // namespace qelvo::sim
