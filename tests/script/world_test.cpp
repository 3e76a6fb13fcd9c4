// The world bosses: the hunt on an announcement, the kill with and without the boss's name, and
// the trip from the boss hall's world tab.
#include "script/bosses/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// The last argument of these builders is a tag. Rules name tags in their remove list, so one rule
// can take several things off the screen at once.
Thing Hp() {
  return Thing::Text("血", 900, 300, "cc9966", "hp");
}
Thing Respawned() {
  return Thing::Text("已刷新", 900, 320, "00ff00", "respawned");
}
Thing Panel() {
  return Thing::Text("万万", 950, 360, "00ff00", "panel");
}
Thing Target() {
  return Thing::Pixel("ff7f00", 400, 20, "target");
}
// The same builder serves for any boss, and all notices share one tag. The text decides whether a
// routine takes the notice as its own kill.
Thing Notice(const char* name) {
  return Thing::Text(name, 50, 400, "fff09b", "notice");
}
Thing HallHeader() {
  return Thing::Pic("打开首领大厅.bmp", 500, 20);
}
Thing AutoFight() {
  return Thing::Pic("自动挂机中3.bmp", 500, 200);
}

// Builds a rule that changes the screen when the routine presses the key: things with the listed
// tags go and the new ones appear. This lets a fight react to the routine's own input instead of
// to a guessed moment.
Rule OnKey(int key, std::vector<std::string> remove, std::vector<Thing> add) {
  Rule r;
  r.when = Rule::When::kKey;
  r.key = key;
  r.remove = std::move(remove);
  r.add = std::move(add);
  return r;
}

TraceRecord Key(int64_t ms, int key) {
  return {ms, "key", std::to_string(key)};
}

// ClearPopups on an empty screen, started at `at`: two lines, 300 ms.
Trace Popups(int64_t at) {
  // Gives the records alone and does not advance any clock, so the caller has to place the next
  // part 300 ms or more after `at`.
  return {Logged(at, kPopupsLine), Logged(at + 200, kLeaveMapLine)};
}
std::vector<std::string> Last(const std::vector<std::string>& lines, size_t n) {
  // The count is capped at the number of lines, so a run with too few logs fails the comparison
  // instead of reading before the beginning. The lines are copied, which makes it fine to pass the
  // temporary from f.logs().
  return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}
Trace Join(std::vector<Trace> parts) {
  Trace all;
  for (const Trace& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// ---------------------------------------------------------------------------------------------
// KillWorldBoss

TEST(KillWorldBossTest, BossAlreadyInSightFightsUntilTheKillNoticeAndLeaves) {
  // The HP text shows at once: the hall's enter button is never pressed. Without the auto-fight
  // marker the fight presses A, and the kill notice shows after it.
  SceneFixture f({Hp(), Respawned(), Panel(), Target()},
                 {OnKey(65, {"respawned", "panel"}, {Notice("蛛女")})});
  EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "蛛女"); }), HandBackSignal);
  // The entry and the wait each take 300 ms of pop-ups and 500 ms of waiting, hence the steps 0,
  // 800 and 1600. A fight pass adds 100 ms after its pop-ups, so it starts at 1900 + 100 = 2000.
  // The leave click follows 200 ms after the kill and is seen at 2000 + 200 + 120 = 2320.
  const Trace want = Join({
      Popups(0),
      Popups(800),
      {Logged(1600, "等待世界BOSS刷新中A。。。。"), Logged(1600, "世界BOSS刷新了，击杀中。。。。")},
      Popups(1600),
      {Logged(2000, "击杀世界BOSS中。。。。"), Key(2000, 65),
       Logged(2000, "防卡重新开始自动挂机击杀BOSS中。。。。"),
       Logged(2000, "世界BOSS击杀，，，，，。。。’‘’2"),
       Logged(2000, "世界BOSS击杀完毕，，，。。。。。。。。"), Logged(2000, "击杀世界BOSS完毕了"),
       Clicked(2320, 932, 552), Logged(2430, "离开世界BOSS地图"),
       // The map's own exits: the HP text is still in the panel.
       Logged(5430, "离开世界BOSS地图3"), Clicked(5550, 932, 552)},
  });
  EXPECT_EQ(f.trace(), want);
  // The second leave click starts at 5430 and ends at 5660, and a closing wait of 3000 ms gives
  // 8660.
  EXPECT_EQ(f.elapsed(), 8660);
}

