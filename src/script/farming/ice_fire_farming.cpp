#include "script/farming/ice_fire_farming.h"

#include <string_view>

#include "automation/primitives.h"
#include "script/bosses/border.h"
#include "script/events/timed_events.h"
#include "script/guards/auto_farm.h"
#include "script/guards/checks.h"
#include "script/guards/panels.h"
#include "script/guards/popups.h"
#include "script/guards/position.h"
#include "script/guards/revive.h"
#include "script/guards/skills.h"

namespace qelvo {
namespace {

using guards::kDelta;

constexpr std::string_view kMapNameColor = "ffffff-030303";
// The map name at the top right, in the two strips the game's pages are read in.
constexpr Region kMapNameAtStart{892, 0, 1079, 51};
constexpr Region kMapNameFarming{877, 0, 1078, 49};
constexpr std::string_view kIce = "冰";
constexpr std::string_view kIceOrFire = "冰|火";

// The island's border bosses, rows of the border small map.
struct IslandBoss {
  std::string_view option;
  Region killable;  // the killable mark
  Region green;     // the green mark, where the killable mark is missing
  Point row;        // clicked to walk there
  std::string_view name;
  Region kill_row;  // what KillBorderBoss is given
  Point kill_at;
  std::string_view killable_log;
  std::string_view green_log;
};
// clang-format off
constexpr IslandBoss kIslandBosses[] = {
    {"选择框_边境掌火王", {933, 430, 980, 455}, {933, 430, 980, 455}, {876, 444}, "掌火王",  {929, 429, 979, 453}, {876, 440}, "发现边境BOSS掌火王前往击杀中了。。。。。。。。！！",  "发现边境BOSS掌火王前往击杀。。。。。。。。------"},
    {"选择框_边境功德王", {933, 449, 980, 472}, {940, 449, 980, 472}, {876, 460}, "功德王",  {929, 450, 979, 471}, {876, 460}, "发现边境BOSS功德王前往击杀中了。。。。。。。。！！",  "发现边境BOSS功德王前往击杀。。。。。。。。------"},
    {"选择框_边境智慧王", {933, 470, 980, 488}, {933, 470, 980, 488}, {876, 480}, "智慧王", {929, 469, 979, 491}, {876, 480}, "发现边境BOSS智慧王前往击杀中了。。。。。。。。！！", "发现边境BOSS智慧王前往击杀。。。。。。。。------"},
};
// clang-format on
// The fire king's key (the first row) also switches the island's boss hunt as a whole.
constexpr std::string_view kBossHuntOption = "选择框_边境掌火王";
constexpr std::string_view kKillableMarks =
    "可击杀零.bmp|可击杀零1.bmp|可击杀零2.bmp|可击杀零3.bmp|可击杀零5.bmp";
constexpr std::string_view kGreenMark = "00ff00-030303";

constexpr Region kBorderSmallMapArea{824, 205, 1083, 492};
constexpr std::string_view kBorderSmallMaps =
    "小边境地图.bmp|小边境地图1.bmp|小边境地图2.bmp|小边境地图3.bmp|小边境地图4.bmp|小边境地图5."
    "bmp";
static_assert(guards::kFoldOutArrows == "打开地图.bmp|打开地图1.bmp|打开地图2.bmp|打开地图4.bmp");

constexpr Region kAutoFarmArea{269, 99, 821, 410};
constexpr std::string_view kAutoFarm =
    "自动挂机中.bmp|自动挂机中1.bmp|自动挂机中2.bmp|自动挂机中3.bmp|自动挂机中4.bmp";
constexpr int kAutoFarmKey = 65;

// clang-format off
constexpr std::string_view kRewardButtons = "领取奖励.bmp|领取奖励1.bmp|单倍领取.bmp|领取帮会奖励.bmp|领取帮会奖励1.bmp|领取边境奖励.bmp|领取边境奖励1.bmp";
// clang-format on

constexpr int kPassesBeforeTasks = 60;

bool MapNameShows(Script& s, Region strip, std::string_view words, float similarity = 1.0f) {
  return found(FindStrFast(s, strip, words, kMapNameColor, similarity));
}

enum class Visit { kStart, kAfterDeath };

// Walks to the island's golden spot through the island map, picking the player's points.
void GoToGoldenSpot(Script& s, Visit visit) {
  FindResult spot;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    ClickAt(s, 896, 10);
    if (visit == Visit::kStart) s.Log("打开冰火岛地图。。。。。。");
    Delay(s, 500);
    spot = FindStrFast(s, {755, 54, 1025, 634}, "黄金挂", "b3ac9a-030303", 0.9f);
    s.Log(visit == Visit::kStart ? "冰火岛寻找黄金挂机点中。。。。。。"
                                 : "寻找黄金挂机点中。。。。。。");
  } while (spot.x < 0);
  for (const FarmPoint& point : kIslandFarmPoints) {
    if (!s.On(point.option)) continue;
    Delay(s, 300);
    ClickAt(s, point.at.x, point.at.y);
  }
  ClickAt(s, 1031, 7);
  Delay(s, 10000);
  WaitWhileMoving(s);
}

// Enters the island through the world map, waiting without limit at each step.
void TravelToIsland(Script& s) {
  FindResult r;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    ClickAt(s, 796, 22);
    Delay(s, 500);
    r = FindPic(s, {407, 0, 686, 94}, "国战地图.bmp", kDelta);
    s.Log("打开地图进入冰火岛。");
  } while (r.x < 0);
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 200);
    ClickAt(s, 542, 312);
    Delay(s, 1000);
    r = FindStrFast(s, kMapNameAtStart, kIce, kMapNameColor);
    s.Log("进入冰火岛中。。。。。。。");
  } while (r.x < 0);
}

