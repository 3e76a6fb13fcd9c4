// The boss-hall bosses fought in a map of their own, entered from the hall with a dungeon scroll:
// the five hall masters of 飞羽帮 in the faction branch map and the three Persian envoys in the
// Persian map. Both families take the same steps (hunt from the hall, travel from the hall's
// list, enter, reach the map, wait for the respawn, give up or pick up, recheck the small map and
// leave) over their own table of bosses; only their words, regions and points differ, and the
// fight itself, which each family keeps beside its table.
#pragma once

#include <span>
#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo::map_bosses {

// One boss of a family's table.
struct Boss {
  std::string_view name;  // also its kill notice
  std::string_view option;
  Region row;                  // its row in the map's small map
  Region digits;               // where its respawn digits are read while another is waited for
  Point at;                    // where the row is clicked to walk there
  Point hall_row;              // its row on the family's tab of the boss hall
  Point recheck;               // where a recheck clicks the row
  std::string_view spawn_log;  // empty: none written
  std::string_view respawn_prefix;
  std::string_view recheck_log;
};

// A look at the small map before leaving: every enabled boss that is up or nearly due is gone
// to (that kill ends with its own hand-back); then the map is left.
struct RecheckForm {
  std::string_view option;  // the player's switch for this look when a kill leaves the map
  std::string_view map_templates;
  std::string_view unfold_log;
  std::string_view up_templates;
  int near;                  // a boss this close to its respawn is waited for
  bool first_line;           // whether the first boss's line is written after its digits
  bool whole_digits;         // the digits read from the boss's digits region, not its row
  Point third_at, fifth_at;  // where the third and fifth bosses are walked to after their
                             // digits; {} for their own point
  bool leave_twice;          // the leave is pressed again after unfolding the small map
};

struct Family {
  std::span<const Boss> bosses;
  Point tab;                  // the family's tab of the boss hall
  std::string_view map_name;  // in the map name at the top right
  // Entering from the hall.
  std::string_view waiting_log;  // a waiting mark in the hall's list; also written after a buy
  std::string_view enter_log;    // empty: none written
  std::string_view arrived_log;
  std::string_view asking_log;  // each pass of the wait for the map or the buy dialog; or empty
  bool confirm_purchase;        // the premium prompt's yes is pressed after buying the scroll
  // Reaching the map and waiting for the respawn.
  void (*revive)(Script&);
  bool prompt_first;  // the premium prompt is looked at before the pass's wait
  std::string_view reaching_log;
  std::string_view up_templates;
  std::string_view dot_log, template_log, waiting_respawn_log;
  int walk_wait;  // after walking to an up boss
  std::string_view arrow_delta, arrow_log;
  int arrow_wait;
  std::string_view gave_up_log, leaving_log;
  // Someone else's kill while waiting: the loot left lying about.
  std::string_view loot_colours_log, loot_list1_log, loot_list2_log;
  std::string_view pick_up_log;
  std::span<const RecheckForm> leave_rechecks;  // looked at, each when its option is on
  // The fight, once the boss is up; ends by leaving the map.
  void (*fight)(Script&, Region row, std::string_view name, Point at);
};

// The boss of the family named `name`; nullptr for none.
const Boss* Find(const Family& f, std::string_view name);

void Hunt(Script& s, const Family& f, std::string_view boss);
void Travel(Script& s, const Family& f, std::string_view boss, std::string_view list_text);
void Enter(Script& s, const Family& f, std::string_view boss);
void Kill(Script& s, const Family& f, Region row, std::string_view name, Point at);
[[noreturn]] void Recheck(Script& s, const Family& f, const RecheckForm& form);

// `presses` passes of the family's pick-up line, the revive when given, X and a short wait.
void PickUp(Script& s, const Family& f, int presses, void (*revive)(Script&));
// The looks of the family's leave options, then the map's leave button and the hand-back.
[[noreturn]] void Leave(Script& s, const Family& f);

// The points the two maps share.
inline constexpr Point kPremiumYes{793, 566};
inline constexpr Point kLeave{960, 488};

}  // namespace qelvo::map_bosses
