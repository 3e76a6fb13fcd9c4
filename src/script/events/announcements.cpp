/*
 * Turns boss announcements on screen into hunts by walking one fixed table from top to bottom. For
 * each row whose two options are on, the chat area is searched anew, and a match leads to a log
 * line, the leave steps, and then the family's entry routine inside a journal entry. The caller's
 * check picks one of two column sets, so the scheduler and an event share the walk but differ in
 * texts, leave steps and how strictly a match is judged. Nothing is remembered between rows, so
 * one walk can hunt several bosses.
 */
#include "script/events/announcements.h"

#include "script/bosses/border.h"
#include "script/bosses/envoy.h"
#include "script/bosses/faction.h"
#include "script/bosses/ice_fire_island.h"
#include "script/bosses/priority_leave.h"
#include "script/bosses/wilderness.h"
#include "script/bosses/world.h"
#include "script/screen.h"

namespace qelvo {
namespace {

// The leave steps run before a boss's entry routine, always in this order when several are set.
constexpr unsigned kI = 1;   // LeaveIceFireIsland
// Set only in the in-event masks, just as kI and kD are set only in the scheduler's.
constexpr unsigned kE = 2;   // LeaveTimedEvent
constexpr unsigned kD = 4;   // LeaveDungeon
constexpr unsigned kP = 8;   // LeaveBorderMapAndPanels
// Only the world rows carry this step, in both masks.
constexpr unsigned kW = 16;  // LeaveWilderness

// The values index kFamilyNames, so both must keep the same order: kWorld is 1 and picks "世界".
enum class Family { kBorder, kWorld, kFaction, kEnvoy };
constexpr std::string_view kFamilyNames[] = {"边境", "世界", "飞羽帮", "波斯"};

// The texts of a row are independent and can't be derived from one another: the world boss handed
// on as "魔界右使" is searched as "世界首领魔教右" by the scheduler and as "世界首领魔界右" inside an event.
struct BossAnnouncement {
  // Shared by all rows of a family, so switching it off skips the whole group whatever the single
  // boss options say.
  std::string_view group_option;
  std::string_view boss_option;
  std::string_view search;  // what the scheduler looks for
  std::string_view search_in_event;
  std::string_view line;           // logged by the scheduler
  std::string_view line_in_event;  // empty: nothing is logged
  // A sum of the step bits: kI | kD | kP is 1 + 4 + 8 = 13, and a world row adds kW for 29.
  unsigned prep;
  unsigned prep_in_event;
  // Needed besides the name because names repeat across families: "魔界左使" is both a border and a
  // world boss.
  Family family;
  std::string_view boss;  // the name handed to the entry routine
};

// Group by group (border, world, faction, envoy); the order is the order of the walk.
constexpr BossAnnouncement kBossAnnouncements[] = {
    {"选择框_边境首领", "选择框_边境掌门师太", "边境首领掌门", "边境首领掌门",
     "击杀BOSS边境首领-----掌门师太", "限时活动中。。。击杀BOSS边境首领-----掌门师太", kI | kD | kP,
     kE | kP, Family::kBorder, "掌门师太"},
    {"选择框_边境首领", "选择框_边境魔界左使", "边境首领魔教左", "边境首领魔教左",
     "击杀BOSS边境首领-----魔界左使", "限时活动中。。。击杀BOSS边境首领-----魔界左使", kI | kD | kP,
     kE | kP, Family::kBorder, "魔界左使"},
    {"选择框_边境首领", "选择框_边境魔界右使", "边境首领魔教右", "边境首领魔教右",
     "击杀BOSS边境首领-----魔界右使", "限时活动中。。。击杀BOSS边境首领------魔界右使",
     kI | kD | kP, kE | kP, Family::kBorder, "魔界右使"},
    {"选择框_边境首领", "选择框_边境掌火王", "边境首领掌火", "边境首领掌火",
     "击杀BOSS边境首领-----掌火王", "限时活动中。。。击杀BOSS边境首领-----掌火王", kD | kP, kE | kP,
     Family::kBorder, "掌火王"},
    {"选择框_边境首领", "选择框_边境功德王", "边境首领功德", "边境首领功德",
     "击杀BOSS边境首领-----功德王", "限时活动中。。。击杀BOSS边境首领-----功德王", kD | kP, kE | kP,
     Family::kBorder, "功德王"},
    {"选择框_边境首领", "选择框_边境智慧王", "边境首领智慧", "边境首领智慧",
     "击杀BOSS边境首领-----智慧王", "限时活动中。。。击杀BOSS边境首领-----智慧王", kD | kP, kE | kP,
     Family::kBorder, "智慧王"},
    {"选择框_世界首领", "选择框_世界蛛女", "世界蛛女", "世界蛛女", "击杀BOSS世界首领-----蛛女",
     "限时活动中。。。击杀BOSS世界首领-----蛛女", kI | kD | kP | kW, kE | kP | kW, Family::kWorld,
     "蛛女"},
    {"选择框_世界首领", "选择框_世界幅王", "世界蝠王", "世界蝠王", "击杀BOSS世界首领-----蝠王",
     "限时活动中。。。击杀BOSS世界首领-----蝠王", kI | kD | kP | kW, kE | kP | kW, Family::kWorld,
     "蝠王"},
    {"选择框_世界首领", "选择框_世界狮王", "世界狮", "世界狮王", "击杀BOSS世界首领-----狮王",
     "限时活动中。。。击杀BOSS世界首领-----狮王", kI | kD | kP | kW, kE | kP | kW, Family::kWorld,
     "狮王"},
    {"选择框_世界首领", "选择框_世界鹰王", "世界鹰", "世界鹰王", "击杀BOSS世界首领-----鹰王",
     "限时活动中。。。击杀BOSS世界首领-----鹰王", kI | kD | kP | kW, kE | kP | kW, Family::kWorld,
     "鹰王"},
    {"选择框_世界首领", "选择框_世界龙王", "世界龙", "世界龙王", "击杀BOSS世界首领-----龙王", "",
     kI | kD | kP | kW, kE | kP | kW, Family::kWorld, "龙王"},
    {"选择框_世界首领", "选择框_世界魔界右使", "世界首领魔教右", "世界首领魔界右",
     "击杀BOSS世界首领-----魔教右使", "限时活动中。。。击杀BOSS世界首领-----魔界右使",
     kI | kD | kP | kW, kE | kP | kW, Family::kWorld, "魔界右使"},
    {"选择框_世界首领", "选择框_世界魔界左使", "世界首领魔教左", "世界首领魔界左",
     "击杀BOSS世界首领-----魔教左使", "限时活动中。。。击杀BOSS世界首领-----魔界左使",
     kI | kD | kP | kW, kE | kP | kW, Family::kWorld, "魔界左使"},
    {"选择框_世界首领", "选择框_世界混元手", "世界混元手", "世界混元手",
     "击杀BOSS世界首领-----混元手", "限时活动中。。。击杀BOSS世界首领-----混元手",
     kI | kD | kP | kW, kE | kP | kW, Family::kWorld, "混元手"},
    {"选择框_飞羽帮", "选择框_飞羽帮程堂主", "飞羽程", "飞羽程", "击杀BOSS飞羽帮首领-----程堂主",
     "限时活动中。。。击杀BOSS飞羽帮首领-----程堂主", kI | kD | kP, kE | kP, Family::kFaction,
     "程堂主"},
    {"选择框_飞羽帮", "选择框_飞羽帮高堂主", "飞羽高", "飞羽高", "击杀BOSS飞羽帮首领-----高堂主",
     "限时活动中。。。击杀BOSS飞羽帮首领-----高堂主", kI | kD | kP, kE | kP, Family::kFaction,
     "高堂主"},
    {"选择框_飞羽帮", "选择框_飞羽帮常堂主", "飞羽常", "飞羽常", "击杀BOSS飞羽帮首领-----常堂主",
     "限时活动中。。。击杀BOSS飞羽帮首领-----常堂主", kI | kD | kP, kE | kP, Family::kFaction,
     "常堂主"},
    {"选择框_飞羽帮", "选择框_飞羽帮封堂主", "飞羽封", "飞羽封", "击杀BOSS飞羽帮首领-----封堂主",
     "限时活动中。。。击杀BOSS飞羽帮首领-----封堂主", kI | kD | kP, kE | kP, Family::kFaction,
     "封堂主"},
    {"选择框_飞羽帮", "选择框_飞羽帮白堂主", "飞羽白", "飞羽白", "击杀BOSS飞羽帮首领-----白堂主",
     "限时活动中。。。击杀BOSS飞羽帮首领-----白堂主", kI | kD | kP, kE | kP, Family::kFaction,
     "白堂主"},
    {"选择框_波斯", "选择框_波斯云使者", "波斯云", "波斯云", "击杀BOSS波斯首领-----云使者",
     "限时活动中。。。击杀BOSS波斯首领-----云使者", kI | kD | kP, kE | kP, Family::kEnvoy,
     "云使者"},
    {"选择框_波斯", "选择框_波斯风使者", "波斯风", "波斯风", "击杀BOSS波斯首领-----风使者",
     "限时活动中。。。击杀BOSS波斯首领-----风使者", kI | kD | kP, kE | kP, Family::kEnvoy,
     "风使者"},
    {"选择框_波斯", "选择框_波斯月使者", "波斯月", "波斯月", "击杀BOSS波斯首领-----月使者",
     "限时活动中。。。击杀BOSS波斯首领-----月使者", kI | kD | kP, kE | kP, Family::kEnvoy,
     "月使者"},
};

// Each bit is tested on its own, so 26 (kE | kP | kW) runs LeaveTimedEvent,
// LeaveBorderMapAndPanels and LeaveWilderness and skips the other two.
void Leave(Script& s, unsigned steps) {
  if (steps & kI) LeaveIceFireIsland(s);
  if (steps & kE) LeaveTimedEvent(s);
  if (steps & kD) LeaveDungeon(s);
  if (steps & kP) LeaveBorderMapAndPanels(s);
  if (steps & kW) LeaveWilderness(s);
}

// A new family needs a case here as well as a name in kFamilyNames; without the case the call
// would return with no hunt, after the character had already left its place.
void Hunt(Script& s, Family family, std::string_view boss) {
  switch (family) {
    case Family::kBorder:
      return HuntBorderBoss(s, boss);
    case Family::kWorld:
      return HuntWorldBoss(s, boss);
    case Family::kFaction:
      return HuntFactionBoss(s, boss);
    case Family::kEnvoy:
      return HuntEnvoyBoss(s, boss);
  }
}

}  // namespace

void HuntAnnouncedBosses(Script& s, AnnouncementCheck check) {
  const bool in_event = check == AnnouncementCheck::kInEvent;
  for (const BossAnnouncement& b : kBossAnnouncements) {
    // Options are read afresh for every boss: a hunt may run long.
    if (!s.On(b.group_option) || !s.On(b.boss_option)) continue;
    // The screen is read when the row's turn comes, so an announcement that appears during an
    // earlier hunt is still caught if its row lies further down, while one that has gone by then
    // is passed over.
    const FindResult r = FindStrFast(s, screen::kChatArea, in_event ? b.search_in_event : b.search,
                                     kAnnouncementColor);
    // Inside an event a match on the area's edge does not count.
    if (in_event ? !found(r) : !AtOrPastOrigin(r)) continue;
    const std::string_view line = in_event ? b.line_in_event : b.line;
    // An empty line silences only the log; 龙王 inside an event is still left for and hunted.
    if (!line.empty()) s.Log(line);
    // Runs before Journaled, so the leave steps lie outside the journaled action, which covers the
    // hunt alone.
    Leave(s, in_event ? b.prep_in_event : b.prep);
    Journaled(s, ActivityKind::kBoss, b.boss, kFamilyNames[static_cast<int>(b.family)],
              [&] { Hunt(s, b.family, b.boss); });
  }
}

}  // namespace qelvo
