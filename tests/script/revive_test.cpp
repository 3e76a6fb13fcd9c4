// Death and revival against small simulated screens: the death dialog, the revive buttons, the
// revive options and the small map of the work area, with exact traces.
#include "script/guards/revive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// Runs the revive routines on simulated screens and compares the clicks, log lines, virtual time
// and search count each leaves behind. Small builders place the things on screen, options are set
// on the fixture before the run, and the Forms table lets one test body cover the four routines
// that return nothing. Expected times follow one sum: a press is recorded 120 ms after it starts,
// takes 230 ms in all and is then followed by a wait, usually a second, so the next step starts
// 1230 ms later. No scene passes a rule for clicks, so a press does not take the dialog or the
// buttons away.
constexpr const char* kDead = "死亡";
constexpr const char* kRevived = "复活";
constexpr const char* kOnTheSpot = "单选框_原地复活";
constexpr const char* kAtRevivalPoint = "单选框_普通复活";

// Traces compare messages character for character, so the trailing dots are what separates the
// line of Revive from that of ReviveNoMap.
constexpr const char* kBorderLog = "死亡复活处理.....";
constexpr const char* kNoMapLog = "死亡复活处理";
constexpr const char* kPersianLog = "波斯死亡复活处理";
constexpr const char* kBorderMapLog = "打开边境小地图.....";
constexpr const char* kFactionMapLog = "打开飞羽帮小地图.....";
constexpr const char* kPersianMapLog = "打开波斯小地图";
constexpr const char* kNormalLog = "死亡复活处理";

Thing Dialog(const char* word = kDead) {
  return Thing::Text(word, 500, 200, "996633", "dialog");
}
// One pixel at (530, 280) stands for both buttons. Presses are expected at (535, 289) for on the
// spot and at (535, 356) for the revival point.
Thing Buttons() {
  return Thing::Pixel("f3aa55", 530, 280, "buttons");
}
// A small map entry at (900, 300) and a fold-out arrow at the left end of its strip.
Thing Map(const std::string& name) {
  return Thing::Pic(name, 900, 300);
}
// The arrow sits 4 left of and 8 above the entry placed by Map. A press on it lands 5 right and 6
// below its corner, at (901, 298), so a trace shows that the arrow was pressed and not the entry.
Thing Arrow(const char* name = "打开地图4.bmp") {
  return Thing::Pic(name, 896, 292);
}
// A template of the same family that the list does not name: "x.bmp" becomes "x3.bmp".
std::string Numbered(std::string name, const char* number) {
  // Inserts before the four characters of the ending. A name shorter than that would wrap the
  // position round and make insert throw.
  return name.insert(name.size() - 4, number);
}

// What one routine is expected to write and press. In the table below map_log is null exactly
// where maps is empty, and the tests rely on that to know that no map step follows.
struct Form {
  const char* name;
  void (*run)(Script&);
  const char* log;
  bool by_options;                // false: always on the spot
  std::vector<std::string> maps;  // the work-area maps it unfolds
  const char* map_log;
};

// A form added here goes through three tests, and its maps join AllMaps, so the other forms are
// then checked to ignore them.
const std::vector<Form>& Forms() {
  static const std::vector<Form> forms = {
      {"Revive",
       Revive,
       kBorderLog,
       true,
       {"小边境地图.bmp", "小边境地图1.bmp", "小边境地图2.bmp", "小边境地图3.bmp",
        "小边境地图4.bmp", "小边境地图5.bmp"},
       kBorderMapLog},
      {"ReviveNoMap", ReviveNoMap, kNoMapLog, true, {}, nullptr},
      {"ReviveFactionMap", ReviveFactionMap, kBorderLog, false, {"分舵.bmp"}, kFactionMapLog},
      {"RevivePersianMap",
       RevivePersianMap,
       kPersianLog,
       false,
       {"波斯地图.bmp", "波斯地图2.bmp"},
       kPersianMapLog},
  };
  return forms;
}

