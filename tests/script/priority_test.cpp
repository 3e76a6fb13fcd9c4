// CheckPriorityBosses: the boss maps the character may stand in, then the boss hall's tabs.
#include "script/bosses/priority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "border_trace.h"
#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// With the setting on screen from the start, the shield steps take the fixed course that
// ShieldAndClear writes down.
Thing ShieldSetting() {
  return Thing::Text("屏蔽", 750, 100, "ffcd9a");
}
Thing HallHeader() {
  return Thing::Pic("打开首领大厅.bmp", 500, 20);
}

// The shield switched on and the screen cleared, before the maps are looked at.
TraceSteps ShieldAndClear() {
  // TraceSteps keeps its own clock while the steps are added, so the order and length of the waits
  // matter: each later time in the expected trace builds on them.
  TraceSteps w;
  w.Popups().Click(898, 57).Wait(500).Log("屏蔽中。。。。。").Wait(500);
  w.Click(751, 94).Wait(100).Click(861, 89).Wait(100).Click(896, 81);
  w.Popups().Wait(100);
  return w;
}

// The hall, found open.
void HallOpen(TraceSteps& w) {
  // For a hall whose header shows at the first look. When the icon has to be clicked first, the
  // "already open" line is not logged and this helper does not fit.
  w.Wait(100).Popups().Log("已经打开首领大厅。。。。。").Log("查看是否有BOSS可击杀。。。。。");
}

void CloseHall(TraceSteps& w) {
  // The trace records a click one pixel right of and below the point given to TraceSteps::Click,
  // so this one reads "930,63" in clicks().
  w.Wait(300).Click(929, 62);
}

