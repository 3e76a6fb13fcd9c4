// The faction bosses: the hunt and the hall trip into the branch map, the scroll purchase, the
// wait on the small map's rows and respawn digits, the fight, the pick-up and the rechecks.
#include "script/bosses/faction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// The option's value sets how long loot is picked up: "1" gives 50 presses of key 88, each with
// its own log line, and "0" gives none.
constexpr const char* kPickUpTime = "编辑框_捡取时间";

// The first master's row and walking point.
constexpr Region kRow{998, 324, 1038, 355};
// The handlers click this point as it is, and the scene records the click one pixel further, so
// the expected lists and click rules below say 930,346.
constexpr Point kAt{929, 345};

Thing MapName() {
  return Thing::Text("飞羽帮", 950, 20, "ffffff", "map");
}
// The default height 340 lies inside kRow, which spans 324 to 355, so the dot counts as the first
// master's.
Thing GreenDot(int y = 340) {
  return Thing::Pixel("00ff00", 1010, y, "dot");
}
// The tag lets HpGoneAt take the text away again in the middle of a run.
Thing Hp() {
  return Thing::Text("血", 900, 300, "cc9966", "hp");
}
Thing Target() {
  return Thing::Pixel("ff7f00", 400, 20, "target");
}
// The same chat text serves as a kill notice for whichever master is named. Its place on the
// screen is fixed, so tests vary only the name and the moment it appears.
Thing Notice(const char* name) {
  return Thing::Text(name, 50, 400, "fff09b", "notice");
}
Thing HallHeader() {
  return Thing::Pic("打开首领大厅1.bmp", 500, 20);
}
// The height chooses the master whose row the digits fall in: 330, 370, 400, 420 and 450 are used
// for the first to the fifth. The x matters where two texts are read as one, because it decides
// which comes first.
Thing Digits(const char* text, int y, int x = 1010) {
  return Thing::Text(text, x, y, "c83333");
}
// The boss's HP leaves the panel at `ms`, once the waiting phase has seen it.
Rule HpGoneAt(int64_t ms) {
  Rule r;
  r.when = Rule::When::kElapsed;
  r.moment = ms;
  r.remove = {"hp"};
  return r;
}
Trace Popups(int64_t at) {
  return {Logged(at, kPopupsLine), Logged(at + 200, kLeaveMapLine)};
}
// Appends the parts as given and sorts nothing, so the caller must list them in the order of their
// times.
Trace Join(std::vector<Trace> parts) {
  Trace all;
  for (const Trace& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Empty digits leave the bare prefix, which is the line the handler writes when it could read
// nothing in the row.
std::string Read(const char* prefix, const char* digits) {
  return std::string(prefix) + digits;
}
int Count(const std::vector<std::string>& lines, std::string_view line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line;
  return n;
}
// The trace keeps a pressed key as the text of its number, hence the conversion before comparing.
int Keys(const Trace& trace, int key) {
  int n = 0;
  for (const TraceRecord& r : trace) n += r.kind == "key" && r.detail == std::to_string(key);
  return n;
}

// Fixes the first master's arguments so that the tests can hand the function straight to Run.
void KillFirst(Script& s) {
  KillFactionBoss(s, kRow, "程堂主", kAt);
}

// ---------------------------------------------------------------------------------------------
// KillFactionBoss

TEST(KillFactionBossTest, UpOnArrivalFoughtToTheKillNoticeThenLeaves) {
  // The first walk to the row brings the boss into sight and its kill notice with it: the fight
  // ends on its first pass.
  SceneFixture f({MapName(), GreenDot(), Hp(), Target()},
                 {Rule::OnClick({930, 346, 930, 346}, {}, {Notice("程堂主")})});
  // The fight has no normal return in this test: it leaves the map and hands back by throwing,
  // which is why the whole run is wrapped in EXPECT_THROW.
  EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
  const Trace want = Join({
      Popups(0),
      {Logged(800, "进入飞羽帮------BOSS地图中。。。。")},
      Popups(800),
      {Clicked(1220, 930, 346), Logged(1530, "发现飞羽帮可击杀。。。。。。。。"),
       Clicked(1650, 930, 346), Logged(1760, "飞羽帮BOSS刷新了，击杀中。。。。"),
       Logged(1760, "击杀飞羽帮BOSS中。。。。。。。。。")},
      Popups(1760),
      {Clicked(2180, 930, 346), Logged(2390, "飞羽帮BOSS击杀，，，，，。。。’‘’2"),
       Logged(2390, "击杀飞羽帮BOSS中。。。。"),
       Logged(2390, "飞羽帮BOSS击杀完毕，，，，，了’‘。。。’"),
       Logged(2390, "击杀飞羽帮BOSS完毕了"), Clicked(2810, 961, 489)},
  });
  EXPECT_EQ(f.trace(), want);
  // The leave click is recorded at 2810 and ends at 2920. The remaining 3000 ms are a wait, which
  // writes no trace record and shows only in the elapsed time.
  EXPECT_EQ(f.elapsed(), 5920);
}

// The kill notice is there from the start, yet the fight still begins, because the HP text is on
// the screen as well. The fight's first look at the chat then ends it, and the two loot pictures
// are clicked on the way out.
TEST(KillFactionBossTest, KillNoticeInTheFightClicksTheLootAndPicksUp) {
  SceneFixture f({MapName(), GreenDot(), Hp(), Target(), Notice("程堂主"),
                  Thing::Pic("我右.bmp", 300, 200), Thing::Pic("橙色我.bmp", 320, 250)});
  f.SetOption(kPickUpTime, "1");
  f.SetOption("选择框_BOSS技能1", "1");
  EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  // The waiting phase leaves on the HP text before it looks at the chat.
  EXPECT_EQ(Count(logs, "等待飞羽帮BOSS刷新中。。。。"), 0);
  EXPECT_EQ(Count(logs, "飞羽帮BOSS击杀完毕，，，，，拾取。。。’‘’"), 1);
  EXPECT_EQ(Count(logs, "飞羽帮BOSS击杀完毕，，，，，拾取我。。。’‘’"), 1);
  // One line for each of the 50 presses that a pick-up time of "1" stands for, so lines and
  // presses must agree.
  EXPECT_EQ(Count(logs, "飞羽帮BOSS击杀完毕，，，拾取中。。。。。。。。。"), 50);
  EXPECT_EQ(Keys(f.trace(), 88), 50);
  EXPECT_EQ(Keys(f.trace(), 49), 1);
  // The skill bar twice: skill one, then CastBossSkill.
  const std::vector<std::string> want_clicks = {"930,346", "930,346", "930,346", "214,616",
                                                "214,616", "305,206", "325,256", "961,489"};
  EXPECT_EQ(f.clicks(), want_clicks);
}

TEST(KillFactionBossTest, RespawnChainGivesUpOnlyWhenAllFiveAreAway) {
  struct Case {
    const char* what;
    std::vector<Thing> digits;
    std::vector<std::string> reads;  // the digits lines of the first pass
    bool gives_up;
  };
  // The rows are read from the first master on, and a value of 4 or more passes to the next. The
  // chain stops at the first row that is nearer or not a number, so the third case never reads the
  // 9 in the fourth row. The fifth row's area also takes in the row above: 9 at x 1010 and 30 at x
  // 1030 are read together as 930.
  const Case cases[] = {
      {"all five at 4 or more",
       {Digits("4", 330), Digits("17", 370), Digits("5", 400), Digits("9", 420),
        Digits("30", 450, 1030)},
       {Read("程堂主刷新剩余时间：", "4"), Read("高堂主刷新剩余时间：", "17"),
        Read("常堂主刷新剩余时间：", "5"), Read("封堂主刷新剩余时间：", "9"),
        Read("白堂主刷新剩余时间：", "930")},
       true},
      {"the third at 3",
       {Digits("4", 330), Digits("17", 370), Digits("3", 400), Digits("9", 420)},
       {Read("程堂主刷新剩余时间：", "4"), Read("高堂主刷新剩余时间：", "17"),
        Read("常堂主刷新剩余时间：", "3")},
       false},
      {"the first unreadable", {}, {Read("程堂主刷新剩余时间：", "")}, false},
      {"the first not a number",
       {Thing::Text("--", 1010, 330, "a13434"), Digits("9", 370)},
       {Read("程堂主刷新剩余时间：", "--")},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = c.digits;
    screen.push_back(MapName());
    SceneFixture f(screen);
    f.on_log = [&](std::string_view line) {
      // The first waiting line comes before 2000 ms and is let through, so one whole pass of digit
      // reading is logged. The second one stops the run.
      if (line == "等待飞羽帮BOSS刷新中。。。。" && f.elapsed() > 2000) f.stop().RequestStop();
    };
    // The type of signal tells the outcomes apart: a hand-back means the handler gave up by
    // itself, a stop signal means it was still waiting when the test ended it.
    if (c.gives_up) {
      EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
    } else {
      EXPECT_THROW(f.Run(KillFirst), StopSignal);
    }
    std::vector<std::string> want = {
        kPopupsLine, kLeaveMapLine, "进入飞羽帮------BOSS地图中。。。。",
        kPopupsLine, kLeaveMapLine, "等待飞羽帮BOSS刷新中。。。。"};
    want.insert(want.end(), c.reads.begin(), c.reads.end());
    if (c.gives_up) {
      want.insert(want.end(), {"飞羽帮BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
                               "离开飞羽帮BOSS地图0000.........."});
    } else {
      want.insert(want.end(), {kPopupsLine, kLeaveMapLine, "等待飞羽帮BOSS刷新中。。。。"});
    }
    EXPECT_EQ(f.logs(), want);
  }
}

TEST(KillFactionBossTest, KilledWhileWaitingPicksUpAndRechecksByOption) {
  // The closing phase of a kill seen from afar: loot colours and both loot lists, the pick-up
  // presses with the revive check, then the first recheck option (the second never runs).
  SceneFixture f({MapName(), Notice("程堂主"), Thing::Pixel("ffc167", 200, 150),
                  Thing::Pic("残卷.bmp", 300, 200), Thing::Pic("黄金1.bmp", 320, 250)});
  // With a pick-up time of "0" no press lines mix into the expected log, which leaves only the
  // loot lines after the waiting line.
  f.SetOption(kPickUpTime, "0");
  f.SetOption("选择框_飞羽帮退出", "1");
  f.SetOption("选择框_飞羽帮退出1", "1");
  EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  const std::vector<std::string> want = {kPopupsLine,
                                         kLeaveMapLine,
                                         "进入飞羽帮------BOSS地图中。。。。",
                                         kPopupsLine,
                                         kLeaveMapLine,
                                         "等待飞羽帮BOSS刷新中。。。。",
                                         "飞羽帮BOSS击杀完毕，，，，，拾取。。。’‘’2",
                                         "飞羽帮BOSS击杀完毕，，，，，拾取。。。’‘’1",
                                         "飞羽帮BOSS击杀完毕，，，，，拾取我。。。’‘1’"};
  EXPECT_EQ(logs, want);
  // Loot clicks, then the recheck's leave button (no master option is on).
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"930,346", "305,206", "325,256", "961,489"}));
}

