// The Persian envoys: the hunt and the hall trip into the envoy map, the scroll purchase, the
// wait on the small map's rows and respawn digits, the fight, the pick-up and the recheck.
#include "script/bosses/envoy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// The tests give this setting as text: "2" makes the fight end in 100 presses of X, and text that
// is not a plain number leaves the presses out.
constexpr const char* kPickUpTime = "编辑框_捡取时间";
// "1" turns the revisit on; the tests below use both "0" and the empty string for off.
constexpr const char* kRecheckOption = "选择框_波斯退出";

// The first envoy's row and walking point.
constexpr Region kRow{998, 328, 1038, 354};
// The point lies left of the row and level with it: x 929 is below 998, and y 343 is between 328
// and 354. A click aimed here reaches the plugin one pixel further on both axes, so the rules and
// expected traces name (930, 344).
constexpr Point kAt{929, 343};

// The y of 20 matters. The same text at y 0 gets a run past the kill's entry but not through
// EnterEnvoyMap, which has a test of its own below.
Thing MapName() {
  return Thing::Text("波斯", 950, 20, "ffffff", "map");
}
// The default y of 340 falls inside kRow (328 to 354), so the dot belongs to the first envoy.
Thing GreenDot(int y = 340) {
  return Thing::Pixel("00ff00", 1010, y, "dot");
}
// The "hp" tag is the handle HpGoneAt() removes it by; the two strings must stay equal.
Thing Hp() {
  return Thing::Text("血", 900, 300, "cc9966", "hp");
}
Thing Target() {
  return Thing::Pixel("ff7f00", 400, 20, "target");
}
// The name has to be that of the envoy being fought or hunted, as the routines look for their own
// boss's notice.
Thing Notice(const char* name) {
  return Thing::Text(name, 50, 400, "fff09b", "notice");
}
Thing HallHeader() {
  return Thing::Pic("打开首领大厅.bmp", 500, 20);
}
// The y chooses whose respawn time this is: the tests put the first envoy's digits at 340, the
// second's at 370 and the third's at 400.
Thing Digits(const char* text, int y) {
  return Thing::Text(text, 1010, y, "b93433");
}
// The log line a respawn read leaves, with the digits directly after the prefix. Two plain C
// strings cannot be added, hence the std::string around the first.
std::string Read(const char* prefix, const char* digits) {
  return std::string(prefix) + digits;
}
// The boss's HP leaves the panel at `ms`, once the waiting phase has seen it.
Rule HpGoneAt(int64_t ms) {
  Rule r;
  r.when = Rule::When::kElapsed;
  r.moment = ms;
  r.remove = {"hp"};
  return r;
}
// One pop-up pass that finds nothing, starting at `at`. It lasts 300 ms, 100 ms beyond its second
// line, so whatever follows at once is expected at `at` + 300.
Trace Popups(int64_t at) {
  return {Logged(at, kPopupsLine), Logged(at + 200, kLeaveMapLine)};
}
// Parts are appended as they come and no times are shifted: the records carry absolute moments,
// and the caller must list them in the order they happen.
Trace Join(std::vector<Trace> parts) {
  Trace all;
  for (const Trace& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
int Count(const std::vector<std::string>& lines, std::string_view line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line;
  return n;
}
// A key record holds its key code as decimal text, so X is looked for as "88".
int Keys(const Trace& trace, int key) {
  int n = 0;
  for (const TraceRecord& r : trace) n += r.kind == "key" && r.detail == std::to_string(key);
  return n;
}

// Gives the tests a routine that needs nothing but the script, the form Run() takes, with the
// first envoy's row, name and point filled in.
void KillFirst(Script& s) {
  KillEnvoyBoss(s, kRow, "云使者", kAt);
}

// ---------------------------------------------------------------------------------------------
// KillEnvoyBoss

TEST(KillEnvoyBossTest, KillNoticeInTheFightAlwaysRechecksTheOtherEnvoys) {
  // The option to revisit is off, yet the kill notice runs the recheck, whose leave button and
  // hand-back end the routine.
  SceneFixture f({MapName(), GreenDot(), Hp(), Target()},
                 {Rule::OnClick({930, 344, 930, 344}, {}, {Notice("云使者")})});
  f.SetOption(kRecheckOption, "0");
  EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
  // The moments add up from the waits and the clicks. A click is seen 120 ms after it starts and
  // takes 230 ms, so the one seen at 1220 began at 1100, when the second pop-up pass ended, and
  // was over at 1330; 200 ms later, at 1530, the dot is noticed. After the last fight line at 3620
  // the recheck waits 2500 ms, begins its leave click at 6120, and the plugin sees it at 6240.
  const Trace want = Join({
      Popups(0),
      {Logged(800, "进入波斯三使------BOSS地图中。。。。")},
      Popups(800),
      {Clicked(1220, 930, 344), Logged(1530, "发现波斯三使可击杀。。。。。。。。"),
       Clicked(1650, 930, 344), Logged(2760, "波斯三使BOSS刷新了，击杀中。。。。")},
      Popups(2760),
      {Clicked(3180, 930, 344), Logged(3390, "波斯BOSS击杀，，，，，。。。’‘’2"),
       Clicked(3510, 930, 344), Logged(3620, "击杀波斯三使BOSS中。。。。"),
       Logged(3620, "波斯三使BOSS击杀完毕，，，拾取中。。。。。。。。。"), Clicked(6240, 961, 489)},
  });
  EXPECT_EQ(f.trace(), want);
  // The leave click ends at 6350 and the routine waits another 3000 ms before it hands back.
  EXPECT_EQ(f.elapsed(), 9350);
}

TEST(KillEnvoyBossTest, LootInSightIsLoggedNotClickedAndPickedUpWithRevives) {
  SceneFixture f({MapName(), GreenDot(), Hp(), Target(), Notice("云使者"),
                  Thing::Pic("我.bmp", 300, 200), Thing::Pic("橙色我右.bmp", 320, 250)});
  // Two seconds of pick-up at 20 ms a press come to the 100 presses expected below.
  f.SetOption(kPickUpTime, "2");
  EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, "波斯三使BOSS击杀完毕，，，，，拾取。。。’‘’"), 1);
  EXPECT_EQ(Count(logs, "波斯三使BOSS击杀完毕，，，，，拾取我。。。’‘’"), 1);
  // The notice itself logs this line once, as in the test above where no pick-up time is set; the
  // other 100 come with the presses of X.
  EXPECT_EQ(Count(logs, "波斯三使BOSS击杀完毕，，，拾取中。。。。。。。。。"), 1 + 100);
  EXPECT_EQ(Keys(f.trace(), 88), 100);
  // The same four walks to the boss and the leave button as in a fight without loot. A click on
  // the first picture at (300, 200) would have appeared as an extra entry.
  EXPECT_EQ(f.clicks(),
            (std::vector<std::string>{"930,344", "930,344", "930,344", "930,344", "961,489"}));
}

