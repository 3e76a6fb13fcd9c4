#include "script/bosses/field.h"
#include "script/farming/ice_fire_farming.h"
#include "sim/routines.h"

namespace qelvo::sim {

namespace {

// The go button of a map's trip: the snow mountain has its own, every other field map shares
// one. A scenario names the map and gets the button the hunt itself would press there.
Point GoButtonFor(std::string_view map) {
  return map == "雪山" ? kSnowMountainGoButton : kFieldGoButton;
}

}  // namespace

std::vector<RoutineEntry> FieldRoutines() {
  return {
      Plain("HuntFieldBosses", HuntFieldBosses),
      {"KillFieldBoss",
       {Param::kText},
       [](Script& s, ArgReader& a) { KillFieldBoss(s, a.Text()); }},
      Plain("HuntFieldBossOrder", HuntFieldBossOrder),
      {"GoToFieldBoss",
       {Param::kText},
       [](Script& s, ArgReader& a) { GoToFieldBoss(s, a.Text()); }},
      {"IsFieldBossKillable",
       {Param::kText},
       [](Script& s, ArgReader& a) { IsFieldBossKillable(s, a.Text()); }},
      {"KillOrderedFieldBoss",
       {Param::kText},
       [](Script& s, ArgReader& a) { KillOrderedFieldBoss(s, a.Text()); }},
      {"OpenFieldBossHall",
       {Param::kPoint},
       [](Script& s, ArgReader& a) {
         const Point p = a.ReadPoint();
         OpenFieldBossHall(s, p.x, p.y);
       }},
      {"TravelToFieldBossMap",
       {Param::kText},
       [](Script& s, ArgReader& a) {
         const std::string map = a.Text();
         TravelToFieldBossMap(s, map, GoButtonFor(map));
       }},
      Plain("CloseFieldBossHall", CloseFieldBossHall),
      Plain("IceFireIsland", IceFireIsland),
  };
}

}  // namespace qelvo::sim
