#include "script/bosses/priority_maps.h"

#include <span>

#include "script/bosses/border.h"
#include "script/bosses/envoy.h"
#include "script/bosses/faction.h"
#include "script/guards/checks.h"
#include "script/screen.h"

namespace qelvo {
namespace {

// Where the small maps of the boss maps sit at the right edge.
constexpr Region kSmallMapArea{824, 205, 1083, 492};
constexpr std::string_view kBorderSmallMaps =
    "小边境地图.bmp|小边境地图1.bmp|小边境地图2.bmp|小边境地图3.bmp|小边境地图4.bmp|小边境地图5."
    "bmp";
static_assert(guards::kFoldOutArrows == "打开地图.bmp|打开地图1.bmp|打开地图2.bmp|打开地图4.bmp");
constexpr std::string_view kGreen = "00ff00-030303";
// The killable marks beside the rows are always matched loosely.
constexpr std::string_view kMarkDelta = "333333";

// Unfolds a small map found at `map` when its fold arrow shows in the strip along its title.
void Unfold(Script& s, FindResult map, std::string_view delta, std::string_view log) {
  const Region strip{map.x - 5, map.y - 10, map.x + 120, map.y + 31};
  const FindResult arrow = FindPic(s, strip, guards::kFoldOutArrows, delta);
  if (!found(arrow)) return;
  s.Log(log);
  ClickAt(s, arrow.x + 4, arrow.y + 5);
  Delay(s, 1000);
}

// One boss row of a border small map.
struct BorderRow {
  std::string_view option;
  Region templates;  // where the killable templates are looked for
  Region colour;     // where the green dot is looked for
  Point click;       // the row, clicked before the kill
  std::string_view name;
  Region row;
  Point at;
  std::string_view template_log;
  std::string_view colour_log;
};

// clang-format off
constexpr BorderRow kWildsRows[] = {
    {"选择框_边境掌门师太", {933, 442, 980, 462}, {933, 442, 980, 462}, {881, 451}, "掌门师太", {932, 441, 978, 463}, {883, 450}, "发现边境BOSS掌门师太前往击杀中了。。。。。。。。！！", "发现边境BOSS掌门师太前往击杀。。。。。。。。------"},
    {"选择框_边境魔界左使", {933, 460, 980, 481}, {933, 460, 980, 481}, {876, 470}, "魔教左使", {932, 460, 978, 480}, {883, 470}, "发现边境BOSS魔教左使前往击杀中了。。。。。。。。！！", "发现边境BOSS魔教左使前往击杀。。。。。。。。------"},
    // The dot is looked for from 8 pixels higher than the templates.
    {"选择框_边境魔界右使", {933, 478, 980, 499}, {933, 470, 980, 499}, {880, 488}, "魔教右使", {932, 478, 978, 500}, {883, 490}, "发现边境BOSS魔教右使前往击杀中了。。。。。。。。！！", "发现边境BOSS魔教右使前往击杀。。。。。。。。------"},
};
constexpr BorderRow kIceFireRows[] = {
    {"选择框_边境掌火王", {933, 430, 980, 455}, {933, 430, 980, 455}, {876, 444}, "掌火王", {929, 429, 979, 453}, {876, 440}, "发现边境BOSS掌火王前往击杀中了。。。。。。。。！！", "发现边境BOSS掌火王前往击杀。。。。。。。。------"},
    // The dot is looked for from 7 pixels further right than the templates.
    {"选择框_边境功德王", {933, 449, 980, 472}, {940, 449, 980, 472}, {876, 460}, "功德王", {929, 450, 979, 471}, {876, 460}, "发现边境BOSS功德王前往击杀中了。。。。。。。。！！", "发现边境BOSS功德王前往击杀。。。。。。。。------"},
    {"选择框_边境智慧王", {933, 470, 980, 488}, {933, 470, 980, 488}, {876, 480}, "智慧王", {929, 469, 979, 491}, {876, 480}, "发现边境BOSS智慧王前往击杀中了。。。。。。。。！！", "发现边境BOSS智慧王前往击杀。。。。。。。。------"},
};
// clang-format on

constexpr std::string_view kBorderKillable =
    "可击杀零.bmp|可击杀零1.bmp|可击杀零2.bmp|可击杀零3.bmp|可击杀零5.bmp";

void TryBorderRow(Script& s, const BorderRow& r) {
  if (found(FindPic(s, r.templates, kBorderKillable, kMarkDelta))) {
    s.Log(r.template_log);
  } else if (found(FindColor(s, r.colour, kGreen))) {
    s.Log(r.colour_log);
  } else {
    return;
  }
  ClickAt(s, r.click);
  KillBorderBoss(s, r.name, r.row, r.at);
}

// One boss row of the faction or the envoy small map.
struct MapRow {
  std::string_view option;
  Region row;
  std::string_view name;
  Point at;
  std::string_view word_log;      // when the green "已" shows
  std::string_view template_log;  // when the killable template shows
};

// clang-format off
constexpr MapRow kFactionRows[] = {
    {"选择框_飞羽帮程堂主", {998, 324, 1038, 355}, "程堂主", {929, 345}, "发现飞羽帮程堂主可击杀。。。。。。。。", "发现飞羽帮程堂主可击杀。。。。。。。。"},
    {"选择框_飞羽帮高堂主", {998, 357, 1038, 381}, "高堂主", {927, 372}, "发现飞羽帮高堂主可击杀。。。。。。。。", "发现飞羽帮高堂主可击杀。。。。。。。。"},
    {"选择框_飞羽帮常堂主", {998, 383, 1038, 411}, "常堂主", {928, 398}, "发现飞羽帮常堂主可击杀。。。。。。。。", "发现飞羽帮常堂主可击杀。。。。。。。。"},
    {"选择框_飞羽帮封堂主", {998, 413, 1038, 438}, "封堂主", {929, 425}, "发现飞羽帮封堂主可击杀。。。。。。。。", "发现飞羽帮封堂主可击杀。。。。。。。。"},
    {"选择框_飞羽帮白堂主", {998, 439, 1038, 468}, "白堂主", {928, 453}, "发现飞羽帮白堂主可击杀。。。。。。。。", "发现飞羽帮白堂主可击杀。。。。。。。。"},
};
constexpr MapRow kEnvoyRows[] = {
    {"选择框_波斯云使者", {998, 328, 1038, 354}, "云使者", {929, 343}, "发现波斯三使----云使者可击杀。。。。。。。。", "前往波斯三使----云使者可击杀。。。。。。。。，，，，"},
    {"选择框_波斯风使者", {998, 357, 1038, 382}, "风使者", {929, 373}, "发现波斯三使----风使者可击杀。。。。。。。。", "前往波斯三使----风使者可击杀。。。。。。。。，，，，"},
    {"选择框_波斯月使者", {998, 386, 1038, 411}, "月使者", {929, 398}, "发现波斯三使----月使者可击杀。。。。。。。。", "前往波斯三使----月使者可击杀。。。。。。。。，，，，"},
};
// clang-format on

// What sets the envoy map apart from the faction map.
struct BossMap {
  std::string_view enter_log;
  std::string_view small_map;
  std::string_view group_option;
  std::string_view killable;  // the template looked for when "已" is not there
  int click_dy;               // the row is clicked at the mark moved by (-77, click_dy)
  void (*kill)(Script&, Region, std::string_view, Point);
  std::span<const MapRow> rows;
};

constexpr BossMap kFactionMap{
    "进入飞羽帮------BOSS地图中。。。。",
    "分舵.bmp",
    "选择框_飞羽帮",
    "飞羽帮击杀4.bmp|飞羽帮封.bmp|飞羽帮常.bmp|飞羽帮程.bmp|飞羽帮程1.bmp|飞羽帮高.bmp",
    7,
    KillFactionBoss,
    kFactionRows};
constexpr BossMap kEnvoyMap{"进入波斯三使------BOSS地图中。。。。",
                            "波斯地图.bmp",
                            "选择框_波斯",
                            "波斯0.bmp",
                            5,
                            KillEnvoyBoss,
                            kEnvoyRows};

void RunMapPass(Script& s, const BossMap& m) {
  s.Log(m.enter_log);
  const FindResult map = FindPic(s, kSmallMapArea, m.small_map, guards::kDelta);
  if (!found(map)) return;
  // Both maps log the Persian line when they unfold.
  Unfold(s, map, guards::kDelta, "打开波斯小地图");
  if (s.On(m.group_option)) {
    for (const MapRow& r : m.rows) {
      if (!s.On(r.option)) continue;
      FindResult mark = FindStrFast(s, r.row, "已", kGreen);
      std::string_view log = r.word_log;
      if (!found(mark)) {
        mark = FindPic(s, r.row, m.killable, kMarkDelta);
        log = r.template_log;
      }
      if (!found(mark)) continue;
      s.Log(log);
      ClickAt(s, mark.x - 77, mark.y + m.click_dy);
      m.kill(s, r.row, r.name, r.at);
    }
  }
  // The small map's leave button.
  ClickAt(s, 960, 488);
  Delay(s, 3000);
}

}  // namespace

bool RunBorderMapPass(Script& s, BorderMap map, SmallMapLook look) {
  Delay(s, look.wait_ms);
  const FindResult small = FindPic(s, kSmallMapArea, kBorderSmallMaps, look.delta);
  if (!found(small)) return false;
  Unfold(s, small, look.delta, "打开边境小地图");
  const std::span<const BorderRow> rows =
      map == BorderMap::kWilds ? std::span<const BorderRow>(kWildsRows) : kIceFireRows;
  // The first row's option gates the other two.
  if (s.On(rows[0].option)) {
    for (const BorderRow& r : rows)
      if (s.On(r.option)) TryBorderRow(s, r);
  }
  // The small map's leave button.
  ClickAt(s, screen::kSmallMapLeave);
  Delay(s, 3000);
  return true;
}

void RunFactionMapPass(Script& s) {
  RunMapPass(s, kFactionMap);
}
void RunEnvoyMapPass(Script& s) {
  RunMapPass(s, kEnvoyMap);
}

}  // namespace qelvo