// The limit is 3: an envoy at 3 or less is worth waiting for, one at 4 or more is not. The envoys
// are read in order and the reading stops at the first near one, so a 2 on the first row leaves
// the other two unread, while a 3 on the last row is reached after all three reads. The map is
// left when none is near.
TEST(KillEnvoyBossTest, RespawnChainStopsAtTheFirstEnvoyNearItsRespawn) {
  struct Case {
    const char* what;
    std::vector<Thing> digits;
    std::vector<std::string> reads;
    bool gives_up;
  };
  const Case cases[] = {
      {"all three far",
       {Digits("4", 340), Digits("60", 370), Digits("8", 400)},
       {Read("云使者刷新剩余时间：", "4"), Read("风使者刷新剩余时间：", "60"),
        Read("月使者刷新剩余时间：", "8")},
       true},
      {"the first at 2",
       {Digits("2", 340), Digits("60", 370), Digits("80", 400)},
       {Read("云使者刷新剩余时间：", "2")},
       false},
      {"the last at 3",
       {Digits("4", 340), Digits("60", 370), Digits("3", 400)},
       {Read("云使者刷新剩余时间：", "4"), Read("风使者刷新剩余时间：", "60"),
        Read("月使者刷新剩余时间：", "3")},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = c.digits;
    screen.push_back(MapName());
    SceneFixture f(screen);
    // The first waiting line comes at 1530 ms, before the 2000 ms mark, and passes. The second one
    // proves that the routine chose to go on waiting, and stops the run there.
    f.on_log = [&](std::string_view line) {
      if (line == "等待波斯三使BOSS刷新中。。。。" && f.elapsed() > 2000) f.stop().RequestStop();
    };
    if (c.gives_up) {
      // The kind of signal tells the outcomes apart: giving up ends in the routine's own
      // hand-back, waiting on ends in the stop requested above.
      EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
    } else {
      EXPECT_THROW(f.Run(KillFirst), StopSignal);
    }
    std::vector<std::string> want = {
        kPopupsLine, kLeaveMapLine, "进入波斯三使------BOSS地图中。。。。",
        kPopupsLine, kLeaveMapLine, "等待波斯三使BOSS刷新中。。。。"};
    want.insert(want.end(), c.reads.begin(), c.reads.end());
    if (c.gives_up) {
      want.insert(want.end(), {"波斯三使BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
                               "离开波斯三使BOSS地图0000.........."});
    } else {
      // A fresh pass begins with its own pop-up pass and waiting line. No respawn reads follow,
      // because the run is stopped on that line.
      want.insert(want.end(), {kPopupsLine, kLeaveMapLine, "等待波斯三使BOSS刷新中。。。。"});
    }
    EXPECT_EQ(f.logs(), want);
  }
}

// The kill is noticed during the wait, so the fight is never entered. Here the loot is clicked,
// unlike loot noticed in the fight, and the recheck depends on the option instead of following
// from the notice.
TEST(KillEnvoyBossTest, KilledWhileWaitingRechecksOnlyWithTheOption) {
  // A pick-up time that is not a number counts as 0, "1a" as much as "x".
  for (const char* time : {"x", "1a"})
    for (bool recheck : {false, true}) {
      SCOPED_TRACE(recheck ? "recheck" : "no recheck");
      SCOPED_TRACE(time);
      SceneFixture f({MapName(), Notice("云使者"), Thing::Pixel("933bed", 200, 150),
                      Thing::Pic("绑元3.bmp", 300, 200), Thing::Pic("橙色我1.bmp", 320, 250)});
      f.SetOption(kPickUpTime, time);
      f.SetOption(kRecheckOption, recheck ? "1" : "");
      EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
      const std::vector<std::string> want = {kPopupsLine,
                                             kLeaveMapLine,
                                             "进入波斯三使------BOSS地图中。。。。",
                                             kPopupsLine,
                                             kLeaveMapLine,
                                             "等待波斯三使BOSS刷新中。。。。",
                                             "波斯BOSS击杀完毕，，，，，拾取。。。’‘’2",
                                             "波斯三使BOSS击杀完毕，，，，，拾取。。。’‘’1",
                                             "波斯三使BOSS击杀完毕，，，，，拾取我。。。’‘1’"};
      EXPECT_EQ(f.logs(), want);
      // A loot picture is clicked a little inside its corner: the one at (300, 200) is aimed at
      // (304, 205) and seen at (305, 206). The last click is the leave button.
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"930,344", "305,206", "325,256", "961,489"}));
      // The wait ends 1.53 s in; the recheck waits 2.5 s before it leaves.
      EXPECT_EQ(f.elapsed(), 1530 + 230 + 230 + (recheck ? 2500 : 0) + 230 + 3000);
    }
}