TEST(KillWorldBossTest, SkillOneAndTheAutoFightMarkerAndTabWithoutATarget) {
  // First fight pass without a target: Tab selects the boss. Second pass: skill one, the marker is
  // there so A is not pressed; the skill's click brings the kill notice.
  SceneFixture f(
      {Hp(), Respawned(), Panel(), AutoFight()},
      {OnKey(9, {}, {Target()}), Rule::OnClick({214, 616, 214, 616}, {"hp"}, {Notice("蝠王")})});
  f.SetOption("选择框_BOSS技能1", "1");
  EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "蝠王"); }), HandBackSignal);
  // The pass that presses Tab does not attack, even though Tab brings up a target: it waits 200
  // ms, logs and goes round again. In the next pass the skill click runs from 2600 to 2830, key 49
  // follows 50 ms later at 2880, and another 50 ms lead to 2930.
  const Trace want = Join({
      Popups(0),
      Popups(800),
      {Logged(1600, "等待世界BOSS刷新中A。。。。"), Logged(1600, "世界BOSS刷新了，击杀中。。。。")},
      Popups(1600),
      {Key(2000, 9), Logged(2200, "世界BOSS击杀，"),
       Logged(2200, "击杀世界BOSS中。。。。。。。。。")},
      Popups(2200),
      {Logged(2600, "击杀世界BOSS中。。。。"), Clicked(2720, 214, 616), Key(2880, 49),
       Logged(2930, "开始自动挂机击杀BOSS中。。。。....."),
       Logged(2930, "世界BOSS击杀，，，，，。。。’‘’2"),
       Logged(2930, "世界BOSS击杀完毕，，，。。。。。。。。"), Logged(2930, "击杀世界BOSS完毕了"),
       Clicked(3250, 932, 552), Logged(3360, "离开世界BOSS地图")},
  });
  EXPECT_EQ(f.trace(), want);
  // The leave click ends at 3360 and 3000 ms are waited. With the HP text gone there is nothing
  // more to click, so the routine ends there.
  EXPECT_EQ(f.elapsed(), 6360);
}

TEST(KillWorldBossTest, WithTheSkillOptionOffStillPressesAWhenTheMarkerIsMissing) {
  SceneFixture f({Hp(), Respawned(), Panel(), Target()}, {OnKey(65, {}, {Notice("狮王")})});
  f.SetOption("选择框_BOSS技能1", "0");
  EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "狮王"); }), HandBackSignal);
  // Both clicks are leave clicks, the second because the HP text stays on screen. A skill click at
  // (214, 616) would show up in this list.
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"932,552", "932,552"}));
  int a_presses = 0;
  for (const TraceRecord& r : f.trace()) a_presses += r.kind == "key" && r.detail == "65";
  EXPECT_EQ(a_presses, 1);
}

TEST(KillWorldBossTest, DeathInTheFightRevivesByTheChosenButton) {
  // Pressing A brings the death text and the button pixel in place of the respawned line. The
  // revive click then clears both and adds the auto-fight marker and the kill notice, so the fight
  // can end without a second A.
  SceneFixture f(
      {Hp(), Respawned(), Panel(), Target()},
      {OnKey(65, {"respawned"},
             {Thing::Text("死亡", 500, 200, "996633", "dead"),
              Thing::Pixel("f3aa55", 500, 280, "buttons")}),
       Rule::OnClick({535, 289, 535, 289}, {"dead", "buttons"}, {AutoFight(), Notice("鹰王")})});
  // This option selects the button: the pixel is found at (500, 280) and the click lands at (535,
  // 289), the one spot the rule above answers to.
  f.SetOption("单选框_原地复活", "1");
  EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "鹰王"); }), HandBackSignal);
  const std::vector<std::string> tail = Last(f.logs(), 9);
  // The death is handled in the fight pass after the one that pressed A, so a fresh pair of pop-up
  // lines comes before it. The fight then carries on in that same pass, although the respawned
  // line is gone.
  const std::vector<std::string> want = {kPopupsLine,
                                         kLeaveMapLine,
                                         "死亡复活处理",
                                         "开始自动挂机击杀BOSS中。。。。",
                                         "世界BOSS击杀，，，，，。。。’‘’2",
                                         "世界BOSS击杀完毕，，，。。。。。。。。",
                                         "击杀世界BOSS完毕了",
                                         "离开世界BOSS地图",
                                         "离开世界BOSS地图3"};
  EXPECT_EQ(tail, want);
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"535,289", "932,552", "932,552"}));
}

