#include "script/bosses/envoy.h"
#include "script/bosses/faction.h"
#include "script/bosses/world.h"
#include "sim/routines.h"

namespace qelvo::sim {
namespace {

// A family member chosen by the boss alone.
RoutineEntry Member(const char* name, void (*fn)(Script&, std::string_view),
                    bool (*known)(std::string_view)) {
  return {name, {Param::kText}, [fn](Script& s, ArgReader& a) { fn(s, a.Text()); }, {}, known};
}

// A family member chosen by the boss, given the list text of the boss hall.
RoutineEntry ListMember(const char* name, void (*fn)(Script&, std::string_view, std::string_view),
                        bool (*known)(std::string_view)) {
  return {name,
          {Param::kText, Param::kText},
          [fn](Script& s, ArgReader& a) {
            const std::string boss = a.Text();
            fn(s, boss, a.Text());
          },
          {},
          known};
}

// A kill in a map with a small map: the boss's row there, its name and the point to walk to.
RoutineEntry RowKill(const char* name, void (*fn)(Script&, Region, std::string_view, Point)) {
  return {name, {Param::kRegion, Param::kText, Param::kPoint}, [fn](Script& s, ArgReader& a) {
            const Region row = a.ReadRegion();
            const std::string boss = a.Text();
            fn(s, row, boss, a.ReadPoint());
          }};
}

}  // namespace

std::vector<RoutineEntry> BossRoutines() {
  return {
      Member("HuntWorldBoss", HuntWorldBoss, IsWorldBoss),
      {"KillWorldBoss",
       {Param::kText},
       [](Script& s, ArgReader& a) { KillWorldBoss(s, a.Text()); }},
      {"TravelToWorldBoss",
       {Param::kText},
       [](Script& s, ArgReader& a) { TravelToWorldBoss(s, a.Text()); }},
      Plain("KillWorldBossFromHall", KillWorldBossFromHall),

      Member("HuntFactionBoss", HuntFactionBoss, IsFactionBoss),
      ListMember("TravelToFactionBoss", TravelToFactionBoss, IsFactionBoss),
      Member("EnterFactionMap", EnterFactionMap, IsFactionBoss),
      RowKill("KillFactionBoss", KillFactionBoss),
      Plain("RecheckFactionMap", RecheckFactionMap),
      Plain("RecheckFactionMapAndLeave", RecheckFactionMapAndLeave),
      Plain("CastBossSkill", CastBossSkill),

      Member("HuntEnvoyBoss", HuntEnvoyBoss, IsEnvoyBoss),
      ListMember("TravelToEnvoyBoss", TravelToEnvoyBoss, IsEnvoyBoss),
      Member("EnterEnvoyMap", EnterEnvoyMap, IsEnvoyBoss),
      RowKill("KillEnvoyBoss", KillEnvoyBoss),
      Plain("RecheckEnvoyMap", RecheckEnvoyMap),
      Plain("PickUpLoot", PickUpLoot),
  };
}

}  // namespace qelvo::sim