TEST(KillEnvoyBossTest, ClosingPhasePicksUpThenRechecksOrUnfoldsTheMapToLeaveAgain) {
  // A target but no dot and no HP; the small map is folded: unfolding it shows no dot, so the
  // fight is over. Loot list 3 lies there. The recheck, when chosen, leaves by itself.
  for (bool recheck : {false, true}) {
    SCOPED_TRACE(recheck ? "recheck" : "no recheck");
    // The order of events carries this test. The walk to the boss, seen at 1220 ms, brings up the
    // HP; the waiting phase looks at 1530 and finds it; at 1600 the rule takes it away. The fight
    // then starts with a target but neither dot nor HP, and turns to the folded map.
    SceneFixture f({MapName(), Target(), Thing::Pic("打开地图2.bmp", 1050, 280),
                    Thing::Pic("副本卷轴.bmp", 500, 300), Thing::Pic("波斯地图2.bmp", 900, 300),
                    Thing::Pic("打开地图.bmp", 950, 310)},
                   {Rule::OnClick({930, 344, 930, 344}, {}, {Hp()}), HpGoneAt(1600)});
    f.SetOption(kRecheckOption, recheck ? "1" : "0");
    EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
    // These are the last lines of the run, beginning with the end of the fight's pop-up pass. The
    // entry and the wait before them are left to the other tests.
    std::vector<std::string> want = {kLeaveMapLine, "波斯BOSS击杀，，，，，。。。’‘’2",
                                     "打开波斯小地图", "击杀波斯三使BOSS完毕了",
                                     "击杀BOSS完毕了,,,,捡取中。。。。。。"};
    if (!recheck) want.push_back("打开波斯小地图再次离开");
    const std::vector<std::string> logs = f.logs();
    EXPECT_EQ(
        std::vector<std::string>(logs.end() - static_cast<std::ptrdiff_t>(want.size()), logs.end()),
        want);
    EXPECT_EQ(Keys(f.trace(), 88), 100);
    std::vector<std::string> want_clicks = {"1055,286", "961,489"};
    // Without the recheck the leave button is pressed, the small map is unfolded by its arrow at
    // (950, 310), and the button is pressed once more. With the recheck, its own press of the
    // button ends the run.
    if (!recheck) want_clicks.insert(want_clicks.end(), {"955,316", "961,489"});
    const std::vector<std::string> clicks = f.clicks();
    EXPECT_EQ(std::vector<std::string>(
                  clicks.end() - static_cast<std::ptrdiff_t>(want_clicks.size()), clicks.end()),
              want_clicks);
  }
}