TEST(KillWorldBossTest, EnteringGivesUpOnTheThirtiethPass) {
  // With the hall header alone, neither the HP text nor the map marker ever appears, so each
  // attempt to enter fails and the pass limit has to end the loop.
  SceneFixture f({HallHeader()});
  EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "龙王"); }), HandBackSignal);
  std::vector<std::string> clicks = f.clicks();
  ASSERT_EQ(clicks.size(), 31u);
  EXPECT_EQ(std::vector<std::string>(clicks.begin(), clicks.begin() + 29),
            std::vector<std::string>(29, "794,567"));
  // Giving up first clicks the leave spot and then, because the hall header is still showing, the
  // hall's close button.
  EXPECT_EQ(clicks[29], "896,551");
  EXPECT_EQ(clicks[30], "931,64");
  const std::vector<std::string> last = Last(f.logs(), 3);
  EXPECT_EQ(last, (std::vector<std::string>{
                      "世界BOSS已击杀了。。。。。。。。。。，只能退出等下次刷新。。。。。。。",
                      "离开世界BOSS地图000..........", "关闭首领大厅000"}));
  // 29 passes of popups, wait, click and wait; the 30th only clears the pop-ups.
  EXPECT_EQ(f.elapsed(), 29 * (300 + 500 + 230 + 3000) + 300 + 230 + 3000 + 230);
}

// The marker is the second sign of having arrived, next to the HP text. It ends the entry on the
// first pass, so no click at (794, 567) is made.
TEST(KillWorldBossTest, TheMapMarkerEndsTheEntryWithoutAClick) {
  SceneFixture f({Thing::Pic("世界首领.bmp", 900, 250)});
  EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "龙王"); }), HandBackSignal);
  // Without the panel the wait gives up at once.
  EXPECT_EQ(f.logs(), (std::vector<std::string>{
                          kPopupsLine, kLeaveMapLine, kPopupsLine, kLeaveMapLine,
                          "世界BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
                          "离开世界BOSS地图0000.........."}));
  // No hall header is on screen, so the closing click at (931, 64) is left out.
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"896,551"}));
}

TEST(KillWorldBossTest, TheWaitGivesUpWhenThePanelGoesOrTheKillIsAnnounced) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
    std::vector<std::string> lines;  // after the entry's pop-up pass
  };
  // The order of the checks shows in the lines. A missing panel ends the wait before its waiting
  // line is written, while a kill notice is looked at after that line. The panel colour must match
  // closely: 00ff04 instead of 00ff00 already counts as no panel.
  const Case cases[] = {
      {"no panel",
       {Hp()},
       {"世界BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
        "离开世界BOSS地图0000.........."}},
      {"panel in another colour",
       {Hp(), Thing::Text("万万", 950, 360, "00ff04")},
       {"世界BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
        "离开世界BOSS地图0000.........."}},
      {"kill notice",
       {Hp(), Panel(), Notice("龙王")},
       {"等待世界BOSS刷新中A。。。。", "世界BOSS击杀完毕，，，",
        "世界BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
        "离开世界BOSS地图0000.........."}},
      {"kill notice with the hall open",
       {Hp(), Panel(), Notice("龙王"), HallHeader()},
       {"等待世界BOSS刷新中A。。。。", "世界BOSS击杀完毕，，，",
        "世界BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
        "离开世界BOSS地图0000..........", "关闭首领大厅0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f(c.screen);
    EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "龙王"); }), HandBackSignal);
    // The first pair of pop-up lines belongs to the entry, which the HP text ends at once even
    // with the hall open, and the second to the first pass of the wait.
    std::vector<std::string> want = {kPopupsLine, kLeaveMapLine, kPopupsLine, kLeaveMapLine};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(f.logs(), want);
  }
}

