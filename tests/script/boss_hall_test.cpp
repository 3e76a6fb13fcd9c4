// The boss hall: opening it on a tab, scanning its list for a boss on its way back, and the level
// check before a row is clicked.
#include "script/bosses/boss_hall.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

constexpr const char* kSweep = "查看中，！！！！！！！！！！！！";
constexpr const char* kAlreadyOpen = "已经打开首领大厅。。。。。";
constexpr const char* kLookAtHall = "查看首领大厅";
constexpr const char* kGoKill = "准备前往击杀BOSS";
constexpr const char* kKillable = "可击杀";
constexpr const char* kGoKillKillable = "可击杀。。。。。准备前往击杀BOSS";
constexpr const char* kPageDown = "未发现BOSS刷新，往下翻页中";
// Written for a killable boss found after the list has been dragged down. It differs from
// kGoKillKillable just in its trailing 。。, which lets a trace tell the two looks apart.
constexpr const char* kGoKillKillablePaged = "可击杀。。。。。准备前往击杀BOSS。。";
constexpr const char* kLevelTooLow = "等级不足";

// The default point lies inside the header's region, 390,1 to 717,96, so the hall counts as open
// at the first look.
Thing HallHeader(int x = 500, int y = 20) {
  return Thing::Pic("打开首领大厅.bmp", x, y);
}
Thing Mark(const char* name, int x, int y) {
  return Thing::Pic(name, x, y);
}
Thing Killable(int x, int y, const char* color = "00ff00") {
  return Thing::Text(kKillable, x, y, color);
}

constexpr Point kBorderTab{705, 88};
constexpr Point kWorldTab{591, 88};
constexpr Point kFirstRow{306, 156};

// Makes things appear when the clock reaches `elapsed` ms, with no click needed, for rows that
// have to turn up while a routine is busy.
Rule At(int64_t elapsed, std::vector<Thing> add) {
  Rule r;
  r.when = Rule::When::kElapsed;
  r.moment = elapsed;
  r.add = std::move(add);
  return r;
}

// Adds the mouse button to the trace ("leftdown" / "leftup" at the pointer), which the scenario
// trace leaves out: the list is paged by dragging its scrollbar with the button held.
class ButtonPlugin : public sim::SimPlugin {
 public:
  // The base class is initialised before record_, so it must get a copy, and the member then takes
  // the original by move; moving it into the base would leave nothing dependable for record_.
  ButtonPlugin(VirtualClock& clock, std::vector<Thing> screen, std::vector<Rule> rules,
               Recorder record)
      : SimPlugin(clock, std::move(screen), std::move(rules), record), record_(std::move(record)) {}
  int LeftDown() override {
    record_("leftdown", Where());
    return SimPlugin::LeftDown();
  }
  int LeftUp() override {
    record_("leftup", Where());
    return SimPlugin::LeftUp();
  }

 private:
  std::string Where() { return std::to_string(pointer().x) + "," + std::to_string(pointer().y); }
  Recorder record_;
};

SceneFixture::PluginMaker WithButton() {
  return [](VirtualClock& clock, std::vector<Thing> screen, std::vector<Rule> rules,
            sim::SimPlugin::Recorder record) {
    return std::make_shared<ButtonPlugin>(clock, std::move(screen), std::move(rules),
                                          std::move(record));
  };
}

// Must write the point as ButtonPlugin::Where does, x and y joined by a comma, or the comparison
// with a recorded press fails.
TraceRecord Button(int64_t ms, const char* kind, int x, int y) {
  return {ms, kind, std::to_string(x) + "," + std::to_string(y)};
}

// ---------------------------------------------------------------------------------------------
// OpenBossHall

TEST(OpenBossHallTest, HallAlreadyOpenPicksTabAndRowWithoutTheTopBarIcon) {
  SceneFixture f({HallHeader()});
  f.Run([](Script& s) { OpenBossHall(s, kBorderTab, kFirstRow); });
  // After an opening pause of 100 ms the open hall is logged. The tab is clicked at 100 + 120 =
  // 220, the row at 220 + 110 + 300 + 120 = 750, and the last 110 ms of that click give 860. A
  // press of the top bar icon would show as a click at 723,22.
  const Trace want = {Logged(100, kAlreadyOpen), Logged(100, kLookAtHall), Clicked(220, 706, 89),
                      Clicked(750, 307, 157)};
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 860);
}