// Both halves use the same screen, with the name at y 0, because the two routines judge that find
// differently; a shared test for "in the map" would break one of them.
TEST(KillEnvoyBossTest, TheMapNameOnTheTopRowEndsTheEntryButDoesNotLetTheCharacterIn) {
  const Thing top_row = Thing::Text("波斯", 950, 0, "ffffff");
  {
    // The kill's entry stops on anything but a failed search.
    SCOPED_TRACE("KillEnvoyBoss");
    SceneFixture f({top_row});
    f.on_log = [&](std::string_view line) {
      if (line == "等待波斯三使BOSS刷新中。。。。") f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run(KillFirst), StopSignal);
    EXPECT_EQ(f.logs(), (std::vector<std::string>{
                            kPopupsLine, kLeaveMapLine, "进入波斯三使------BOSS地图中。。。。",
                            kPopupsLine, kLeaveMapLine, "等待波斯三使BOSS刷新中。。。。"}));
  }
  {
    // The map entry wants the name found: it keeps asking about the scroll.
    SCOPED_TRACE("EnterEnvoyMap");
    SceneFixture f({top_row});
    int asks = 0;
    f.on_log = [&](std::string_view line) {
      // A single question could still be followed by an entry on the next look; the second one
      // shows that the routine has looked again and refused the name.
      if (line == "是否购买卷轴" && ++asks == 2) f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run([](Script& s) { EnterEnvoyMap(s, "云使者"); }), StopSignal);
    EXPECT_EQ(f.logs(),
              (std::vector<std::string>{"准备前往击杀波斯BOSS", "是否购买卷轴", "是否购买卷轴"}));
  }
}

// ---------------------------------------------------------------------------------------------
// EnterEnvoyMap, HuntEnvoyBoss, TravelToEnvoyBoss

TEST(EnterEnvoyMapTest, AsksAboutTheScrollUntilTheMapShows) {
  Rule in;
  in.when = Rule::When::kElapsed;
  // The name appears between the question at 600 ms and the next look, so exactly one question is
  // expected before the arrival at 1100.
  in.moment = 1000;
  in.add = {MapName()};
  SceneFixture f({}, {in});
  f.on_log = [&](std::string_view line) {
    if (line == kPopupsLine) f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run([](Script& s) { EnterEnvoyMap(s, "风使者"); }), StopSignal);
  const Trace want = {Logged(0, "准备前往击杀波斯BOSS"), Logged(600, "是否购买卷轴"),
                      Logged(1100, "来到飞波斯BOSS地图。。。。。。。。."),
                      Logged(1100, kPopupsLine)};
  EXPECT_EQ(f.trace(), want);
}