TEST(KillWorldBossTest, TheWaitGivesUpOnThe400thPass) {
  SceneFixture f({Hp(), Panel()});
  // A pass takes 800 ms, so 399 of them need 319200 ms, a little over five minutes. One hour
  // leaves ample room for the routine's own limit to be what ends the run.
  f.limit_ms = 60 * 60 * 1000;
  EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "龙王"); }), HandBackSignal);
  int waits = 0;
  for (const std::string& line : f.logs()) waits += line == "等待世界BOSS刷新中A。。。。";
  // The limit is tested before the waiting line is written, so the 400th pass gives up without
  // adding one.
  EXPECT_EQ(waits, 399);
  EXPECT_EQ(f.logs().back(), "离开世界BOSS地图0000..........");
}

TEST(KillWorldBossTest, FoundTestsAtTheScreenEdges) {
  {
    // A frame colour on the window's top row is no target: Tab is pressed.
    SCOPED_TRACE("target frame at y 0");
    SceneFixture f({Hp(), Respawned(), Panel(), Thing::Pixel("ff7f00", 400, 0)},
                   {OnKey(9, {}, {Notice("龙王")})});
    EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "龙王"); }), HandBackSignal);
    // The notice brought by Tab ends the fight in the same pass: the kill lines follow directly,
    // without the line that closes an unfinished pass or another round of pop-ups.
    EXPECT_EQ(f.logs(),
              (std::vector<std::string>{
                  kPopupsLine, kLeaveMapLine, kPopupsLine, kLeaveMapLine,
                  "等待世界BOSS刷新中A。。。。", "世界BOSS刷新了，击杀中。。。。", kPopupsLine,
                  kLeaveMapLine, "世界BOSS击杀，", "世界BOSS击杀完毕，，，。。。。。。。。",
                  "击杀世界BOSS完毕了", "离开世界BOSS地图", "离开世界BOSS地图3"}));
  }
  {
    // A notice at the chat's left edge is not counted: the wait goes on.
    SCOPED_TRACE("kill notice at x 0");
    SceneFixture f({Hp(), Panel(), Thing::Text("龙王", 0, 400, "fff09b")});
    int waits = 0;
    f.on_log = [&](std::string_view line) {
      // The text is compared first, so waits grows on waiting lines alone. Stopping at the second
      // one proves that the first pass did not accept the notice, and ends a wait that would
      // otherwise run to its pass limit.
      if (line == "等待世界BOSS刷新中A。。。。" && ++waits == 2) f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run([](Script& s) { KillWorldBoss(s, "龙王"); }), StopSignal);
    EXPECT_EQ(f.logs(),
              (std::vector<std::string>{kPopupsLine, kLeaveMapLine, kPopupsLine, kLeaveMapLine,
                                        "等待世界BOSS刷新中A。。。。", kPopupsLine, kLeaveMapLine,
                                        "等待世界BOSS刷新中A。。。。"}));
  }
}

// ---------------------------------------------------------------------------------------------
// KillWorldBossFromHall