TEST(KillFactionBossTest, ClosingPhasePressesXAHundredTimesForLootEvenWithoutAPickUpTime) {
  // With a target but no dot, no HP and the small map folded: the arrow is pressed, the dot is
  // still missing, so the fight ends and the closing phase picks up what lies there.
  SceneFixture f(
      {MapName(), Target(), Thing::Pic("打开地图4.bmp", 1050, 280), Thing::Pic("帽.bmp", 500, 300)},
      {Rule::OnClick({930, 346, 930, 346}, {}, {Hp()}), HpGoneAt(1600)});
  EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  const std::vector<std::string> tail(logs.end() - 4, logs.end());
  EXPECT_EQ(tail, (std::vector<std::string>{kLeaveMapLine, "飞羽帮BOSS击杀，，，，，。。。’‘’2",
                                            "打开飞羽帮小地图.....", "击杀飞羽帮BOSS完毕了"}));
  // No pick-up time is set in this test, so these presses come from the closing phase alone. The
  // timed pick-up would also have written its press lines, and their count must stay 0.
  EXPECT_EQ(Keys(f.trace(), 88), 100);
  EXPECT_EQ(Count(logs, "飞羽帮BOSS击杀完毕，，，拾取中。。。。。。。。。"), 0);
}

TEST(KillFactionBossTest, AgainstTheBossHpWithoutItsDotTheFightPressesOn) {
  // The row's dot is gone (the boss walked off the small map's mark) but its HP shows: every pass
  // writes its line until the kill notice, 2.2 s in.
  Rule notice;
  notice.when = Rule::When::kElapsed;
  // The moment falls between two looks of the fight. The first, at 2160, sees no notice and
  // presses on; the second, at 2790, finds it. A pass takes 630 ms: 300 for pop-ups, 230 for the
  // click and a 100 ms wait.
  notice.moment = 2200;
  notice.add = {Notice("程堂主")};
  SceneFixture f({MapName(), Hp(), Target()}, {notice});
  EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
  const Trace want = Join({
      Popups(0),
      {Logged(800, "进入飞羽帮------BOSS地图中。。。。")},
      Popups(800),
      {Clicked(1220, 930, 346), Logged(1530, "飞羽帮BOSS刷新了，击杀中。。。。"),
       Logged(1530, "击杀飞羽帮BOSS中。。。。。。。。。")},
      Popups(1530),
      {Clicked(1950, 930, 346), Logged(2160, "飞羽帮BOSS击杀，，，，，。。。’‘’2"),
       Logged(2160, "奋力击杀飞羽帮BOSS中。。。。。。。。。。。。")},
      Popups(2160),
      {Clicked(2580, 930, 346), Logged(2790, "飞羽帮BOSS击杀，，，，，。。。’‘’2"),
       Logged(2790, "奋力击杀飞羽帮BOSS中。。。。。。。。。。。。"),
       Logged(2790, "飞羽帮BOSS击杀完毕，，，，，了’‘。。。’"),
       Logged(2790, "击杀飞羽帮BOSS完毕了"), Clicked(3210, 961, 489)},
  });
  EXPECT_EQ(f.trace(), want);
}