// The same dialog leads to two different ends: with the premium option one click buys and the
// routine goes on to its first pop-up pass; without it the dialog and the hall are closed and the
// run is handed back.
TEST(EnterEnvoyMapTest, TheBuyDialogBuysWithThePremiumOptionOrClosesTheHall) {
  {
    SCOPED_TRACE("buy");
    SceneFixture f({Thing::Text("购买", 400, 300, "cc9966")});
    f.SetOption("选择框_元宝", "1");
    f.on_log = [&](std::string_view line) {
      if (line == kPopupsLine) f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run([](Script& s) { EnterEnvoyMap(s, "风使者"); }), StopSignal);
    const Trace want = {Logged(0, "准备前往击杀波斯BOSS"),
                        Logged(500, "花费元宝购买副本卷轴。。。"), Clicked(620, 456, 388),
                        Logged(730, "准备前往击杀波斯BOSS"), Logged(730, kPopupsLine)};
    EXPECT_EQ(f.trace(), want);
  }
  {
    SCOPED_TRACE("close the hall");
    // No rule removes the hall header, so it is still on screen after the first two clicks. One
    // second after them the closing line is logged and the hall's close button is pressed again.
    SceneFixture f({Thing::Text("购买", 400, 300, "cc9966"), HallHeader()});
    EXPECT_THROW(f.Run([](Script& s) { EnterEnvoyMap(s, "风使者"); }), HandBackSignal);
    const Trace want = {Logged(0, "准备前往击杀波斯BOSS"), Clicked(620, 687, 97),
                        Clicked(850, 932, 64), Logged(1960, "关闭首领大厅000"),
                        Clicked(2080, 931, 64)};
    EXPECT_EQ(f.trace(), want);
  }
}

TEST(HuntEnvoyBossTest, EachEnvoyOpensItsHallRowAndEntersItsMap) {
  struct Case {
    const char* boss;
    const char* row;
    const char* spawn_log;  // nullptr: none
    const char* walk;
  };
  // The hall rows are 100 pixels apart, and each envoy has its own walking point on the map. The
  // third envoy has no line of its own before the entry.
  const Case cases[] = {
      {"云使者", "307,157", "发现波斯首领---云使者可击杀", "930,344"},
      {"风使者", "307,257", "发现波斯首领---风使者可击杀", "930,374"},
      {"月使者", "307,357", nullptr, "930,399"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boss);
    EXPECT_TRUE(IsEnvoyBoss(c.boss));
    SceneFixture f({HallHeader(), MapName()});
    f.on_log = [&](std::string_view line) {
      if (line == "等待波斯三使BOSS刷新中。。。。") f.stop().RequestStop();
    };
    const std::string boss = c.boss;
    EXPECT_THROW(f.Run([&](Script& s) { HuntEnvoyBoss(s, boss); }), StopSignal);
    std::vector<std::string> want = {"已经打开首领大厅。。。。。", "查看首领大厅"};
    if (c.spawn_log != nullptr) want.push_back(c.spawn_log);
    want.insert(want.end(), {"准备前往击杀波斯BOSS", "来到飞波斯BOSS地图。。。。。。。。.",
                             kPopupsLine, kLeaveMapLine, "进入波斯三使------BOSS地图中。。。。",
                             kPopupsLine, kLeaveMapLine, "等待波斯三使BOSS刷新中。。。。"});
    EXPECT_EQ(f.logs(), want);
    // Three clicks in a fixed order: one in the hall's upper part, then the envoy's row, then the
    // walk to the boss once the map is entered.
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{"481,89", c.row, c.walk}));
  }
  EXPECT_FALSE(IsEnvoyBoss("波斯"));
  EXPECT_FALSE(IsEnvoyBoss("程堂主"));
}

// The hall is open and ready, yet nothing is logged or clicked: the notice is looked for before
// any other step.
TEST(HuntEnvoyBossTest, ItsKillNoticeHandsBackAtOnce) {
  SceneFixture f({HallHeader(), Notice("月使者")});
  EXPECT_THROW(f.Run([](Script& s) { HuntEnvoyBoss(s, "月使者"); }), HandBackSignal);
  EXPECT_EQ(f.trace(), Trace{});
}