TEST(OpenBossHallTest, FoldsTheStrongerListAwayFirst) {
  SceneFixture f(
      {HallHeader(), Thing::Pic("变强.bmp", 900, 300), Thing::Pic("打开变强.bmp", 896, 292)});
  f.Run([](Script& s) { OpenBossHall(s, kBorderTab, kFirstRow); });
  // Folding the list costs 230 ms for the click and 1000 ms of waiting, so each later time is that
  // of the test above plus 1230: 100 becomes 1330 and 750 becomes 1980.
  const Trace want = {Logged(100, "关闭变强列表"), Clicked(220, 901, 298),
                      Logged(1330, kAlreadyOpen),  Logged(1330, kLookAtHall),
                      Clicked(1450, 706, 89),      Clicked(1980, 307, 157)};
  EXPECT_EQ(f.trace(), want);
}

TEST(OpenBossHallTest, ClosedHallIsOpenedFromTheTopBarUntilItsHeaderShows) {
  // The header shows 800 ms after the first press of the icon: the first look misses it, so the
  // pop-ups are cleared and the icon is pressed again.
  SceneFixture f({}, {Rule::OnClick({723, 22, 723, 22}, {}, {HallHeader(600, 96)}, 800)});
  f.Run([](Script& s) { OpenBossHall(s, kWorldTab, Point{306, 556}); });
  // The first press at 520 puts the header on the screen at 1320, but the look after it comes at
  // 520 + 110 + 600 = 1230, 90 ms too early. The second round's look at 2360 finds the hall, and
  // the already-open line is not written on this path.
  const Trace want = {
      Logged(100, kPopupsLine),  Logged(300, kLeaveMapLine),  Clicked(520, 723, 22),
      Logged(1230, kPopupsLine), Logged(1430, kLeaveMapLine), Clicked(1650, 723, 22),
      Logged(2360, kLookAtHall), Clicked(2480, 592, 89),      Clicked(3010, 307, 557),
  };
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 3120);
}

TEST(OpenBossHallTest, HeaderOnTheTopRowCountsAsOpenOnlyAfterTheIconIsPressed) {
  // Before the wait the header must be found with both coordinates positive; the wait itself ends
  // on any point that is not -1, -1.
  SceneFixture f({HallHeader(500, 0)});
  f.Run([](Script& s) { OpenBossHall(s, kBorderTab, kFirstRow); });
  // The header stays at y 0 throughout, so what changes between the two looks is the test applied
  // to it. One press at 520 is enough: the look at 1230 goes straight on to the tab.
  const Trace want = {Logged(100, kPopupsLine), Logged(300, kLeaveMapLine),
                      Clicked(520, 723, 22),    Logged(1230, kLookAtHall),
                      Clicked(1350, 706, 89),   Clicked(1880, 307, 157)};
  EXPECT_EQ(f.trace(), want);
}

TEST(OpenBossHallTest, EitherLookOfTheHeaderAndOnlyInsideItsRegion) {
  struct Case {
    Thing header;
    bool open;
  };
  // The first two points are opposite corners of the region, 390,1 and 717,96, both included; the
  // others lie one pixel outside its left, right and bottom edges.
  const Case cases[] = {
      {Thing::Pic("打开首领大厅.bmp", 390, 1), true},
      {Thing::Pic("打开首领大厅1.bmp", 717, 96), true},
      {Thing::Pic("打开首领大厅1.bmp", 389, 50), false},
      {Thing::Pic("打开首领大厅.bmp", 718, 50), false},
      {Thing::Pic("打开首领大厅.bmp", 500, 97), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.value + " at " + std::to_string(c.header.at.x) + "," +
                 std::to_string(c.header.at.y));
    // A header that is not seen never shows: the icon is pressed until the run is stopped.
    SceneFixture f({c.header});
    f.on_log = [&](std::string_view line) {
      // The first clearing of pop-ups starts at 100 and the second at 1230, after one press and
      // its wait. Stopping at the first one past 1000 therefore leaves exactly one click in the
      // trace.
      if (line == kPopupsLine && f.elapsed() > 1000) f.stop().RequestStop();
    };
    if (c.open) {
      f.Run([](Script& s) { OpenBossHall(s, kBorderTab, kFirstRow); });
      EXPECT_EQ(f.logs(), (std::vector<std::string>{kAlreadyOpen, kLookAtHall}));
    } else {
      EXPECT_THROW(f.Run([](Script& s) { OpenBossHall(s, kBorderTab, kFirstRow); }), StopSignal);
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"723,22"}));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// OpenBossHallAndFindBoss