TEST(KillFactionBossTest, EntryGivesUpOnThe120thPass) {
  SceneFixture f({HallHeader()});
  // The run needs far more scene time than the other tests, so the limit is raised to one hour.
  f.limit_ms = 60 * 60 * 1000;
  EXPECT_THROW(f.Run(KillFirst), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  // The line is written at the end of a pass that found no map, so the 120th pass, which gives up,
  // adds none. It clicks the leave point and then closes the hall, whose header is still showing.
  EXPECT_EQ(Count(logs, "进入飞羽帮------BOSS地图中。。。。"), 119);
  EXPECT_EQ(logs.back(), "关闭首领大厅000");
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"959,551", "931,64"}));
}

TEST(KillFactionBossTest, TheMapNameOnTheTopRowEndsTheEntry) {
  // Found or not, a map name that is not missing altogether ends the entry passes.
  SceneFixture f({Thing::Text("飞羽帮", 950, 0, "ffffff")});
  f.on_log = [&](std::string_view line) {
    if (line == "等待飞羽帮BOSS刷新中。。。。") f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run(KillFirst), StopSignal);
  // A single entry line shows that the first pass already accepted the name at height 0.
  EXPECT_EQ(f.logs(), (std::vector<std::string>{kPopupsLine, kLeaveMapLine,
                                                "进入飞羽帮------BOSS地图中。。。。", kPopupsLine,
                                                kLeaveMapLine, "等待飞羽帮BOSS刷新中。。。。"}));
}