TEST(CheckPriorityBossesTest, WithEveryOptionOffOpensTheHallAndClosesItAgain) {
  SceneFixture f({ShieldSetting(), HallHeader()});
  f.Run(CheckPriorityBosses);
  TraceSteps w = ShieldAndClear();
  HallOpen(w);
  CloseHall(w);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(CheckPriorityBossesTest, ClicksTheHallIconUntilTheHallShows) {
  // The rectangle is the single pixel where the icon click lands: Click(722, 30) below is recorded
  // at (723, 31).
  SceneFixture f({ShieldSetting()}, {Rule::OnClick({723, 31, 723, 31}, {}, {HallHeader()}, 1000)});
  f.Run(CheckPriorityBosses);
  TraceSteps w = ShieldAndClear();
  w.Wait(100);
  // The header shows a second after the first click: the second look sees it.
  w.Popups().Click(722, 30).Wait(300).Popups().Click(722, 30).Wait(300);
  // Without the "already open" line, as the hall was opened by the icon.
  w.Log("查看是否有BOSS可击杀。。。。。");
  CloseHall(w);
  EXPECT_EQ(f.trace(), w.trace());
}

TEST(CheckPriorityBossesTest, TheBorderTabStepsTheListAndLooksAtTheOtherServer) {
  SceneFixture f({ShieldSetting(), HallHeader()});
  // The first key switches on the tab's group, the other two single bosses in it.
  for (const char* key : {"选择框_边境首领", "选择框_边境掌门师太", "选择框_边境智慧王"})
    f.SetOption(key, "1");
  f.Run(CheckPriorityBosses);
  TraceSteps w = ShieldAndClear();
  HallOpen(w);
  w.Click(706, 88).Sweep();
  // 掌门师太 is not in the list: only the look's wait.
  w.Wait(500);
  // 智慧王 sits lower down.
  for (int i = 0; i < 10; ++i) w.Click(476, 570);
  w.Wait(500).Wait(500);
  // As many steps back up as were made down, so the list is at its top again for what follows.
  for (int i = 0; i < 10; ++i) w.Click(476, 138);
  // The other server's 掌门师太 shows nothing in the travel bar.
  w.Click(291, 159).Wait(500).Log("查看别服BOSS边境首领-----掌门师太。");
  CloseHall(w);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(CheckPriorityBossesTest, TheLowerWorldBossesAreReachedByStepping) {
  struct Case {
    const char* option;
    int steps;
  };
  // Each boss is switched on alone, so the steps are counted from the top of the list: 10 for
  // either 使, 16 for 混元手.
  for (const Case& c : {Case{"选择框_世界魔界右使", 10}, Case{"选择框_世界魔界左使", 10},
                        Case{"选择框_世界混元手", 16}}) {
    SCOPED_TRACE(c.option);
    // The tests that use StopAtClick build their fixture with WatchingClicks().
    SceneFixture f({ShieldSetting(), HallHeader()}, {}, WatchingClicks());
    f.SetOption("选择框_世界首领", "1");
    f.SetOption(c.option, "1");
    // The travel itself belongs to the world bosses.
    StopAtClick(f, {476, 570}, c.steps);
    EXPECT_THROW(f.Run(CheckPriorityBosses), StopSignal);
    TraceSteps w = ShieldAndClear();
    HallOpen(w);
    w.Click(594, 88).Sweep().Wait(500);
    for (int i = 0; i < c.steps; ++i) w.Click(476, 570);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

TEST(CheckPriorityBossesTest, FieldBossesOnlyAtTheirMinutes) {
  struct Case {
    int hour, minute;
    bool option, hunts;
  };
  // The hunt starts at minutes 29 and 30 of the hours 10, 18 and 22 shown here; 28 and 31 lie just
  // outside. At 14:29 the option is off, so that row says nothing about the hour.
  const Case cases[] = {{10, 28, true, false},  {10, 29, true, true}, {10, 30, true, true},
                        {10, 31, true, false},  {22, 30, true, true}, {9, 5, true, false},
                        {14, 29, false, false}, {18, 29, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    // Starting at second 0 keeps the time spent before the check from carrying 10:28 into 10:29.
    SceneFixture f({ShieldSetting(), HallHeader()}, {}, {},
                   FromLocalTime(2026, 12, 14, c.hour, c.minute, 0));
    if (c.option) f.SetOption("选择框_野外BOSS", "1");
    // What follows belongs to the leave routines and the field bosses.
    f.on_log = [&](std::string_view line) {
      // The stop is requested from inside the log call, which leaves this line as the last one
      // logged.
      if (line == "。。限时活动中。。。击杀BOSS野外首领") f.stop().RequestStop();
    };
    if (c.hunts) {
      EXPECT_THROW(f.Run(CheckPriorityBosses), StopSignal);
      EXPECT_EQ(f.logs().back(), "。。限时活动中。。。击杀BOSS野外首领");
    } else {
      f.Run(CheckPriorityBosses);
      // No hunt: the run goes through to the hall's closing click.
      EXPECT_EQ(f.clicks().back(), "930,63");
    }
  }
}

// ---- The map half ----

Thing WildsName() {
  return Thing::Text("蛮荒之地", 950, 20, "ffffff");
}
std::vector<Thing> BorderSmallMap() {
  // The arrow at (1000, 300) is within reach of this small map, so the map counts as folded and is
  // opened by a click recorded at (1005, 306).
  return {Thing::Pic("小边境地图2.bmp", 900, 300), Thing::Pic("打开地图1.bmp", 1000, 300)};
}

TEST(CheckPriorityBossesTest, TheFirstRowOfTheBorderMapGatesTheOthers) {
  struct Case {
    const char* what;
    bool first_on;
    Thing mark;
    const char* log;  // empty: no row is taken
    Point click;
  };
  // The first two cases show the same green dot with both 使 rows switched on; they differ only in
  // the option of the first row. With it off, no row is taken at all, not even the one whose mark
  // shows.
  const Case cases[] = {
      {"first row off", false, Thing::Pixel("00ff00", 950, 470), "", {}},
      {"second row by its dot",
       true,
       Thing::Pixel("00ff00", 950, 470),
       "发现边境BOSS魔教左使前往击杀。。。。。。。。------",
       {876, 470}},
      {"first row by its template",
       true,
       Thing::Pic("可击杀零3.bmp", 950, 450),
       "发现边境BOSS掌门师太前往击杀中了。。。。。。。。！！",
       {881, 451}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = {ShieldSetting(), HallHeader(), WildsName(), c.mark};
    for (const Thing& t : BorderSmallMap()) screen.push_back(t);
    SceneFixture f(screen, {}, WatchingClicks());
    if (c.first_on) f.SetOption("选择框_边境掌门师太", "1");
    f.SetOption("选择框_边境魔界左使", "1");
    f.SetOption("选择框_边境魔界右使", "1");
    // The kill is the border bosses' own routine.
    if (*c.log) StopAtClick(f, c.click);
    TraceSteps w = ShieldAndClear();
    // The rows are looked at only after the small map has been unfolded and 1000 ms have passed.
    w.Wait(500).Log("打开边境小地图").Click(1004, 305).Wait(1000);
    if (*c.log) {
      EXPECT_THROW(f.Run(CheckPriorityBosses), StopSignal);
      w.Log(c.log).Click(c.click.x, c.click.y);
      EXPECT_EQ(f.trace(), w.trace());
    } else {
      f.Run(CheckPriorityBosses);
      // With no row taken the map is left by its leave point, and only then does the hall half
      // run.
      w.Click(931, 535).Wait(3000);
      HallOpen(w);
      CloseHall(w);
      EXPECT_EQ(f.trace(), w.trace());
    }
  }
}

TEST(CheckPriorityBossesTest, FactionRowsWriteTheirLineWhicheverMarkShows) {
  // Text and picture stand at the same spot, one per run, and must give the same line and the same
  // click. The envoy rows below differ: there the line tells which mark was seen.
  for (const Thing& mark :
       {Thing::Text("已", 1010, 395, "00ff00"), Thing::Pic("飞羽帮常.bmp", 1010, 395)}) {
    SCOPED_TRACE(mark.value);
    SceneFixture f({ShieldSetting(), HallHeader(), Thing::Text("飞羽帮", 950, 20, "ffffff"),
                    Thing::Pic("分舵.bmp", 900, 300), Thing::Pic("打开地图2.bmp", 1000, 300), mark},
                   {}, WatchingClicks());
    // The row needs both keys: this one for the group and the next for the boss itself.
    f.SetOption("选择框_飞羽帮", "1");
    f.SetOption("选择框_飞羽帮常堂主", "1");
    StopAtClick(f, {933, 402});
    EXPECT_THROW(f.Run(CheckPriorityBosses), StopSignal);
    TraceSteps w = ShieldAndClear();
    w.Log("进入飞羽帮------BOSS地图中。。。。")
        .Log("打开波斯小地图")
        .Click(1004, 305)
        .Wait(1000)
        .Log("发现飞羽帮常堂主可击杀。。。。。。。。")
        .Click(933, 402);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

TEST(CheckPriorityBossesTest, EnvoyRowsWriteTheLineOfTheMarkThatShows) {
  struct Case {
    Thing mark;
    const char* log;
  };
  const Case cases[] = {
      {Thing::Text("已", 1010, 370, "00ff00"), "发现波斯三使----风使者可击杀。。。。。。。。"},
      {Thing::Pic("波斯0.bmp", 1010, 370), "前往波斯三使----风使者可击杀。。。。。。。。，，，，"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    // No arrow picture here, so the expected trace has no unfold step between the two lines.
    SceneFixture f({ShieldSetting(), HallHeader(), Thing::Text("波斯", 950, 20, "ffffff"),
                    Thing::Pic("波斯地图.bmp", 900, 300), c.mark},
                   {}, WatchingClicks());
    f.SetOption("选择框_波斯", "1");
    f.SetOption("选择框_波斯风使者", "1");
    StopAtClick(f, {933, 375});
    EXPECT_THROW(f.Run(CheckPriorityBosses), StopSignal);
    TraceSteps w = ShieldAndClear();
    w.Log("进入波斯三使------BOSS地图中。。。。").Log(c.log).Click(933, 375);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

TEST(CheckPriorityBossesTest, EnvoyRowsNeedTheGroupOption) {
  SceneFixture f({ShieldSetting(), HallHeader(), Thing::Text("波斯", 950, 20, "ffffff"),
                  Thing::Pic("波斯地图.bmp", 900, 300), Thing::Text("已", 1010, 370, "00ff00")});
  // The envoy's own option is on and its mark shows; the group key 选择框_波斯 is left unset.
  f.SetOption("选择框_波斯风使者", "1");
  f.Run(CheckPriorityBosses);
  TraceSteps w = ShieldAndClear();
  // The map is still recognised and its line logged, but the mark is passed over: the map is left,
  // and the hall follows after 3000 ms.
  w.Log("进入波斯三使------BOSS地图中。。。。").Click(960, 488).Wait(3000);
  HallOpen(w);
  CloseHall(w);
  EXPECT_EQ(f.trace(), w.trace());
}

}  // namespace
}  // namespace qelvo::test