TEST(OpenBossHallAndFindBossTest, OpensTheTabAndScansItsListIgnoringARow) {
  for (bool with_row : {false, true}) {
    SCOPED_TRACE(with_row ? "with a row" : "tab only");
    SceneFixture f({HallHeader(), Mark("等待2.bmp", 400, 255)});
    if (with_row) {
      // A row is handed over although the scan picks its own; the shared expected trace has no
      // click at 307,157 in either run.
      f.Run([](Script& s) { OpenBossHallAndFindBoss(s, kWorldTab, kFirstRow); });
    } else {
      f.Run([](Script& s) { OpenBossHallAndFindBoss(s, kWorldTab); });
    }
    // No stronger-list look first, and no wait between the tab and the scan.
    const Trace want = {Logged(0, kAlreadyOpen), Logged(0, kLookAtHall),     Clicked(120, 592, 89),
                        Logged(230, kSweep),     Logged(430, kLeaveMapLine), Logged(1430, kGoKill),
                        Clicked(1550, 401, 256), Clicked(1780, 401, 256)};
    EXPECT_EQ(f.trace(), want);
    EXPECT_EQ(f.elapsed(), 1890);
  }
}

TEST(OpenBossHallAndFindBossTest, ClosedHallIsOpenedFromTheTopBar) {
  // Here the header shows as soon as the icon is pressed, so one round is enough. The killable
  // word is on the screen from the start but is not clicked until the tab has been chosen and the
  // pop-ups swept.
  SceneFixture f({Killable(420, 356)}, {Rule::OnClick({723, 22, 723, 22}, {}, {HallHeader()})});
  f.Run([](Script& s) { OpenBossHallAndFindBoss(s, kBorderTab); });
  const Trace want = {Logged(0, kPopupsLine),      Logged(200, kLeaveMapLine),
                      Clicked(420, 723, 22),       Logged(1130, kLookAtHall),
                      Clicked(1250, 706, 89),      Logged(1360, kSweep),
                      Logged(1560, kLeaveMapLine), Logged(2560, kGoKillKillable),
                      Clicked(2680, 421, 357),     Clicked(2910, 421, 357)};
  EXPECT_EQ(f.trace(), want);
}

// ---------------------------------------------------------------------------------------------
// FindRespawnedBoss

TEST(FindRespawnedBossTest, FirstPassFindsAMarkOrAKillableBossAndClicksItTwice) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
    const char* log;
    Point click;
  };
  // The points 381,555 and 423,597 for the marks and 310,102 for the word touch edges of the two
  // strips. In the last case the word is listed first and stands higher, yet the mark wins,
  // because the marks are looked for first.
  const Case cases[] = {
      {"a waiting mark", {Mark("等待0.bmp", 400, 255)}, kGoKill, {401, 256}},
      {"the last waiting mark at the corner of its strip",
       {Mark("等待5.bmp", 423, 597)},
       kGoKill,
       {424, 598}},
      {"a killable boss", {Killable(310, 102, "03fc02")}, kGoKillKillable, {311, 103}},
      {"the mark before the killable word",
       {Killable(420, 156), Mark("等待4.bmp", 381, 555)},
       kGoKill,
       {382, 556}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f(c.screen);
    f.Run(FindRespawnedBoss);
    const Trace want = {Logged(0, kSweep), Logged(200, kLeaveMapLine), Logged(1200, c.log),
                        Clicked(1320, c.click.x, c.click.y), Clicked(1550, c.click.x, c.click.y)};
    EXPECT_EQ(f.trace(), want);
    EXPECT_EQ(f.elapsed(), 1660);
  }
}