// ---------------------------------------------------------------------------------------------
// EnterFactionMap, HuntFactionBoss, TravelToFactionBoss

TEST(EnterFactionMapTest, BuyDialogClosesTheHallWithoutThePremiumOption) {
  // The dialog is never removed by the scene. Without the option the handler closes it and the
  // hall, at 620 and 850 ms, waits a second, closes the hall once more and hands back at 3190.
  SceneFixture f({Thing::Text("购买", 400, 300, "cc9966"), HallHeader()});
  EXPECT_THROW(f.Run([](Script& s) { EnterFactionMap(s, "高堂主"); }), HandBackSignal);
  const Trace want = {Clicked(620, 687, 97), Clicked(850, 932, 64), Logged(1960, "关闭首领大厅000"),
                      Clicked(2080, 931, 64)};
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 3190);
}

TEST(EnterFactionMapTest, BuysAScrollWithThePremiumOptionAndGoesToItsMaster) {
  SceneFixture f({Thing::Text("购买", 400, 300, "cc9966")});
  f.SetOption("选择框_元宝", "1");
  // The pop-up line is the first thing KillFactionBoss writes, so stopping there ends the test
  // exactly where the trip hands over to the fight.
  f.on_log = [&](std::string_view line) {
    if (line == kPopupsLine) f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run([](Script& s) { EnterFactionMap(s, "高堂主"); }), StopSignal);
  const Trace want = {Logged(500, "花费元宝购买副本卷轴。。。"), Clicked(620, 456, 388),
                      Logged(730, "准备前往击杀飞羽帮BOSS"), Clicked(850, 794, 567),
                      Logged(960, kPopupsLine)};
  EXPECT_EQ(f.trace(), want);
}