TEST(KillWorldBossFromHallTest, IgnoresTheKillNoticeAndStopsWhenTheBossSignsAreGone) {
  // The kill notice is in the chat all along; only the skill's click, which takes the respawned
  // line and the panel away, ends the fight.
  SceneFixture f({Hp(), Respawned(), Panel(), Target(), Notice("蛛女")},
                 {Rule::OnClick({214, 616, 214, 616}, {"respawned", "panel"}, {})});
  // The skill has to be on here, since its click is the event that removes the boss signs. Without
  // it this screen would never change.
  f.SetOption("选择框_BOSS技能1", "1");
  EXPECT_THROW(f.Run(KillWorldBossFromHall), HandBackSignal);
  // Unlike KillWorldBoss, a fight pass starts right after its pop-ups, at 1600 + 300 = 1900. The
  // signs vanish with the click at 2020, but this pass still writes its closing line and the next
  // one, at 2530, finds the fight over. No A is pressed, although the auto-fight marker is
  // missing.
  const Trace want = Join({
      Popups(0),
      Popups(800),
      {Logged(1600, "等待世界BOSS刷新中。。。。"), Logged(1600, "世界BOSS刷新了，击杀中。。。。")},
      Popups(1600),
      {Logged(1900, "击杀世界BOSS中。。。。"), Clicked(2020, 214, 616), Key(2180, 49),
       Logged(2230, "世界BOSS击杀，，，，，。。。’‘’3"),
       Logged(2230, "击杀世界BOSS中。。。。。。。。。.....")},
      Popups(2230),
      {Logged(2530, "击杀世界BOSS完毕了"), Clicked(2850, 932, 552),
       Logged(2960, "离开世界BOSS地图"), Logged(5960, "离开世界BOSS地图3"),
       Clicked(6080, 932, 552)},
  });
  EXPECT_EQ(f.trace(), want);
}

TEST(KillWorldBossFromHallTest, WithoutATargetThePanelAloneKeepsTheFightGoing) {
  // Tab finds no target; the panel is still there, so the pass ends with its line and the next
  // pass (after the panel went) ends the fight.
  Rule gone;
  gone.when = Rule::When::kElapsed;
  // The moment lies inside the second fight pass's pop-ups, which run from 2100 to 2400. The first
  // pass therefore still sees the panel at 2100, and the second no longer does.
  gone.moment = 2200;
  gone.remove = {"panel", "respawned"};
  SceneFixture f({Hp(), Respawned(), Panel()}, {OnKey(9, {"respawned"}, {}), gone});
  EXPECT_THROW(f.Run(KillWorldBossFromHall), HandBackSignal);
  // Tab is pressed before the signs are judged, so the last pass presses it too: key at 2400, 200
  // ms wait, end of the fight at 2600.
  const Trace want = Join({
      Popups(0),
      Popups(800),
      {Logged(1600, "等待世界BOSS刷新中。。。。"), Logged(1600, "世界BOSS刷新了，击杀中。。。。")},
      Popups(1600),
      {Key(1900, 9), Logged(2100, "击杀世界BOSS中。。。。。。。。。.....")},
      Popups(2100),
      {Key(2400, 9), Logged(2600, "击杀世界BOSS完毕了"), Clicked(2920, 932, 552),
       Logged(3030, "离开世界BOSS地图"), Logged(6030, "离开世界BOSS地图3"),
       Clicked(6150, 932, 552)},
  });
  EXPECT_EQ(f.trace(), want);
}

TEST(KillWorldBossFromHallTest, WaitsForTheRespawnedLineFoundOnEveryPass) {
  Rule back;
  back.when = Rule::When::kElapsed;
  // The first check, at 1600, is too early to see the line. It appears during the next pass's
  // pop-ups and is found at 2400, one full pass of 800 ms later.
  back.moment = 1700;
  back.add = {Respawned()};
  SceneFixture f({Hp(), Panel()}, {back});
  f.on_log = [&](std::string_view line) {
    if (line == "世界BOSS刷新了，击杀中。。。。") f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run(KillWorldBossFromHall), StopSignal);
  // The stop is requested while the respawn line is being logged, yet one more pop-up line appears
  // at 2400. The run breaks off at the wait after it, so the second pop-up line is missing.
  const Trace want = Join({
      Popups(0),
      Popups(800),
      {Logged(1600, "等待世界BOSS刷新中。。。。")},
      Popups(1600),
      {Logged(2400, "等待世界BOSS刷新中。。。。"), Logged(2400, "世界BOSS刷新了，击杀中。。。。"),
       Logged(2400, kPopupsLine)},
  });
  EXPECT_EQ(f.trace(), want);
}

// ---------------------------------------------------------------------------------------------
// HuntWorldBoss