std::vector<std::string> AllMaps() {
  std::vector<std::string> all;
  for (const Form& f : Forms()) all.insert(all.end(), f.maps.begin(), f.maps.end());
  return all;
}

// ---------------------------------------------------------------------------------------------
// The death dialog

TEST(DeathDialogTest, EitherWordInItsColourAnywhereInTheDialogArea) {
  struct Case {
    const char* word;
    Point at;
    const char* color;
    bool dead;
  };
  // The corner cases pin the area to x 390 to 689 and y 138 to 389, edges included, and the next
  // four lie one pixel outside each side. A colour one step off does not count, nor does a longer
  // text that contains both words.
  const Case cases[] = {
      {kDead, {390, 138}, "996633", true},
      {kRevived, {689, 389}, "996633", true},
      {kDead, {689, 138}, "996633", true},
      {kRevived, {390, 389}, "996633", true},
      {kDead, {389, 200}, "996633", false},
      {kDead, {690, 200}, "996633", false},
      {kDead, {500, 137}, "996633", false},
      {kDead, {500, 390}, "996633", false},
      {kDead, {500, 200}, "996634", false},
      {kDead, {500, 200}, "f3aa55", false},
      {"死亡复活处理.....", {500, 200}, "996633", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y) + " in " + c.color);
    SceneFixture f({Thing::Text(c.word, c.at.x, c.at.y, c.color)});
    EXPECT_EQ(DeathDialogShows(f.script()), c.dead);
  }
}

TEST(ReviveTest, WithoutTheDialogEveryFormReturnsAfterOneSearch) {
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.name);
    // Buttons, every map and an arrow on screen change nothing.
    std::vector<Thing> screen = {Buttons(), Arrow()};
    for (const std::string& m : AllMaps()) screen.push_back(Map(m));
    SceneFixture f(screen);
    // Both options are on, so the missing dialog is the only thing that can stop the routine.
    f.SetOption(kOnTheSpot, "1");
    f.SetOption(kAtRevivalPoint, "1");
    EXPECT_EQ(f.Run(form.run), Trace{});
    EXPECT_EQ(f.elapsed(), 0);
    // The one search is for the dialog. Buttons, maps and arrows must not be looked for until it
    // has been found.
    EXPECT_EQ(f.plugin().searches(), 1);
  }
}

// ---------------------------------------------------------------------------------------------
// The revive choice

TEST(ReviveTest, BothOptionsPressBothButtonsOnTheSpotFirstThenUnfoldTheBorderMap) {
  SceneFixture f({Dialog(), Buttons(), Map("小边境地图.bmp"), Arrow()});
  f.SetOption(kOnTheSpot, "1");
  f.SetOption(kAtRevivalPoint, "1");
  // The second press starts at 1230 and is recorded at 1350, the map line follows at 2 x 1230 =
  // 2460, and the run ends at 3 x 1230 = 3690.
  const Trace want = {
      Logged(0, kBorderLog),       Clicked(120, 535, 289),  Clicked(1350, 535, 356),
      Logged(2460, kBorderMapLog), Clicked(2580, 901, 298),
  };
  EXPECT_EQ(f.Run(Revive), want);
  EXPECT_EQ(f.elapsed(), 3690);
}

TEST(ReviveTest, TheOptionsChooseTheButtons) {
  struct Case {
    std::optional<std::string> on_the_spot, at_revival_point;
    std::vector<std::string> clicks;
  };
  // Only the exact text "1" turns an option on: "true", and "1" with a space before it, count as
  // off, and so does an option that was never set.
  const Case cases[] = {
      {"1", "1", {"535,289", "535,356"}},
      {"1", "0", {"535,289"}},
      {"0", "1", {"535,356"}},
      {"1", std::nullopt, {"535,289"}},
      {std::nullopt, "1", {"535,356"}},
      {"0", "0", {}},
      {std::nullopt, std::nullopt, {}},
      {"true", " 1", {}},
  };
  for (void (*routine)(Script&) : {Revive, ReviveNoMap}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(routine == Revive ? "Revive " : "ReviveNoMap ") +
                   c.on_the_spot.value_or("(none)") + " / " +
                   c.at_revival_point.value_or("(none)"));
      // There is no map or arrow here, so the clicks are revive buttons alone and their number
      // gives the elapsed time.
      SceneFixture f({Dialog(), Buttons()});
      if (c.on_the_spot) f.SetOption(kOnTheSpot, *c.on_the_spot);
      if (c.at_revival_point) f.SetOption(kAtRevivalPoint, *c.at_revival_point);
      f.Run(routine);
      EXPECT_EQ(f.clicks(), c.clicks);
      // Each press is followed by a second.
      EXPECT_EQ(f.elapsed(), static_cast<int64_t>(c.clicks.size()) * 1230);
    }
  }
}