TEST(FindRespawnedBossTest, PagesDownWithTheButtonHeldAndLetsGoOnAFind) {
  struct Case {
    const char* what;
    Thing appears;
    const char* log;
    Point click;
  };
  const Case cases[] = {
      {"a waiting mark", Mark("等待1.bmp", 400, 455), kGoKill, {401, 456}},
      {"a killable boss", Killable(450, 500), kGoKillKillablePaged, {451, 501}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row shows while the scrollbar is being dragged.
    SceneFixture f({}, {At(3000, {c.appears})}, WithButton());
    f.Run(FindRespawnedBoss);
    // The scrollbar is dragged from 476,138 to 476,575. The leftup stands at 4400, in the same
    // millisecond as the log line and ahead of both clicks, so the row is clicked with the button
    // free.
    const Trace want = {
        Logged(0, kSweep),
        Logged(200, kLeaveMapLine),
        Logged(1200, kPageDown),
        Button(1400, "leftdown", 476, 138),
        Logged(4400, c.log),
        Button(4400, "leftup", 476, 575),
        Clicked(4520, c.click.x, c.click.y),
        Clicked(4750, c.click.x, c.click.y),
    };
    EXPECT_EQ(f.trace(), want);
    EXPECT_EQ(f.elapsed(), 4860);
  }
}

// Shows a waiting mark at `at` only to one look at the marks, the n-th; the third look of a pass
// is its last, after the killable word was missed on the paged list.
class LateMarkPlugin : public ButtonPlugin {
 public:
  // `n` counts from one and runs on across passes: with three looks a pass, 3 is the last look of
  // the first pass and 6 that of the second.
  LateMarkPlugin(int n, Point at, VirtualClock& clock, std::vector<Thing> screen,
                 std::vector<Rule> rules, Recorder record)
      : ButtonPlugin(clock, std::move(screen), std::move(rules), std::move(record)),
        n_(n),
        at_(at) {}
  int FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
              const std::string& delta_color, float similarity, int direction, int& x,
              int& y) override {
    const int r =
        SimPlugin::FindPic(x1, y1, x2, y2, pictures, delta_color, similarity, direction, x, y);
    // Just the calls with exactly these six pictures in this order are counted; if the routine's
    // list changed, the counting would stop and the mark would never show. The base's return value
    // is passed on unchanged, so the find is told through x and y alone.
    if (pictures == "等待0.bmp|等待1.bmp|等待2.bmp|等待3.bmp|等待4.bmp|等待5.bmp" &&
        ++looks_ == n_) {
      x = at_.x;
      y = at_.y;
    }
    return r;
  }

 private:
  int n_;
  Point at_;
  int looks_ = 0;
};

TEST(FindRespawnedBossTest, AMarkSeenOnlyAtTheLastLookIsClickedOnceAndTheButtonStaysHeld) {
  SceneFixture f({}, {},
                 [](VirtualClock& clock, std::vector<Thing> screen, std::vector<Rule> rules,
                    sim::SimPlugin::Recorder record) {
                   return std::make_shared<LateMarkPlugin>(3, Point{390, 300}, clock,
                                                           std::move(screen), std::move(rules),
                                                           std::move(record));
                 });
  f.Run(FindRespawnedBoss);
  // The last look comes as the drag ends at 4400, so the click follows at 4520 and the run ends at
  // 4630. Unlike a find at the earlier looks, this one writes no log line.
  const Trace want = {Logged(0, kSweep), Logged(200, kLeaveMapLine), Logged(1200, kPageDown),
                      Button(1400, "leftdown", 476, 138), Clicked(4520, 391, 301)};
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 4630);
}

TEST(FindRespawnedBossTest, AMarkAtTheLastLookOfALaterPassEndsThatPass) {
  // Second pass: looks 4 to 6; the sixth is its last. The last look ends the scan on any point
  // but -1, -1, even one on the left column that the other looks would not count.
  SceneFixture f({}, {},
                 [](VirtualClock& clock, std::vector<Thing> screen, std::vector<Rule> rules,
                    sim::SimPlugin::Recorder record) {
                   return std::make_shared<LateMarkPlugin>(6, Point{0, 300}, clock,
                                                           std::move(screen), std::move(rules),
                                                           std::move(record));
                 });
  f.Run(FindRespawnedBoss);
  EXPECT_EQ(f.logs(), (std::vector<std::string>{kSweep, kLeaveMapLine, kPageDown, kSweep,
                                                kLeaveMapLine, kPageDown}));
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"1,301"}));
  // A pass without a find takes 200 + 1000 + 200 + 3000 = 4400 ms; the second then ends 4630 ms
  // after its own start, as in the test above.
  EXPECT_EQ(f.elapsed(), 4400 + 4630);
}