TEST(HuntWorldBossTest, EachMemberOpensTheHallItsWayAndWaitsForItsBoss) {
  struct Case {
    const char* boss;
    const char* row;  // the row click, "" when the hall is scanned
    const char* spawn_log;
  };
  // Five bosses have a fixed row, 100 pixels apart from y 157 to y 557. The other three have none
  // and are found by scanning for the waiting mark.
  const Case cases[] = {
      {"蛛女", "307,157", "发现蛛女----世界首领可击杀"},
      {"蝠王", "307,257", "发现蝠王----世界首领可击杀"},
      {"狮王", "307,357", "发现狮王----世界首领可击杀"},
      {"鹰王", "307,457", "发现鹰王----世界首领可击杀"},
      {"龙王", "307,557", "发现龙王----世界首领可击杀"},
      {"魔界右使", "", "发现世界魔界右使----世界首领可击杀"},
      {"魔界左使", "", "发现世界魔界左使----世界首领可击杀"},
      {"混元手", "", "发现混元手----世界首领可击杀"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boss);
    EXPECT_TRUE(IsWorldBoss(c.boss));
    // This screen serves both ways into the fight. The HP text lets the entry succeed at once and
    // the panel keeps the wait alive, so each hunt reaches the waiting line where it is stopped.
    SceneFixture f({HallHeader(), Thing::Pic("等待2.bmp", 400, 255), Hp(), Panel()});
    f.on_log = [&](std::string_view line) {
      if (line == "等待世界BOSS刷新中A。。。。") f.stop().RequestStop();
    };
    const std::string boss = c.boss;
    EXPECT_THROW(f.Run([&](Script& s) { HuntWorldBoss(s, boss); }), StopSignal);
    const std::vector<std::string> logs = f.logs();
    // The size is unsigned, so the index size - 6 below would wrap round on a shorter log.
    ASSERT_GE(logs.size(), 6u);
    EXPECT_EQ(logs[0], "已经打开首领大厅。。。。。");
    EXPECT_EQ(logs[1], "查看首领大厅");
    // Five lines come after the spawn line: two pop-up pairs, from the entry and from the wait,
    // and the waiting line that stops the run.
    EXPECT_EQ(logs[logs.size() - 6], c.spawn_log);
    EXPECT_EQ(f.clicks()[0], "592,89");
    if (*c.row != '\0') {
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"592,89", c.row}));
    } else {
      // The scan clicks the waiting mark (twice), not a fixed row.
      EXPECT_EQ(f.clicks(), (std::vector<std::string>{"592,89", "401,256", "401,256"}));
    }
  }
  // Membership needs the exact key. The spelling used in kill notices, the name with the
  // world-boss prefix and the empty string are all refused.
  EXPECT_FALSE(IsWorldBoss("魔教右使"));
  EXPECT_FALSE(IsWorldBoss("世界首领魔界左使"));
  EXPECT_FALSE(IsWorldBoss(""));
}

TEST(HuntWorldBossTest, TheKillNoticeOfItsOwnBossAloneStopsAMember) {
  {
    SCOPED_TRACE("left envoy announced killed");
    // The hunt is called with 魔界左使 but looks for 魔教左使 in the chat. It finds that before doing
    // anything else, so it hands back with an empty trace, although the hall is already open.
    SceneFixture f({HallHeader(), Notice("魔教左使")});
    EXPECT_THROW(f.Run([](Script& s) { HuntWorldBoss(s, "魔界左使"); }), HandBackSignal);
    EXPECT_EQ(f.trace(), Trace{});
  }
  {
    SCOPED_TRACE("right envoy announced killed: the left one is still hunted");
    SceneFixture f({HallHeader(), Notice("魔教右使")});
    f.on_log = [&](std::string_view line) {
      if (line == "查看首领大厅") f.stop().RequestStop();
    };
    EXPECT_THROW(f.Run([](Script& s) { HuntWorldBoss(s, "魔界左使"); }), StopSignal);
    EXPECT_EQ(f.logs(), (std::vector<std::string>{"已经打开首领大厅。。。。。", "查看首领大厅"}));
  }
  {
    SCOPED_TRACE("the kill watches the chat for the boss's world-boss name");
    // This notice carries a third form of the name. It does not contain 魔教左使, so the hunt goes
    // ahead, and it is the kill's wait that recognises it and gives up.
    SceneFixture f({HallHeader(), Thing::Pic("等待0.bmp", 400, 255), Hp(), Panel(),
                    Notice("世界首领魔界左使")});
    EXPECT_THROW(f.Run([](Script& s) { HuntWorldBoss(s, "魔界左使"); }), HandBackSignal);
    const std::vector<std::string> tail = Last(f.logs(), 10);
    EXPECT_EQ(tail,
              (std::vector<std::string>{
                  "发现世界魔界左使----世界首领可击杀", kPopupsLine, kLeaveMapLine, kPopupsLine,
                  kLeaveMapLine, "等待世界BOSS刷新中A。。。。", "世界BOSS击杀完毕，，，",
                  "世界BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
                  "离开世界BOSS地图0000..........", "关闭首领大厅0000"}));
  }
}