TEST(EnterFactionMapTest, WaitsUntilTheMapShowsAndAnswersThePremiumPrompt) {
  // The prompt shows first; its answer takes the character into the map.
  SceneFixture f({Thing::Pic("极品.bmp", 600, 500)},
                 {Rule::OnClick({794, 567, 794, 567}, {}, {MapName()})});
  f.on_log = [&](std::string_view line) {
    if (line == kPopupsLine) f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run([](Script& s) { EnterFactionMap(s, "程堂主"); }), StopSignal);
  // The prompt is answered at 720, the click ends at 830 and the map name is accepted 500 ms
  // later. The arrival line and the fight's first line share the time 1330, as nothing waits
  // between them.
  const Trace want = {Clicked(720, 794, 567), Logged(1330, "来到飞羽帮BOSS地图。。。。。。。。."),
                      Logged(1330, kPopupsLine)};
  EXPECT_EQ(f.trace(), want);
}

TEST(HuntFactionBossTest, EachMasterOpensItsHallRowAndEntersItsMap) {
  struct Case {
    const char* boss;
    const char* row;
    const char* spawn_log;  // nullptr: none
    const char* walk;       // the master's walking point, clicked first in the map
  };
  // The hall rows lie 100 pixels apart. The last master has no line of its own when it is found,
  // so the null pointer leaves that line out of the expected log.
  const Case cases[] = {
      {"程堂主", "307,157", "发现飞羽帮首领---程堂主可击杀", "930,346"},
      {"高堂主", "307,257", "发现飞羽帮首领---高堂主可击杀", "928,373"},
      {"常堂主", "307,357", "发现飞羽帮首领---常堂主可击杀", "929,399"},
      {"封堂主", "307,457", "发现飞羽帮首领---封堂主可击杀", "930,426"},
      {"白堂主", "307,557", nullptr, "929,454"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boss);
    EXPECT_TRUE(IsFactionBoss(c.boss));
    SceneFixture f({HallHeader(), MapName()});
    f.on_log = [&](std::string_view line) {
      if (line == "等待飞羽帮BOSS刷新中。。。。") f.stop().RequestStop();
    };
    // The lambda captures this string by reference; it outlives the run, which ends inside the
    // same loop pass.
    const std::string boss = c.boss;
    EXPECT_THROW(f.Run([&](Script& s) { HuntFactionBoss(s, boss); }), StopSignal);
    std::vector<std::string> want = {"已经打开首领大厅。。。。。", "查看首领大厅"};
    if (c.spawn_log != nullptr) want.push_back(c.spawn_log);
    want.insert(want.end(), {"来到飞羽帮BOSS地图。。。。。。。。.", kPopupsLine, kLeaveMapLine,
                             "进入飞羽帮------BOSS地图中。。。。", kPopupsLine, kLeaveMapLine,
                             "等待飞羽帮BOSS刷新中。。。。"});
    EXPECT_EQ(f.logs(), want);
    // The hall tab comes first, then the master's row, then the walk inside the map. Stopping at
    // the waiting line makes sure the walk has been recorded.
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{"372,89", c.row, c.walk}));
  }
  EXPECT_FALSE(IsFactionBoss("飞羽帮"));
  EXPECT_FALSE(IsFactionBoss("云使者"));
}