TEST(FindRespawnedBossTest, GivesUpAfterFivePassesClosesTheHallAndHandsBack) {
  // Near misses: each just outside its strip, or the word in another green.
  SceneFixture f({Mark("等待0.bmp", 380, 300), Mark("等待3.bmp", 400, 598), Killable(472, 300),
                  Killable(420, 101), Killable(420, 300, "00ff04"), Mark("等待0.bmp", 100, 300)},
                 {}, WithButton());
  EXPECT_THROW(f.Run(FindRespawnedBoss), HandBackSignal);
  Trace want;
  for (int pass = 0; pass < 5; ++pass) {
    const int64_t t = pass * 4400;
    want.push_back(Logged(t, kSweep));
    want.push_back(Logged(t + 200, kLeaveMapLine));
    want.push_back(Logged(t + 1200, kPageDown));
    want.push_back(Button(t + 1400, "leftdown", 476, 138));
  }
  // After the fifth pass, at 5 × 4400 = 22000, the pop-ups are swept once more and the hall is
  // closed with no further look at the list.
  want.push_back(Logged(22000, kSweep));
  want.push_back(Logged(22200, kLeaveMapLine));
  want.push_back(Clicked(22320, 931, 65));
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 22430);
}

TEST(FindRespawnedBossTest, LevelTooLowBesideTheMarkClosesTheHallAndHandsBack) {
  SceneFixture f({Mark("等待0.bmp", 400, 255), Thing::Pic("等级不足2.bmp", 469, 299)});
  EXPECT_THROW(f.Run(FindRespawnedBoss), HandBackSignal);
  // The go-kill line is written before the level is checked, so it appears even though the row is
  // not clicked; the one click closes the hall.
  const Trace want = {Logged(0, kSweep), Logged(200, kLeaveMapLine), Logged(1200, kGoKill),
                      Logged(1200, kLevelTooLow), Clicked(1320, 931, 65)};
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 1430);
}

// ---------------------------------------------------------------------------------------------
// ClickUnlessLevelTooLow

TEST(ClickUnlessLevelTooLowTest, TheMarkerIsLookedForBelowAndRightOfThePoint) {
  // The point (400, 255): the marker counts from (400, 255) to (469, 299), edges included.
  struct Case {
    const char* marker;
    Point at;
    bool too_low;
  };
  // The box is 70 by 45 pixels with the point as its top left corner: 400 + 69 = 469 and 255 + 44
  // = 299. The four refused level markers each lie one pixel beyond a different side, and the last
  // case puts another picture inside the box.
  const Case cases[] = {
      {"等级不足.bmp", {400, 255}, true},  {"等级不足1.bmp", {469, 299}, true},
      {"等级不足2.bmp", {469, 255}, true}, {"等级不足3.bmp", {400, 299}, true},
      {"等级不足.bmp", {470, 255}, false}, {"等级不足.bmp", {400, 300}, false},
      {"等级不足.bmp", {399, 255}, false}, {"等级不足.bmp", {400, 254}, false},
      {"等待0.bmp", {420, 270}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.marker) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    SceneFixture f({Thing::Pic(c.marker, c.at.x, c.at.y)});
    if (c.too_low) {
      EXPECT_THROW(f.Run([](Script& s) { ClickUnlessLevelTooLow(s, {400, 255}); }), HandBackSignal);
      EXPECT_EQ(f.trace(), (Trace{Logged(0, kLevelTooLow), Clicked(120, 931, 65)}));
    } else {
      f.Run([](Script& s) { ClickUnlessLevelTooLow(s, {400, 255}); });
      EXPECT_EQ(f.trace(), (Trace{Clicked(120, 401, 256)}));
    }
    // Either way there is one click, at 931,65 to close the hall or at 401,256 on the point, so
    // both outcomes take 120 + 110 = 230 ms.
    EXPECT_EQ(f.elapsed(), 230);
  }
}

}  // namespace
}  // namespace qelvo::test
