// The routines that send the character to a border boss: from its announcement, from the boss
// hall's border tab and its other-server rows, and the look at the small map after a kill.
#include "script/bosses/border.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "border_trace.h"
#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Thing;

// Two of the bosses go by a second name, 魔教左使 and 魔教右使 beside 魔界左使 and 魔界右使, which makes eight
// accepted names for six bosses. The whole name has to match: 掌门 alone is refused although 掌门师太 is
// accepted.
TEST(IsBorderBossTest, KnowsTheSixBossesByEitherName) {
  for (const char* boss :
       {"掌门师太", "魔界左使", "魔界右使", "掌火王", "功德王", "智慧王", "魔教左使", "魔教右使"})
    EXPECT_TRUE(IsBorderBoss(boss)) << boss;
  for (const char* other : {"", "掌门", "程堂主", "云使者"})
    EXPECT_FALSE(IsBorderBoss(other)) << other;
}

// The hunt is for 魔界左使 while the chat shows 魔教左使, so the look for the kill notice must cover the
// other name too. An elapsed time of 0 shows that this look comes before the first pause.
TEST(HuntBorderBossTest, AKillNoticeStillInTheChatHandsBackAtOnce) {
  SceneFixture f({Thing::Text("魔教左使", 100, 400, "fff09b")});
  EXPECT_THROW(f.Run([](Script& s) { HuntBorderBoss(s, "魔界左使"); }), HandBackSignal);
  EXPECT_EQ(f.trace(), Trace{});
  EXPECT_EQ(f.elapsed(), 0);
}

TEST(HuntBorderBossTest, OpensTheHallAtTheBossRowAndGoes) {
  // The notice of another boss, or of this one in brown, does not count.
  SceneFixture f({Thing::Pic("打开首领大厅1.bmp", 500, 20),
                  Thing::Text("掌门师太", 100, 400, "fff09b"),
                  Thing::Text("魔教左使", 100, 450, "827701")});
  // A stop asked for from the log callback ends the run with StopSignal, perhaps after further
  // steps have been traced, so just the leading part of the trace is compared.
  f.on_log = [&](std::string_view line) {
    if (line == "发现边境首领----魔界左使可击杀") f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run([](Script& s) { HuntBorderBoss(s, "魔界左使"); }), StopSignal);
  TraceSteps w;
  w.Wait(100).Log("已经打开首领大厅。。。。。");
  w.Log("查看首领大厅").Click(705, 88).Wait(300).Click(306, 255);
  w.Log("发现边境首领----魔界左使可击杀");
  // The size is asserted first because stepping an iterator past the end of a shorter trace would
  // be undefined behaviour.
  ASSERT_GE(f.trace().size(), w.trace().size());
  EXPECT_EQ(Trace(f.trace().begin(), f.trace().begin() + w.trace().size()), w.trace());
}