void HuntIslandBosses(Script& s) {
  if (!MapNameShows(s, kMapNameFarming, kIceOrFire)) return;
  const FindResult map = FindPic(s, kBorderSmallMapArea, kBorderSmallMaps, kDelta);
  if (!found(map)) return;
  const FindResult arrow =
      FindPic(s, {map.x - 5, map.y - 10, map.x + 120, map.y + 31}, guards::kFoldOutArrows, kDelta);
  if (found(arrow)) {
    s.Log("打开边境小地图");
    ClickAt(s, arrow.x + 4, arrow.y + 5);
    Delay(s, 500);
  }
  if (!s.On(kBossHuntOption)) return;
  for (const IslandBoss& boss : kIslandBosses) {
    if (!s.On(boss.option)) continue;
    std::string_view log;
    if (found(FindPic(s, boss.killable, kKillableMarks, "333333")))
      log = boss.killable_log;
    else if (found(FindColor(s, boss.green, kGreenMark)))
      log = boss.green_log;
    else
      continue;
    s.Log(log);
    ClickAt(s, boss.row.x, boss.row.y);
    KillBorderBoss(s, boss.name, boss.kill_row, boss.kill_at);
  }
}

void ClaimRewards(Script& s) {
  const FindResult single = FindStrFast(s, {297, 327, 630, 495}, "单倍", "f3aa55-000000");
  if (found(single)) {
    s.Log("点击单倍领取");
    ClickAt(s, single.x + 10, single.y + 5);
  }
  const FindResult reward = FindPic(s, {297, 233, 630, 460}, kRewardButtons, kDelta);
  if (found(reward)) {
    s.Log("领取奖励");
    ClickAt(s, reward.x + 10, reward.y + 5);
  }
}

}  // namespace

void IceFireIsland(Script& s) {
  Delay(s, 200);
  if (!MapNameShows(s, kMapNameAtStart, kIce)) {
    OpenTaskList(s);
    const FindResult entry = FindStrFast(s, {827, 210, 1065, 409}, "冰火", "00ff00-030303");
    if (found(entry))
      ClickAt(s, entry.x + 10, entry.y + 4);
    else
      TravelToIsland(s);
  }
  GoToGoldenSpot(s, Visit::kStart);

  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    HuntIslandBosses(s);
    // Revived at the island's revival point, the character walks back to its spot; elsewhere it
    // farms where it stands until the task list sends it here again.
    if (ReviveNormally(s, 4000) && MapNameShows(s, kMapNameAtStart, kIceOrFire, 0.9f))
      GoToGoldenSpot(s, Visit::kAfterDeath);
    CastSkills(s);
    s.Log("技能释放杀怪中。。。。。。。。。");
    ClaimRewards(s);
    s.Log("冰火岛挂机中。。黄金地点杀怪中。。。");
    if (found(FindPic(s, kAutoFarmArea, kAutoFarm, "444444"))) {
      s.Log("冰火岛开始自动挂机中。。。。.....");
    } else {
      KeyPress(s, kAutoFarmKey);
      s.Log("防卡冰火岛开始自动挂机中。。。。");
    }
    if (pass == kPassesBeforeTasks) {
      StartAutoFarm(s);
      s.Log("任务检测程序开始运行。。。。。。。。。。。。。。。。");
      HandBack(s);
    }
  }
}

}  // namespace qelvo