TEST(TravelToEnvoyBossTest, KillableGoesSilentlyAndWaitingWithALine) {
  for (bool killable : {true, false}) {
    SCOPED_TRACE(killable ? "killable" : "waiting");
    Thing beside =
        killable ? Thing::Text("可击杀", 300, 260, "00ff00") : Thing::Pic("等待3.bmp", 380, 250);
    SceneFixture f({Thing::Text("月", 250, 256, "f3aa55"), beside, MapName()});
    f.on_log = [&](std::string_view line) {
      if (line == "来到飞波斯BOSS地图。。。。。。。。.") f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run([](Script& s) { TravelToEnvoyBoss(s, "月使者", "月"); }), StopSignal);
    std::vector<std::string> want;
    // EnterEnvoyMap logs this line itself, so a waiting envoy shows it twice and a killable one
    // once.
    if (!killable) want.push_back("准备前往击杀波斯BOSS");
    want.insert(want.end(),
                {"准备前往击杀波斯BOSS", "来到飞波斯BOSS地图。。。。。。。。.", kPopupsLine});
    EXPECT_EQ(f.logs(), want);
    // The mark beside the name is clicked, where it was found.
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{killable ? "301,261" : "381,251"}));
  }
  // With the name but no mark beside it, the routine returns normally, without a signal, and
  // leaves no trace.
  SceneFixture none({Thing::Text("月", 250, 256, "f3aa55")});
  none.Run([](Script& s) { TravelToEnvoyBoss(s, "月使者", "月"); });
  EXPECT_EQ(none.trace(), Trace{});
}

// ---------------------------------------------------------------------------------------------
// RecheckEnvoyMap, PickUpLoot

TEST(RecheckEnvoyMapTest, GoesToAnEnabledEnvoyThatIsUpOrNearItsRespawn) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
    std::vector<std::string> logs;  // up to the kill's first pop-up pass
    bool goes;
  };
  const Case cases[] = {
      {"template",
       {Thing::Pic("波斯0.bmp", 1000, 370)},
       {"前往波斯风使者可击杀。。。。。。。。，，，，，，"},
       true},
      {"3 twice",
       {Digits("3", 370)},
       {Read("风使者刷新剩余时间：", "3"), Read("风使者刷新剩余时间：", "3"),
        "前往波斯风使者可击杀。。。。。。。。，，，，，，"},
       true},
      {"4", {Digits("4", 370)}, {Read("风使者刷新剩余时间：", "4")}, false},
      {"disabled envoy up",
       {Thing::Pic("波斯0.bmp", 1000, 340), Digits("9", 370)},
       {Read("风使者刷新剩余时间：", "9")},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = c.screen;
    screen.push_back(Thing::Pic("波斯地图.bmp", 900, 300));
    screen.push_back(Thing::Pic("打开地图1.bmp", 950, 310));
    SceneFixture f(screen);
    // This is the one envoy switched on, so the first envoy's template at y 340 in the last case
    // must not draw the character there.
    f.SetOption("选择框_波斯风使者", "1");
    f.on_log = [&](std::string_view line) {
      if (line == kPopupsLine) f.stop().RequestStop();
    };
    std::vector<std::string> want = {"打开波斯小地图"};
    want.insert(want.end(), c.logs.begin(), c.logs.end());
    if (c.goes) {
      EXPECT_THROW(f.Run(RecheckEnvoyMap), StopSignal);
      want.push_back(kPopupsLine);
      // First the unfolding of the map, then the recheck's own walk to the second envoy. That
      // point, seen at (928, 373), differs from the hunt's (930, 374). The run stops at the kill's
      // first pop-up pass, before the kill walks there itself.
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"955,316", "928,373"}));
    } else {
      EXPECT_THROW(f.Run(RecheckEnvoyMap), HandBackSignal);
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"955,316", "961,489"}));
    }
    EXPECT_EQ(f.logs(), want);
  }
}

TEST(PickUpLootTest, PressesXAHundredTimesOnlyWhenLootListThreeShows) {
  {
    SceneFixture f({Thing::Pic("强化石1.bmp", 846, 474)});
    f.Run(PickUpLoot);
    EXPECT_EQ(f.logs(), (std::vector<std::string>{"击杀BOSS完毕了,,,,捡取中。。。。。。"}));
    EXPECT_EQ(Keys(f.trace(), 88), 100);
    // 100 presses at 20 ms each. The routine then returns normally; leaving the map is up to its
    // caller.
    EXPECT_EQ(f.elapsed(), 2000);
  }
  {
    // Loot list 1 has templates that list 3 lacks.
    SceneFixture f({Thing::Pic("我左.bmp", 500, 300), Thing::Pic("残卷.bmp", 847, 300)});
    f.Run(PickUpLoot);
    EXPECT_EQ(f.trace(), Trace{});
  }
}

}  // namespace
}  // namespace qelvo::test