TEST(TravelToBorderBossTest, GoesWhenTheRowIsKillableOrWaiting) {
  struct Case {
    const char* what;
    Thing mark;
    const char* log;  // nullptr: the row is left alone
    Point click;
  };
  // With the name at 200,150, the pairs pin two edges: the killable word counts at y 192, 42 below
  // the name, but not at 193, and the waiting mark counts at x 319, 119 to the right, but not at
  // 318.
  const Case cases[] = {
      {"killable", Thing::Text("可击杀", 390, 192, "00ff00"), "", {390, 192}},
      {"killable below the row's box", Thing::Text("可击杀", 390, 193, "00ff00"), nullptr, {}},
      {"waiting", Thing::Pic("等待3.bmp", 319, 135), "准备前往击杀边境BOSS", {319, 135}},
      {"waiting left of the mark's box", Thing::Pic("等待3.bmp", 318, 150), nullptr, {}},
      {"killable in another colour", Thing::Text("可击杀", 300, 150, "00ee00"), nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f({Thing::Text("掌门", 200, 150, "f3aa55"), c.mark}, {}, WatchingClicks());
    if (c.log) StopAtClick(f, c.click);
    TraceSteps w;
    w.Wait(500);
    if (c.log) {
      // The kill is stopped at its start.
      EXPECT_THROW(f.Run([](Script& s) { TravelToBorderBoss(s, "掌门师太", "掌门"); }), StopSignal);
      if (*c.log) w.Log(c.log);
      w.Click(c.click.x, c.click.y);
    } else {
      f.Run([](Script& s) { TravelToBorderBoss(s, "掌门师太", "掌门"); });
    }
    EXPECT_EQ(f.trace(), w.trace());
  }
}

// The killable word on another boss's row must not count by itself: without the short name 智 in
// the list the routine leaves after its 500 ms pause.
TEST(TravelToBorderBossTest, ANameNotInTheListReturnsAfterItsWait) {
  SceneFixture f(
      {Thing::Text("掌门", 200, 150, "f3aa55"), Thing::Text("可击杀", 300, 150, "00ff00")});
  f.Run([](Script& s) { TravelToBorderBoss(s, "智慧王", "智"); });
  EXPECT_EQ(f.trace(), Trace{});
  EXPECT_EQ(f.elapsed(), 500);
}

TEST(CheckOtherServerBorderBossTest, EachMemberLooksAtItsOwnRow) {
  struct Case {
    const char* boss;
    Point row;
  };
  for (const Case& c :
       {Case{"掌门师太", {291, 159}}, Case{"魔界左使", {291, 259}}, Case{"魔界右使", {291, 359}}}) {
    SCOPED_TRACE(c.boss);
    SceneFixture f;
    f.Run([&](Script& s) { CheckOtherServerBorderBoss(s, c.boss); });
    TraceSteps w;
    // The empty screen has no travel bar, so the run ends after the pause: 120 ms up to the click,
    // 110 after it and 500 of waiting make 730.
    w.Click(c.row.x, c.row.y).Wait(500);
    EXPECT_EQ(f.trace(), w.trace());
    EXPECT_EQ(f.elapsed(), w.now());
  }
}

TEST(CheckOtherServerBorderBossTest, GoesByTheTravelBar) {
  struct Case {
    Thing bar;
    const char* log;
  };
  const Case cases[] = {{Thing::Text("可击杀", 600, 600, "00ff00"), "准备前往击杀边境BOSS"},
                        {Thing::Pic("边等待2.bmp", 600, 600), "准备前往击杀边境BOSS。。。。。"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    SceneFixture f({c.bar}, {}, WatchingClicks());
    StopAtClick(f, {600, 600});
    EXPECT_THROW(f.Run([](Script& s) { CheckOtherServerBorderBoss(s, "魔界左使"); }), StopSignal);
    TraceSteps w;
    w.Click(291, 259).Wait(500).Log(c.log).Click(600, 600);
    EXPECT_EQ(f.trace(), w.trace());
  }
}

// The killable word is on the screen, yet nothing is clicked: the boss's name decides before the
// first click or pause.
TEST(CheckOtherServerBorderBossTest, TheSecondMapHasNoOtherServerRows) {
  SceneFixture f({Thing::Text("可击杀", 600, 600, "00ff00")});
  f.Run([](Script& s) { CheckOtherServerBorderBoss(s, "掌火王"); });
  EXPECT_EQ(f.trace(), Trace{});
  EXPECT_EQ(f.elapsed(), 0);
}

TEST(RecheckBorderBossesTest, OutsideTheBorderMapsReturnsAtOnce) {
  SceneFixture f({Thing::Pic("小边境地图1.bmp", 900, 300)});
  f.Run(RecheckBorderBosses);
  EXPECT_EQ(f.trace(), Trace{});
  EXPECT_EQ(f.elapsed(), 0);
}

// The button picture at 1000,300 is clicked at an offset of 4,5, hence 1004,305. No rule changes
// the screen after the clicks, so LeaveWilderness still finds the map's name and opens the small
// map again, this time choosing 958,533 instead of 931,535.
TEST(RecheckBorderBossesTest, InTheFirstMapLeavesItAndHandsBack) {
  SceneFixture f({Thing::Text("蛮荒之地", 950, 20, "ffffff"),
                  Thing::Pic("小边境地图1.bmp", 900, 300), Thing::Pic("打开地图.bmp", 1000, 300)});
  EXPECT_THROW(f.Run(RecheckBorderBosses), HandBackSignal);
  TraceSteps w;
  w.Wait(600).Log("打开边境小地图").Click(1004, 305).Wait(1000).Click(931, 535).Wait(3000);
  // LeaveWilderness: it still stands in the map.
  w.Wait(300)
      .Log("发现蛮荒之地")
      .Log("打开边境小地图")
      .Click(1004, 305)
      .Wait(1000)
      .Click(958, 533)
      .Wait(3000);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

}  // namespace
}  // namespace qelvo::test