TEST(HuntFactionBossTest, ItsKillNoticeHandsBackAtOnce) {
  SceneFixture f({HallHeader(), Notice("封堂主")});
  EXPECT_THROW(f.Run([](Script& s) { HuntFactionBoss(s, "封堂主"); }), HandBackSignal);
  // Even with the hall open nothing is clicked or logged, so the notice is looked at before any
  // other step.
  EXPECT_EQ(f.trace(), Trace{});
}

TEST(TravelToFactionBossTest, KillableGoesSilentlyAndWaitingWithALine) {
  for (bool killable : {true, false}) {
    SCOPED_TRACE(killable ? "killable" : "waiting");
    Thing beside =
        killable ? Thing::Text("可击杀", 300, 260, "00ff00") : Thing::Pic("等待1.bmp", 380, 250);
    SceneFixture f({Thing::Text("高", 250, 256, "f3aa55"), beside, MapName()});
    f.on_log = [&](std::string_view line) {
      // The stop takes effect at the handler's next wait, not in the middle of a line. That is why
      // the pop-up line, written at the same moment, still belongs to the expected log.
      if (line == "来到飞羽帮BOSS地图。。。。。。。。.") f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run([](Script& s) { TravelToFactionBoss(s, "高堂主", "高"); }), StopSignal);
    std::vector<std::string> want;
    if (!killable) want.push_back("准备前往击杀飞羽帮BOSS");
    want.push_back("来到飞羽帮BOSS地图。。。。。。。。.");
    want.push_back(kPopupsLine);
    EXPECT_EQ(f.logs(), want);
    // The mark beside the name is clicked, where it was found.
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{killable ? "301,261" : "381,251"}));
  }
}

// ---------------------------------------------------------------------------------------------
// The rechecks

TEST(RecheckFactionMapTest, GoesToAMasterWhoseDigitsReadTenTwice) {
  struct Case {
    const char* digits;
    bool goes;
  };
  // This recheck goes at 10 or less. Digits that qualify are read a second time before the walk,
  // so their line appears twice; 11 fails the first reading and leaves after one line.
  for (const Case c : {Case{"10", true}, Case{"11", false}, Case{"", true}}) {
    SCOPED_TRACE(c.digits);
    SceneFixture f({Digits(c.digits, 370)});
    f.SetOption("选择框_飞羽帮高堂主", "1");
    f.on_log = [&](std::string_view line) {
      if (line == kPopupsLine) f.stop().RequestStop();
    };
    const std::string read = std::string("高堂主刷新剩余时间：") + c.digits;
    if (c.goes) {
      EXPECT_THROW(f.Run(RecheckFactionMap), StopSignal);
      EXPECT_EQ(f.logs(), (std::vector<std::string>{
                              read, read, "前往飞羽帮高堂主可击杀。。。。。。。。，，，，，，",
                              kPopupsLine}));
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"928,372"}));
    } else {
      EXPECT_THROW(f.Run(RecheckFactionMap), HandBackSignal);
      EXPECT_EQ(f.logs(), (std::vector<std::string>{read}));
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"961,489"}));
    }
  }
}

TEST(RecheckFactionMapTest, TheFirstMasterGoesWithoutALineAndAnUpTemplateWithOne) {
  {
    SCOPED_TRACE("digits");
    SceneFixture f({Digits("2", 330)});
    f.SetOption("选择框_飞羽帮程堂主", "1");
    f.on_log = [&](std::string_view line) {
      if (line == kPopupsLine) f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run(RecheckFactionMap), StopSignal);
    EXPECT_EQ(f.logs(), (std::vector<std::string>{Read("程堂主刷新剩余时间：", "2"),
                                                  Read("程堂主刷新剩余时间：", "2"), kPopupsLine}));
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{"928,347"}));
  }
  {
    SCOPED_TRACE("up template, after unfolding the branch map");
    // The digits say 50, too far to go, but the up picture decides first and no digits line is
    // written. The folded map is opened at 955,316, from a button at 950,310.
    SceneFixture f({Thing::Pic("分舵.bmp", 900, 300), Thing::Pic("打开地图1.bmp", 950, 310),
                    Thing::Pic("飞羽帮可等待.bmp", 1000, 340), Digits("50", 330)});
    f.SetOption("选择框_飞羽帮程堂主", "1");
    f.on_log = [&](std::string_view line) {
      if (line == kPopupsLine) f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run(RecheckFactionMap), StopSignal);
    EXPECT_EQ(f.logs(), (std::vector<std::string>{
                            "打开波斯小地图", "前往飞羽帮程堂主可击杀。。。。。。。。，，，，，，",
                            kPopupsLine}));
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{"955,316", "928,347"}));
  }
}

