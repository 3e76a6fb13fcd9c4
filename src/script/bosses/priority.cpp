#include "script/bosses/priority.h"

#include <span>
#include <string>

#include "core/clock.h"
#include "script/bosses/border.h"
#include "script/bosses/boss_hall.h"
#include "script/bosses/envoy.h"
#include "script/bosses/faction.h"
#include "script/bosses/field.h"
#include "script/bosses/priority_leave.h"
#include "script/bosses/priority_maps.h"
#include "script/bosses/world.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/guards/shield.h"
#include "script/screen.h"

namespace qelvo {
namespace {

constexpr std::string_view kWhite = "ffffff-030303";

// The map name at the top right: the border maps, then the faction and envoy maps.
bool BorderMapShows(Script& s, std::string_view name) {
  return found(FindStrFast(s, {877, 0, 1078, 49}, name, kWhite));
}
bool BossMapShows(Script& s, std::string_view name) {
  return found(FindStrFast(s, {880, 0, 1087, 43}, name, kWhite));
}

void OpenHall(Script& s) {
  if (found(FindHallHeader(s))) {
    ClearPopups(s);
    s.Log("已经打开首领大厅。。。。。");
    return;
  }
  // No limit: only the stop button ends a wait for a hall that never opens.
  FindResult header;
  do {
    ClearPopups(s);
    ClickAt(s, 722, 30);
    Delay(s, 300);
    header = FindHallHeader(s);
  } while (missed(header));
}

// The minutes at which the field bosses spawn.
constexpr int kFieldBossMinutes[] = {1029, 1030, 1429, 1430, 1829, 1830, 2229, 2230};

void HuntFieldBossesAtTheirHour(Script& s) {
  if (!s.On("选择框_野外BOSS")) return;
  const int now = ClockNumber(s.clock().Now());
  bool hour = false;
  for (int m : kFieldBossMinutes) hour = hour || m == now;
  if (!hour) return;
  s.Log("。。限时活动中。。。击杀BOSS野外首领");
  LeaveTimedEvent(s);
  LeaveDungeon(s);
  LeaveBorderMapAndPanels(s);
  Journaled(s, ActivityKind::kBoss, "野外首领", "野外", [&] {
    HuntFieldBosses(s);
    s.Log("发现野外首领可击杀");
    Delay(s, 200);
    KillChosenFieldBoss(s);
  });
}

// The hall's list steps down one row per click at its lower arrow, and back up at its upper one.
constexpr Point kListDown{476, 570};
constexpr Point kListUp{476, 138};

void ClickTimes(Script& s, Point p, int times) {
  for (int i = 0; i < times; ++i) ClickAt(s, p.x, p.y);
}

// One boss of a hall tab: under its option, step the list down `steps` times (then wait 500)
// and hand the list text to the tab's travel routine, for the family member `boss`.
struct HallBoss {
  std::string_view option;
  std::string_view boss;  // the family member; unused by the single world routine
  std::string_view list_text;
  int steps = 0;
};

struct HallTab {
  std::string_view group_option;
  Point tab;
  bool wait_after_sweep;
  void (*travel)(Script&, std::string_view boss, std::string_view list_text);
  std::span<const HallBoss> bosses;
};

// clang-format off
constexpr HallBoss kFactionBosses[] = {
    {"选择框_飞羽帮程堂主", "程堂主", "程"}, {"选择框_飞羽帮高堂主", "高堂主", "高"}, {"选择框_飞羽帮常堂主", "常堂主", "常"},
    {"选择框_飞羽帮封堂主", "封堂主", "封"}, {"选择框_飞羽帮白堂主", "白堂主", "白"},
};
constexpr HallBoss kEnvoyBosses[] = {
    {"选择框_波斯云使者", "云使者", "云"}, {"选择框_波斯风使者", "风使者", "风"}, {"选择框_波斯月使者", "月使者", "月"},
};
// The bat king's option is spelled "幅王"; its list text is the real glyph.
constexpr HallBoss kWorldBosses[] = {
    {"选择框_世界蛛女", {}, "蛛"}, {"选择框_世界幅王", {}, "蝠"}, {"选择框_世界狮王", {}, "狮"}, {"选择框_世界鹰王", {}, "鹰"},
    {"选择框_世界龙王", {}, "龙"}, {"选择框_世界魔界右使", {}, "魔界右使", 10}, {"选择框_世界魔界左使", {}, "魔界左使", 10}, {"选择框_世界混元手", {}, "混", 16},
};
constexpr HallBoss kBorderBosses[] = {
    {"选择框_边境掌门师太", "掌门师太", "掌门"}, {"选择框_边境魔界左使", "魔界左使", "魔教左使"}, {"选择框_边境魔界右使", "魔界右使", "魔教右使"},
    {"选择框_边境掌火王", "掌火王", "掌火王"}, {"选择框_边境功德王", "功德王", "功"}, {"选择框_边境智慧王", "智慧王", "智", 10},
};
// clang-format on

void TravelToWorld(Script& s, std::string_view, std::string_view list_text) {
  TravelToWorldBoss(s, list_text);
}

constexpr HallTab kFactionTab{
    "选择框_飞羽帮", {369, 88}, true, TravelToFactionBoss, kFactionBosses};
constexpr HallTab kEnvoyTab{"选择框_波斯", {480, 88}, true, TravelToEnvoyBoss, kEnvoyBosses};
constexpr HallTab kWorldTab{"选择框_世界首领", {594, 88}, true, TravelToWorld, kWorldBosses};
constexpr HallTab kBorderTab{
    "选择框_边境首领", {706, 88}, false, TravelToBorderBoss, kBorderBosses};

// The journal's boss family of a tab: its option's title without "首领" ("边境", "世界").
constexpr std::string_view FamilyOf(const HallTab& t) {
  std::string_view title = OptionTitle(t.group_option);
  if (title.ends_with("首领")) title.remove_suffix(std::string_view("首领").size());
  return title;
}

// Returns whether the tab was looked at.
bool WalkTab(Script& s, const HallTab& t) {
  if (!s.On(t.group_option)) return false;
  ClickAt(s, t.tab.x, t.tab.y);
  SweepBossHallPopups(s);
  if (t.wait_after_sweep) Delay(s, 500);
  for (const HallBoss& b : t.bosses) {
    if (!s.On(b.option)) continue;
    if (b.steps > 0) {
      ClickTimes(s, kListDown, b.steps);
      Delay(s, 500);
    }
    Journaled(s, ActivityKind::kBoss, b.boss.empty() ? b.list_text : b.boss, FamilyOf(t),
              [&] { t.travel(s, b.boss, b.list_text); });
  }
  return true;
}

// The other server's border bosses, at the top of the border tab.
struct OtherServerBoss {
  std::string_view option;
  std::string_view boss;
  std::string_view log;
};
constexpr OtherServerBoss kOtherServerBosses[] = {
    {"选择框_边境掌门师太", "掌门师太", "查看别服BOSS边境首领-----掌门师太。"},
    {"选择框_边境魔界左使", "魔界左使", "查看别服BOSS边境首领-----魔界左使。"},
    {"选择框_边境魔界右使", "魔界右使", "查看别服BOSS边境首领-----魔界右使。"}};

void WalkBorderTab(Script& s) {
  if (!WalkTab(s, kBorderTab)) return;
  // Back to the top of the list, whatever was stepped down.
  ClickTimes(s, kListUp, 10);
  for (const OtherServerBoss& b : kOtherServerBosses) {
    if (!s.On(b.option)) continue;
    Journaled(s, ActivityKind::kBoss, b.boss, "边境",
              [&] { CheckOtherServerBorderBoss(s, b.boss); });
    s.Log(b.log);
  }
}

}  // namespace

void CheckPriorityBosses(Script& s) {
  EnableShield(s);
  ClearPopups(s);
  CloseStrongerList(s);

  // Map half: the character may already stand in a boss map.
  constexpr ActivityKind kBoss = ActivityKind::kBoss;
  if (BorderMapShows(s, "蛮荒之地"))
    Journaled(s, kBoss, "蛮荒之地", "边境", [&] { RunBorderMapPass(s, BorderMap::kWilds, {}); });
  if (BorderMapShows(s, "冰火"))
    Journaled(s, kBoss, "冰火", "边境", [&] { RunBorderMapPass(s, BorderMap::kIceFire, {}); });
  if (BossMapShows(s, "飞羽帮"))
    Journaled(s, kBoss, "地图", "飞羽帮", [&] { RunFactionMapPass(s); });
  if (BossMapShows(s, "波斯")) Journaled(s, kBoss, "地图", "波斯", [&] { RunEnvoyMapPass(s); });

  // Hall half.
  CloseStrongerList(s);
  OpenHall(s);
  s.Log("查看是否有BOSS可击杀。。。。。");
  HuntFieldBossesAtTheirHour(s);
  WalkTab(s, kFactionTab);
  WalkTab(s, kEnvoyTab);
  WalkTab(s, kWorldTab);
  WalkBorderTab(s);
  Delay(s, 300);
  // Closes the hall.
  ClickAt(s, 929, 62);
}

}  // namespace qelvo