TEST(ReviveTest, FactionAndPersianFormsReviveOnTheSpotWhateverTheOptions) {
  struct Case {
    std::optional<std::string> on_the_spot, at_revival_point;
  };
  // Under Revive these pairs would press the other button, none, and both; here each must still
  // give the single press on the spot.
  const Case cases[] = {{"0", "1"}, {std::nullopt, std::nullopt}, {"1", "1"}};
  for (void (*routine)(Script&) : {ReviveFactionMap, RevivePersianMap}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.on_the_spot.value_or("(none)") + " / " +
                   c.at_revival_point.value_or("(none)"));
      // The dialog carries the other word here, so these two forms are also seen to accept it.
      SceneFixture f({Dialog(kRevived), Buttons()});
      if (c.on_the_spot) f.SetOption(kOnTheSpot, *c.on_the_spot);
      if (c.at_revival_point) f.SetOption(kAtRevivalPoint, *c.at_revival_point);
      f.Run(routine);
      EXPECT_EQ(f.clicks(), std::vector<std::string>{"535,289"});
      EXPECT_EQ(f.elapsed(), 1230);
    }
  }
}

TEST(ReviveTest, WithoutTheButtonsNothingIsPressedButTheMapIsStillUnfolded) {
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.name);
    std::vector<Thing> screen = {Dialog(), Arrow()};
    // The check guards front(), which needs a non-empty list; ReviveNoMap has no maps.
    if (!form.maps.empty()) screen.push_back(Map(form.maps.front()));
    SceneFixture f(screen);
    f.SetOption(kOnTheSpot, "1");
    f.SetOption(kAtRevivalPoint, "1");
    Trace want = {Logged(0, form.log)};
    // With no button pressed there is no wait before the map step, so its line is also stamped 0
    // and the press on the arrow accounts for the whole 1230 ms.
    if (form.map_log) {
      want.push_back(Logged(0, form.map_log));
      want.push_back(Clicked(120, 901, 298));
    }
    EXPECT_EQ(f.Run(form.run), want);
    EXPECT_EQ(f.elapsed(), form.map_log ? 1230 : 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The work-area map

TEST(ReviveTest, EachFormUnfoldsItsOwnMapsOnly) {
  // Four forms with nine maps make 36 scenes, each with a single map on screen.
  for (const Form& form : Forms()) {
    for (const std::string& map : AllMaps()) {
      SCOPED_TRACE(std::string(form.name) + " with " + map);
      SceneFixture f({Dialog(), Buttons(), Map(map), Arrow()});
      f.SetOption(kAtRevivalPoint, "1");
      const bool own = std::find(form.maps.begin(), form.maps.end(), map) != form.maps.end();
      // Only the revival-point option is set, so forms that follow the options press at y 356,
      // while the others ignore it and press at y 289.
      const TraceRecord revive = form.by_options ? Clicked(120, 535, 356) : Clicked(120, 535, 289);
      Trace want = {Logged(0, form.log), revive};
      if (own) {
        want.push_back(Logged(1230, form.map_log));
        want.push_back(Clicked(1350, 901, 298));
      }
      EXPECT_EQ(f.Run(form.run), want);
      EXPECT_EQ(f.elapsed(), own ? 2460 : 1230);
    }
  }
}

TEST(ReviveTest, MapArrowIsLookedForInAStripAlongTheMapEntry) {
  // The map entry at (900, 300): the strip runs from (895, 290) to (1020, 331), edges included.
  struct Case {
    Thing thing;
    bool pressed;
  };
  // The first four cases use the four known arrow templates, on the edges or inside; the next four
  // lie one pixel outside each side. The last sits well inside, so only its name keeps it from
  // being pressed.
  const Case cases[] = {
      {Thing::Pic("打开地图.bmp", 895, 290), true},
      {Thing::Pic("打开地图1.bmp", 1020, 331), true},
      {Thing::Pic("打开地图2.bmp", 900, 300), true},
      {Thing::Pic("打开地图4.bmp", 895, 331), true},
      {Thing::Pic("打开地图.bmp", 894, 300), false},
      {Thing::Pic("打开地图.bmp", 1021, 300), false},
      {Thing::Pic("打开地图.bmp", 900, 289), false},
      {Thing::Pic("打开地图.bmp", 900, 332), false},
      {Thing::Pic(Numbered("打开地图.bmp", "3"), 900, 300), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thing.value + " at " + std::to_string(c.thing.at.x) + "," +
                 std::to_string(c.thing.at.y));
    // Without buttons the arrow is the only thing left to press. One at (895, 290) must give the
    // single click "900,296".
    SceneFixture f({Dialog(), Map("小边境地图.bmp"), c.thing});
    f.Run(Revive);
    std::vector<std::string> want;
    if (c.pressed)
      want.push_back(std::to_string(c.thing.at.x + 5) + "," + std::to_string(c.thing.at.y + 6));
    EXPECT_EQ(f.clicks(), want);
  }
}

TEST(ReviveTest, MapEntryMustBeInsideTheRightEdgeArea) {
  struct Case {
    Point at;
    bool unfolded;
  };
  // The area is x 824 to 1083 and y 205 to 492, edges included.
  const Case cases[] = {{{824, 205}, true},   {{1083, 492}, true}, {{823, 300}, false},
                        {{1084, 300}, false}, {{900, 204}, false}, {{900, 493}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    // The arrow shares the entry's position, which is inside the strip wherever the entry stands,
    // so the place of the entry alone decides the result.
    SceneFixture f({Dialog(), Thing::Pic("小边境地图.bmp", c.at.x, c.at.y),
                    Thing::Pic("打开地图.bmp", c.at.x, c.at.y)});
    f.Run(Revive);
    EXPECT_EQ(f.clicks().size(), c.unfolded ? 1u : 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// The inline forms

TEST(InlineReviveTest, NormalRevivePressesWithoutLookingForTheButtons) {
  for (int wait : {3000, 4000, 800}) {
    SCOPED_TRACE(wait);
    SceneFixture f({Dialog()});
    // The on-the-spot option is set to show that it has no effect: the press still goes to the
    // revival point.
    f.SetOption(kOnTheSpot, "1");
    bool dead = false;
    // The 3000 case leaves the argument out, which pins the default wait.
    f.Run([&](Script& s) { dead = wait == 3000 ? ReviveNormally(s) : ReviveNormally(s, wait); });
    EXPECT_TRUE(dead);
    EXPECT_EQ(f.trace(), (Trace{Logged(0, kNormalLog), Clicked(120, 535, 356)}));
    EXPECT_EQ(f.elapsed(), 230 + wait);
  }
}

TEST(InlineReviveTest, NormalReviveWhenOfferedPressesOnlyWithTheButtons) {
  struct Case {
    const char* what;
    bool buttons;
    std::optional<std::string> log;
    Trace want;
    int64_t end;
  };
  // The line is logged before the buttons are checked, so the case without them still has it. That
  // case ends at 0 ms because no press means no wait, yet it still reports a death.
  const Case cases[] = {
      {"offered", true, std::nullopt, {Logged(0, kNormalLog), Clicked(120, 535, 356)}, 1230},
      {"not offered", false, std::nullopt, {Logged(0, kNormalLog)}, 0},
      {"an event's own line",
       true,
       "楼兰地宫死亡复活处理",
       {Logged(0, "楼兰地宫死亡复活处理"), Clicked(120, 535, 356)},
       1230},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = {Dialog(kRevived)};
    if (c.buttons) screen.push_back(Buttons());
    SceneFixture f(screen);
    f.SetOption(kOnTheSpot, "1");
    bool dead = false;
    f.Run([&](Script& s) {
      // The call without a line is kept separate so that the default message is tested too.
      dead = c.log ? ReviveNormallyWhenOffered(s, *c.log) : ReviveNormallyWhenOffered(s);
    });
    EXPECT_TRUE(dead);
    EXPECT_EQ(f.trace(), c.want);
    EXPECT_EQ(f.elapsed(), c.end);
  }
}

// The lambdas fill in the default arguments, which a plain function pointer would not carry.
TEST(InlineReviveTest, AliveMeansOneSearchAndFalse) {
  bool (*const forms[])(Script&) = {
      [](Script& s) { return ReviveNormally(s); },
      [](Script& s) { return ReviveNormallyWhenOffered(s); },
  };
  for (auto form : forms) {
    // The dialog word is in its usual place but in white, so its colour alone must keep it from
    // counting as a death.
    SceneFixture f({Buttons(), Thing::Text(kDead, 500, 200, "ffffff")});
    // Starts as the opposite of the expected answer, so the check fails if the result is never
    // stored.
    bool dead = true;
    f.Run([&](Script& s) { dead = form(s); });
    EXPECT_FALSE(dead);
    EXPECT_EQ(f.trace(), Trace{});
    EXPECT_EQ(f.elapsed(), 0);
    EXPECT_EQ(f.plugin().searches(), 1);
  }
}

TEST(InlineReviveTest, ButtonsByOptionReportWhetherTheyWereOffered) {
  for (bool offered : {true, false}) {
    SCOPED_TRACE(offered);
    // No dialog is placed: the result of PressReviveByOptions tells whether the buttons were
    // found, not whether the character is dead.
    SceneFixture f(offered ? std::vector<Thing>{Buttons()} : std::vector<Thing>{});
    f.SetOption(kAtRevivalPoint, "1");
    bool pressed = !offered;
    f.Run([&](Script& s) { pressed = PressReviveByOptions(s); });
    EXPECT_EQ(pressed, offered);
    EXPECT_EQ(f.clicks(),
              offered ? std::vector<std::string>{"535,356"} : std::vector<std::string>{});
  }
}

TEST(InlineReviveTest, DeathInTheWildernessRunsTheFullRevive) {
  struct Case {
    Point marker;
    bool revived;
  };
  // The marker must have both coordinates positive, inside 904,0 - 1081,41.
  const Case cases[] = {{{1000, 20}, true}, {{904, 1}, true},   {{1081, 41}, true},
                        {{1000, 0}, false}, {{903, 20}, false}, {{1000, 42}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.marker.x) + "," + std::to_string(c.marker.y));
    // Dialog and buttons are there in every case, so the marker alone decides. At (1000, 0) it
    // lies within the area, but its y is not positive and it counts as absent.
    SceneFixture f({Thing::Pic("死亡蛮荒.bmp", c.marker.x, c.marker.y), Dialog(), Buttons()});
    f.SetOption(kAtRevivalPoint, "1");
    f.Run(ReviveIfDeadInWilds);
    if (c.revived) {
      // ReviveFactionMap writes the same line but would press at y 289, so the press at 356 shows
      // that the options were followed.
      EXPECT_EQ(f.trace(), (Trace{Logged(0, kBorderLog), Clicked(120, 535, 356)}));
    } else {
      EXPECT_EQ(f.trace(), Trace{});
      // The one search is for the marker; without it the dialog is not looked for, although it is
      // on screen.
      EXPECT_EQ(f.plugin().searches(), 1);
    }
  }
}

}  // namespace
}  // namespace qelvo::test