// ---------------------------------------------------------------------------------------------
// TravelToWorldBoss

TEST(TravelToWorldBossTest, GoesWhenTheRowIsKillableOrWaiting) {
  struct Case {
    const char* what;
    std::vector<Thing> beside;
    const char* line;  // nullptr: the routine returns without going
  };
  // The positions are relative to the name at (250, 156). Green text is accepted as far as (440,
  // 198), and 441 is outside; the waiting mark is accepted from (369, 141) to (410, 181), and 368
  // is outside. The log line tells which of the two signs was found.
  const Case cases[] = {
      {"killable", {Thing::Text("可击杀", 400, 180, "00ff00")}, "准备前往击杀世界BOSS，，，，"},
      {"killable at the far corner",
       {Thing::Text("可击杀", 440, 198, "00ff00")},
       "准备前往击杀世界BOSS，，，，"},
      {"killable too far right", {Thing::Text("可击杀", 441, 180, "00ff00")}, nullptr},
      {"killable too high", {Thing::Text("可击杀", 400, 130, "00ff00")}, nullptr},
      {"waiting mark", {Thing::Pic("等待4.bmp", 369, 141)}, "准备前往击杀世界BOSS。。。。。"},
      {"waiting mark at the far corner",
       {Thing::Pic("等待5.bmp", 410, 181)},
       "准备前往击杀世界BOSS。。。。。"},
      {"waiting mark too far left", {Thing::Pic("等待0.bmp", 368, 160)}, nullptr},
      {"nothing beside the name", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = c.beside;
    screen.push_back(Thing::Text("蛛", 250, 156, "f3aa55"));
    SceneFixture f(screen);
    f.on_log = [&](std::string_view line) {
      // Stopping at the first pop-up line cuts the run off just after the click, so the trace
      // holds the choice of row and nothing of the fight.
      if (line == kPopupsLine) f.stop().RequestStop();
    };
    if (c.line == nullptr) {
      // No exception is expected here: with no sign beside the name the routine returns normally
      // to its caller instead of handing back.
      f.Run([](Script& s) { TravelToWorldBoss(s, "蛛"); });
      EXPECT_EQ(f.trace(), Trace{});
    } else {
      EXPECT_THROW(f.Run([](Script& s) { TravelToWorldBoss(s, "蛛"); }), StopSignal);
      // The mark beside the name is clicked, where it was found.
      const Point mark = c.beside.front().at;
      const Trace want = {Logged(0, c.line), Clicked(120, mark.x + 1, mark.y + 1),
                          Logged(230, kPopupsLine)};
      EXPECT_EQ(f.trace(), want);
    }
  }
}

TEST(TravelToWorldBossTest, ReturnsWhenTheNameIsNotInTheList) {
  // The killable text is in place, so the name alone is missing: one row carries another boss's
  // character, and the right character stands at x 349, outside the column that is searched.
  SceneFixture f({Thing::Text("蝠", 250, 156, "f3aa55"), Thing::Text("可击杀", 400, 180, "00ff00"),
                  Thing::Text("蛛", 349, 156, "f3aa55")});
  f.Run([](Script& s) { TravelToWorldBoss(s, "蛛"); });
  EXPECT_EQ(f.trace(), Trace{});
}

}  // namespace
}  // namespace qelvo::test