// Differs from RecheckFactionMap in three ways a change must keep: the limit is 3 instead of 10,
// the first master writes a line before the walk, and leaving is done twice.
TEST(RecheckFactionMapAndLeaveTest, UsesThreeAndItsOwnPointsAndLeavesTwice) {
  {
    SCOPED_TRACE("the first master at 3 writes its line");
    SceneFixture f({Digits("3", 330)});
    f.SetOption("选择框_飞羽帮程堂主", "1");
    f.on_log = [&](std::string_view line) {
      if (line == kPopupsLine) f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run(RecheckFactionMapAndLeave), StopSignal);
    EXPECT_EQ(f.logs(), (std::vector<std::string>{
                            Read("程堂主刷新剩余时间：", "3"), Read("程堂主刷新剩余时间：", "3"),
                            "前往飞羽帮程堂主可击杀。。。。。。。。，，，，，，", kPopupsLine}));
  }
  {
    SCOPED_TRACE("the third master walks to its own point");
    SceneFixture f({Digits("1", 400), MapName()});
    f.SetOption("选择框_飞羽帮常堂主", "1");
    f.on_log = [&](std::string_view line) {
      if (line == "等待飞羽帮BOSS刷新中。。。。") f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run(RecheckFactionMapAndLeave), StopSignal);
    // The first click is the recheck's walk, the second is the walk KillFactionBoss starts with.
    // Its x of 928 differs from the 929 used when the same master is reached from the hall.
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{"928,400", "928,399"}));
  }
  {
    SCOPED_TRACE("the last master's digits include the row above");
    // The digit stands at 420, the height of the fourth row, and still sends the character to the
    // fifth master.
    SceneFixture f({Digits("1", 420), MapName()});
    f.SetOption("选择框_飞羽帮白堂主", "1");
    f.on_log = [&](std::string_view line) {
      if (line == "等待飞羽帮BOSS刷新中。。。。") f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run(RecheckFactionMapAndLeave), StopSignal);
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{"928,456", "930,454"}));
  }
  {
    SCOPED_TRACE("4 is too far; the branch map is unfolded again before leaving");
    SceneFixture f(
        {Digits("4", 370), Thing::Pic("分舵.bmp", 900, 300), Thing::Pic("打开地图.bmp", 950, 310)});
    f.SetOption("选择框_飞羽帮高堂主", "1");
    EXPECT_THROW(f.Run(RecheckFactionMapAndLeave), HandBackSignal);
    EXPECT_EQ(f.logs(),
              (std::vector<std::string>{"打开飞羽帮小地图1", Read("高堂主刷新剩余时间：", "4"),
                                        "打开波斯小地图再次离开"}));
    // The scene does not react to the unfolding click, so the map still counts as folded before
    // the second leave and is opened again.
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{"955,316", "961,489", "955,316", "961,489"}));
  }
}

// ---------------------------------------------------------------------------------------------
// CastBossSkill

TEST(CastBossSkillTest, ClicksTheSkillBarAndWaitsABitOnlyWithTheOption) {
  for (const char* value : {"1", "0", ""}) {
    SCOPED_TRACE(value);
    SceneFixture f;
    f.SetOption("选择框_BOSS技能1", value);
    f.Run(CastBossSkill);
    // Compared as a string, because value is a pointer and comparing it with a literal would
    // compare addresses.
    if (std::string(value) == "1") {
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"214,616"}));
      // The wait after the click is not a fixed length, so the test accepts the range of 10 to 30
      // ms on top of the click's 230.
      EXPECT_GE(f.elapsed(), 230 + 10);
      EXPECT_LE(f.elapsed(), 230 + 30);
    } else {
      EXPECT_EQ(f.trace(), Trace{});
      EXPECT_EQ(f.elapsed(), 0);
    }
  }
}

}  // namespace
}  // namespace qelvo::test
