// The field bosses: the boss hall, the trip to a boss's map, the killable check, the fight and
// the player's order of slots 2 to 11.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "scene_fixture.h"
#include "script/bosses/field.h"
#include "sim/routines.h"
#include "trace_steps.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// OpenFieldBossHall (253, 88) when the hall opens at the first click of its icon.
TraceSteps& OpenHall(TraceSteps& e, bool open_already) {
  // An open hall is closed and opened anew, so that it starts from a known state. This adds the
  // closing click in front; the pop-up pass, the icon and the tab are the same in both cases.
  if (open_already)
    e.Log("已经打开首领大厅。。。。。").Click(930, 63).Log("关闭重新打开下。。。。。");
  return e.Popups().Click(722, 30).Wait(300).Log("查看首领大厅B").Click(253, 88);
}
// For steps built on a temporary, as in the case tables. It returns by value, since a reference to
// the temporary would be dead once the table entry is built.
TraceSteps OpenHall(TraceSteps&& e, bool open_already) {
  return OpenHall(e, open_already);
}

// Lets a rule answer the same click again. The hall is opened several times in one run, and with a
// single answer the second opening would wait for a hall that never comes.
Rule Repeating(Rule r) {
  r.repeat = true;
  return r;
}

Thing Hall() {
  return Thing::Pic("打开首领大厅.bmp", 500, 40, "hall");
}

// The hall's icon opens it; its close buttons (930,61 and 930,63) close it and any other hall.
std::vector<Rule> HallRules() {
  // The order matters: the slow-opening test sets a delay on the first rule and relies on it being
  // the one for the icon. The close rule covers heights 62 to 64, where clicks aimed at 61 and 63
  // land.
  return {Repeating(Rule::OnClick({723, 31, 723, 31}, {}, {Hall()})),
          Repeating(Rule::OnClick({931, 62, 931, 64}, {"hall", "other"}))};
}

// Works on its own copy of the first list, so the caller's rules stay as they were.
std::vector<Rule> With(std::vector<Rule> a, const std::vector<Rule>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The first entry of the list is slot 2, not slot 0 or 1. Slots beyond the list get "0", which
// names no boss here: {"1", "4"} sets slots 2 and 3 and empties 4 to 11.
void SetOrder(SceneFixture& f, const std::vector<std::string>& slots) {
  for (int slot = 2; slot <= 11; ++slot) {
    const size_t i = static_cast<size_t>(slot - 2);
    f.SetOption(std::string("组合框_野外BOSS") + std::to_string(slot),
                i < slots.size() ? slots[i] : "0");
  }
}

int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// The trace stores the key number as text, so the key is turned into text for the comparison.
int KeyPresses(const Trace& t, int key) {
  return static_cast<int>(std::count_if(t.begin(), t.end(), [key](const TraceRecord& r) {
    return r.kind == "key" && r.detail == std::to_string(key);
  }));
}

// The common form of the line before a trip. Some bosses are announced in other words, which is
// why several cases below spell their lines out.
std::string KillLine(const std::string& name) {
  return std::string("BOSS_击杀野外首领") + name + "..........";
}

TEST(OpenFieldBossHallTest, OpensTheHallAfreshAndClicksTheTab) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
    int64_t hall_delay;
    TraceSteps want;
  };
  const Case cases[] = {
      {"closed", {}, 0, OpenHall(TraceSteps(), false)},
      {"already open: closed and opened again", {Hall()}, 0, OpenHall(TraceSteps(), true)},
      {"another hall over it",
       {Thing::Pic("打开江湖.bmp", 450, 30, "other")},
       0,
       TraceSteps()
           .Popups()
           .Log("关闭活动大厅等相关中。。。。")
           .Click(930, 63)
           .Wait(600)
           .Click(722, 30)
           .Wait(300)
           .Log("查看首领大厅B")
           .Click(253, 88)},
      {"slow to open: the icon is clicked again",
       {},
       500,
       TraceSteps()
           .Popups()
           .Click(722, 30)
           .Wait(300)
           .Popups()
           .Click(722, 30)
           .Wait(300)
           .Log("查看首领大厅B")
           .Click(253, 88)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Rule> rules = HallRules();
    // With 500 ms the hall is still closed when the first 300 ms wait ends, so the handler makes
    // another pop-up pass and clicks the icon again. The hall has opened by the following look.
    rules[0].delay = c.hall_delay;
    SceneFixture f(c.screen, rules);
    f.Run([](Script& s) { OpenFieldBossHall(s, 253, 88); });
    EXPECT_EQ(f.trace(), c.want.trace());
    // The trace holds no record of a wait, so a missing or extra wait at the end would show only
    // in this comparison.
    EXPECT_EQ(f.elapsed(), c.want.now());
  }
}

// Each pass clears pop-ups, presses the go button, answers the prompt if there is one, and waits
// 3000 ms before it looks for the map name. It repeats until the name is there, then closes the
// hall.
TEST(TravelToFieldBossMapTest, AnswersTheTeleportPromptUntilTheMapNameShows) {
  struct Case {
    const char* what;
    const char* fly;
    Point go;
    Point answer;    // where the prompt is answered; {} when no prompt comes
    int64_t map_at;  // when the map name shows, if no answer brings it
    TraceSteps want;
  };
  const Case cases[] = {
      {"walk",
       "0",
       kFieldGoButton,
       {580, 355},
       -1,
       TraceSteps()
           .Popups()
           .Log("准备前往击杀野外BOSS")
           .Click(841, 588)
           .Wait(1000)
           .Log("普通传送")
           .Click(580, 355)
           .Wait(600)
           .Wait(3000)
           .Log("进入野外------BOSS地图中。。。。")
           .Wait(300)
           .Click(930, 61)},
      {"fly shoes",
       "1",
       kSnowMountainGoButton,
       {405, 353},
       -1,
       TraceSteps()
           .Popups()
           .Log("准备前往击杀野外BOSS")
           .Click(821, 588)
           .Wait(1000)
           .Log("飞鞋传送")
           .Click(405, 353)
           .Wait(600)
           .Wait(3000)
           .Log("进入野外------BOSS地图中。。。。")
           .Wait(300)
           .Click(930, 61)},
      {"no prompt, there already",
       "0",
       kFieldGoButton,
       {},
       0,
       TraceSteps()
           .Popups()
           .Log("准备前往击杀野外BOSS")
           .Click(841, 588)
           .Wait(1000)
           .Wait(3000)
           .Log("进入野外------BOSS地图中。。。。")
           .Wait(300)
           .Click(930, 61)},
      {"no prompt, the name shows late",
       "0",
       kFieldGoButton,
       {},
       5000,
       TraceSteps()
           .Popups()
           .Log("准备前往击杀野外BOSS")
           .Click(841, 588)
           .Wait(1000)
           .Wait(3000)
           .Log("进入野外------BOSS地图中。。。。")
           .Popups()
           .Log("准备前往击杀野外BOSS")
           .Click(841, 588)
           .Wait(1000)
           .Wait(3000)
           .Log("进入野外------BOSS地图中。。。。")
           .Wait(300)
           .Click(930, 61)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Thing name = Thing::Text("南林", 1087, 43, "fcfdfe", "name");
    std::vector<Rule> rules;
    // An empty point marks the cases without a prompt. With a prompt the go button brings it, and
    // the answer removes it and shows the map name. The rules listen one pixel right and down,
    // where clicks land.
    if (c.answer.x != 0) {
      rules.push_back(Rule::OnClick({c.go.x + 1, c.go.y + 1, c.go.x + 1, c.go.y + 1}, {},
                                    {Thing::Text("传送", 400, 350, "ca8d45", "tp")}));
      rules.push_back(Rule::OnClick(
          {c.answer.x + 1, c.answer.y + 1, c.answer.x + 1, c.answer.y + 1}, {"tp"}, {name}));
    } else {
      Rule r;
      r.when = Rule::When::kElapsed;
      // For the late name: the first pass takes 300 + 230 + 1000 + 3000 = 4530 ms and finds
      // nothing at 5000 yet. The second ends at 9060 and succeeds.
      r.moment = c.map_at;
      r.add = {name};
      rules.push_back(r);
    }
    SceneFixture f({}, rules);
    f.SetOption("选择框_飞鞋", c.fly);
    f.Run([&](Script& s) { TravelToFieldBossMap(s, "南林", c.go); });
    EXPECT_EQ(f.trace(), c.want.trace());
    EXPECT_EQ(f.elapsed(), c.want.now());
  }
}

TEST(IsFieldBossKillableTest, LooksForTheGreenMarkBesideTheBossRow) {
  struct Case {
    const char* boss;
    Point green;
    int want;
  };
  // The points sit on the edges of the search areas. For the first boss 244,125 and 452,195 still
  // count, while one pixel further left or up does not, so both borders belong to the area.
  const Case cases[] = {
      {"巨木之祖", {244, 125}, 1},
      {"巨木之祖", {452, 195}, 1},
      {"巨木之祖", {243, 125}, 0},
      {"巨木之祖", {244, 124}, 0},
      {"洪水之祖", {300, 295}, 1},
      {"厚土之祖", {300, 323}, 0},
      {"锐金之祖", {452, 592}, 1},
      {"周癫子", {300, 495}, 0},
      // List bosses: from the word's point to 187 right, 20 up and 43 down.
      {"布袋和尚", {250, 280}, 1},
      {"布袋和尚", {437, 343}, 1},
      {"布袋和尚", {438, 300}, 0},
      {"布袋和尚", {249, 300}, 0},
      {"布袋和尚", {300, 344}, 0},
      {"冷先生", {300, 300}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.boss) + " " + std::to_string(c.green.x) + "," +
                 std::to_string(c.green.y));
    // Each list word sits at (250, 300); the check of the monk with the bag looks for its first
    // character alone.
    SceneFixture f(
        {Thing::Pixel("02fd03", c.green.x, c.green.y), Thing::Text("布", 250, 300, "f3aa55"),
         Thing::Text("冷", 250, 300, "f3aa55"), Thing::Text("布袋", 100, 100, "f3aa55")},
        HallRules());
    // Starts at a value the function does not return in these cases, so a result that was never
    // assigned fails the comparison.
    int got = -1;
    f.Run([&](Script& s) { got = IsFieldBossKillable(s, c.boss); });
    EXPECT_EQ(got, c.want);
    TraceSteps want;
    OpenHall(want.Log(std::string("BOSS_再次打开野外首领，当前可击杀") + c.boss), false);
    const bool list = std::string(c.boss) == "布袋和尚" || std::string(c.boss) == "冷先生";
    if (list) {
      // Bosses in the list need it scrolled first: five clicks on the scroll point, then a
      // second's rest before the word is searched. 周癫子 has a fixed row and skips all of this.
      for (int i = 0; i < 5; ++i) want.Click(474, 591).Wait(100);
      want.Wait(1000)
          .Log("BOSS_击杀野外首领" + std::string(c.boss) + "..........，，")
          .Click(250, 300)
          .Wait(500);
    }
    // The result line is written in both outcomes, so the expected trace differs in its text and
    // not in its length or timing.
    want.Log("BOSS_" + std::string(c.boss) +
             (c.want ? "野外首领可击杀.........." : "野外首领不可击杀.........."));
    EXPECT_EQ(f.trace(), want.trace());
  }
}

TEST(IsFieldBossKillableTest, ANameOutsideTheListIsNotKillableAndLooksAtNothing) {
  // The green pixel lies inside the first boss's area. The answer 0 therefore comes from the
  // unknown name, and an empty trace shows that not even the hall was opened.
  SceneFixture f({Thing::Pixel("00ff00", 300, 150)}, HallRules());
  int got = -1;
  f.Run([&](Script& s) { got = IsFieldBossKillable(s, "掌火王"); });
  EXPECT_EQ(got, 0);
  EXPECT_EQ(f.trace(), Trace{});
  EXPECT_EQ(f.elapsed(), 0);
}

TEST(CloseFieldBossHallTest, ClosesUntilTheTitleIsGone) {
  SceneFixture open({Hall()}, HallRules());
  open.Run(CloseFieldBossHall);
  EXPECT_EQ(open.trace(), TraceSteps().Wait(2000).Log("关闭首领大厅").Click(930, 61).trace());
  // A wait of 2000 ms comes before each look at the title: 2000, the 230 ms click, and 2000 again
  // before the title is found gone. With no hall open the first look ends it after 2000.
  EXPECT_EQ(open.elapsed(), 4230);

  SceneFixture closed;
  closed.Run(CloseFieldBossHall);
  EXPECT_EQ(closed.trace(), Trace{});
  EXPECT_EQ(closed.elapsed(), 2000);
}

// ---- The fight ----

// What slot 1's fight goes on with when slots 2 to 11 are empty: the order's lines, the hall's
// last look and the hand-back.
TraceSteps& EmptyOrder(TraceSteps& e) {
  return e.Log("判断击杀野外BOSSB").Popups().Log("BOSS_野外BOSS判断击杀完毕..........").Wait(2000);
}

using Fight = void (*)(Script&, std::string_view);

TEST(FieldBossFightTest, TheKillNoticeEndsTheFightWithTheLootPickedUp) {
  struct Case {
    const char* what;
    Fight fight;
    bool hands_back;
  };
  for (const Case& c :
       {Case{"slot 1", KillFieldBoss, true}, Case{"slots 2-11", KillOrderedFieldBoss, false}}) {
    SCOPED_TRACE(c.what);
    SceneFixture f({Thing::Text("冷先生", 100, 400, "fff09b"), Thing::Pic("残卷.bmp", 300, 200),
                    Thing::Pic("橙色我.bmp", 500, 300)});
    // Emptying slots 2 to 11 keeps the slot 1 fight from going on to another boss, so what follows
    // is exactly EmptyOrder.
    SetOrder(f, {});
    f.SetOption("编辑框_捡取时间", "0");
    if (c.hands_back)
      EXPECT_THROW(f.Run([](Script& s) { KillFieldBoss(s, "冷先生"); }), HandBackSignal);
    else
      f.Run([](Script& s) { KillOrderedFieldBoss(s, "冷先生"); });
    TraceSteps want;
    // Pop-ups take 300 ms, followed by waits of 300, of 2000 at the first sight, and of 1000. The
    // notice is acted on after these, so the first loot line comes at 3600.
    want.Popups().Wait(300).Wait(2000).Wait(1000);
    want.Log("野外BOSS击杀完毕，，，，，拾取。。，。’‘’1")
        .Click(304, 205)
        .Log("野外BOSS击杀完毕，，，，，拾取我，。。。’‘1’")
        .Click(504, 305)
        .Popups();
    // The loot pictures never leave this scene, so they are found again after the fight. This
    // second pick-up clicks the first picture alone.
    want.Log("击杀野外BOSS完毕了,,,,捡取中。。。。。。")
        .Wait(50)
        .Log("野外BOSS击杀完毕，，，，，拾取我。。，，。’‘’")
        .Click(304, 205)
        .Popups();
    if (c.hands_back) EmptyOrder(want);
    EXPECT_EQ(f.trace(), want.trace());
    EXPECT_EQ(f.elapsed(), want.now());
  }
}

TEST(FieldBossFightTest, PickupPressesFollowThePickupTime) {
  struct Case {
    const char* time;
    int presses;  // for each of the two pickups
  };
  // The value must be a whole number above zero, and each unit is 50 presses: "2" gives 100 in
  // each pick-up and 200 in the run. "2x" is not read as 2 but counts as no time.
  for (const Case& c : {Case{"0", 0}, Case{"", 0}, Case{"abc", 0}, Case{"2x", 0}, Case{"-1", 0},
                        Case{"1", 50}, Case{"2", 100}}) {
    SCOPED_TRACE(c.time);
    SceneFixture f({Thing::Text("巨木之祖", 100, 400, "fff09b"), Thing::Pic("残卷.bmp", 300, 200)});
    f.SetOption("编辑框_捡取时间", c.time);
    f.Run([](Script& s) { KillOrderedFieldBoss(s, "巨木之祖"); });
    // Each press writes one line, so the keys and the lines must give the same count.
    EXPECT_EQ(KeyPresses(f.trace(), 88), 2 * c.presses);
    EXPECT_EQ(Count(f.logs(), "野外BOSS击杀完毕，，，拾取中。。。。。。。。。"), 2 * c.presses);
    // The loot is clicked whatever the time: once inside the fight, once after it.
    EXPECT_EQ(Count(f.clicks(), "305,206"), 2);
  }
}

TEST(FieldBossFightTest, LeaveAfterTheFirstBurstEndsInTheFirstIterationWithoutLoot) {
  SceneFixture f({Thing::Pixel("bc0b00", 500, 200), Thing::Pixel("ce1200", 600, 300),
                  Thing::Pic("残卷.bmp", 300, 200), Thing::Text("冷先生", 100, 400, "fff09b")});
  // This option ends the fight after its first burst. Loot and kill notice are both on the screen,
  // yet neither is acted on, which the absence of loot clicks in the trace proves.
  f.SetOption("选择框_杀一刀", "1");
  f.Run([](Script& s) { KillOrderedFieldBoss(s, "冷先生"); });
  TraceSteps want;
  want.Popups()
      .Wait(300)
      .Log("发现野外BOSS，点击击杀中。。。，，，，，。")
      .Click(510, 275)
      .Log("发现野外BOSS，点击击杀中。。。，，，，，。。。。。。")
      .Click(610, 375)
      .Wait(2000);
  want.Popups().Log("击杀野外BOSS完毕了,,,,继续下一个。。。。。。").Popups();
  EXPECT_EQ(f.trace(), want.trace());
  EXPECT_EQ(f.elapsed(), want.now());
}

// Both fights take the same steps; only the place of one 300 ms wait differs. The closing line
// comes at 600 ms for the ordered slots and at 300 for slot 1, so the comparison rests on the
// recorded times.
TEST(FieldBossFightTest, SlotOneClosesOtherHallsBeforeItsWaitTheOthersAfter) {
  const Thing other = Thing::Pic("打开活动大厅.bmp", 500, 40, "other");
  SceneFixture ordered({other}, HallRules());
  ordered.SetOption("选择框_杀一刀", "1");
  ordered.Run([](Script& s) { KillOrderedFieldBoss(s, "冷先生"); });
  TraceSteps want_ordered;
  want_ordered.Popups().Wait(300).Log("关闭活动大厅").Click(930, 63).Wait(600).Wait(2000);
  want_ordered.Popups().Log("击杀野外BOSS完毕了,,,,继续下一个。。。。。。").Popups();
  EXPECT_EQ(ordered.trace(), want_ordered.trace());

  SceneFixture first({other}, HallRules());
  SetOrder(first, {});
  first.SetOption("选择框_杀一刀", "1");
  EXPECT_THROW(first.Run([](Script& s) { KillFieldBoss(s, "冷先生"); }), HandBackSignal);
  TraceSteps want_first;
  want_first.Popups().Log("关闭活动大厅").Click(930, 63).Wait(600).Wait(300).Wait(2000);
  want_first.Popups().Log("击杀野外BOSS完毕了,,,,继续下一个。。。。。。").Popups();
  EmptyOrder(want_first);
  EXPECT_EQ(first.trace(), want_first.trace());
}

TEST(FieldBossFightTest, ABossThatNeverDiesEndsAtTheIterationLimit) {
  SceneFixture f;
  f.Run([](Script& s) { KillOrderedFieldBoss(s, "冷先生"); });
  // The loop allows 60 iterations, and the last one ends before it writes the line. Slot 1 has a
  // limit of 120 and so writes 119.
  EXPECT_EQ(Count(f.logs(), "击杀野外BOSS中。。。。。。。。。"), 59);
  for (const char* line :
       {"击杀野外BOSS完毕了,,,,继续下一个。。。。。。", "击杀野外BOSS完毕了,,,,捡取中。。。。。。"})
    EXPECT_EQ(Count(f.logs(), line), 0);
  // 59 iterations of 1.6 s and the first sight's 2 s, the 60th look at the pop-ups, the pop-ups
  // after the loop, the limit's ending and the last pop-ups.
  EXPECT_EQ(f.elapsed(), 59 * 1600 + 2000 + 300 + 300 + (300 + 300 + 1000 + 300 + 2000) + 300);

  SceneFixture first;
  SetOrder(first, {});
  // Slot 1 runs twice as many iterations, so the scene's time limit is raised to half an hour.
  first.limit_ms = 30 * 60 * 1000;
  EXPECT_THROW(first.Run([](Script& s) { KillFieldBoss(s, "冷先生"); }), HandBackSignal);
  EXPECT_EQ(Count(first.logs(), "击杀野外BOSS中。。。。。。。。。"), 119);
}

TEST(FieldBossFightTest, FoundTestsAtTheAnnouncementEdge) {
  // The kill notice needs both coordinates positive.
  for (int x : {0, 1}) {
    SCOPED_TRACE(x);
    SceneFixture f({Thing::Text("冷先生", x, 400, "fff09b"), Thing::Pic("残卷.bmp", 300, 200)});
    f.Run([](Script& s) { KillOrderedFieldBoss(s, "冷先生"); });
    // At x 0 the notice is not accepted, so the fight writes its line once before the loot picture
    // ends it. At x 1 it ends before the line. Both ways lead to the same pick-up.
    EXPECT_EQ(Count(f.logs(), "击杀野外BOSS中。。。。。。。。。"), x == 0 ? 1 : 0);
    EXPECT_EQ(Count(f.logs(), "击杀野外BOSS完毕了,,,,捡取中。。。。。。"), 1);
  }
  // The spawn notice counts at x 0: its burst ends the fight before the first sight.
  SceneFixture f({Thing::Text("已出现", 0, 527, "ffea01"), Thing::Pixel("bc0b00", 500, 200)});
  f.SetOption("选择框_杀一刀", "1");
  f.Run([](Script& s) { KillOrderedFieldBoss(s, "冷先生"); });
  TraceSteps want;
  // The burst takes the 3000 ms. The boss colour is on the screen, but no click at 510,275
  // follows, because the fight is over before it looks.
  want.Popups()
      .Wait(300)
      .Wait(3000)
      .Popups()
      .Log("击杀野外BOSS完毕了,,,,继续下一个。。。。。。")
      .Popups();
  EXPECT_EQ(f.trace(), want.trace());
}

TEST(FieldBossFightTest, TheTimeBurstFiresOnlyOnTheHalfHoursAndOncePerFight) {
  struct Case {
    int hour, minute;
    bool burst;
  };
  for (const Case& c :
       {Case{10, 30, true}, Case{14, 30, true}, Case{18, 30, true}, Case{22, 30, true},
        Case{10, 29, false}, Case{10, 31, false}, Case{12, 30, false}}) {
    // Names the case by its clock time as one number, so 10:30 appears as 1030 in a failure.
    SCOPED_TRACE(c.hour * 100 + c.minute);
    SceneFixture f({Thing::Pixel("bc0b00", 500, 200)}, {}, {},
                   FromLocalTime(2026, 12, 14, c.hour, c.minute, 0));
    f.SetOption("选择框_杀一刀", "1");
    f.SetOption("选择框_技能1", "1");
    f.Run([](Script& s) { KillOrderedFieldBoss(s, "冷先生"); });
    // With the burst the fight ends before the boss is looked for.
    EXPECT_EQ(Count(f.logs(), "发现野外BOSS，点击击杀中。。。，，，，，。"), c.burst ? 0 : 1);
    // The count is three in both outcomes: either the time burst casts the skill three times and
    // ends the fight, or the first sight does so.
    EXPECT_EQ(Count(f.clicks(), "214,616"), 3);
    EXPECT_EQ(Count(f.logs(), "击杀野外BOSS完毕了,,,,继续下一个。。。。。。"), 1);
  }

  Rule loot;
  loot.when = Rule::When::kElapsed;
  // At 8 seconds the clock still shows 10:30 and the fight is in its second iteration. A time
  // burst that could repeat would have fired again by then and raised the count above six.
  loot.moment = 8000;
  loot.add = {Thing::Pic("残卷.bmp", 300, 200)};
  SceneFixture f({}, {loot}, {}, FromLocalTime(2026, 12, 14, 10, 30, 0));
  f.SetOption("选择框_技能1", "1");
  f.Run([](Script& s) { KillOrderedFieldBoss(s, "冷先生"); });
  EXPECT_EQ(Count(f.logs(), "击杀野外BOSS中。。。。。。。。。"), 2);
  // The time burst and the first sight, three passes each, all in the first iteration.
  EXPECT_EQ(Count(f.clicks(), "214,616"), 6);
}

// Two separate matters are tested with one death: the revive itself, and which pictures of the map
// button are accepted afterwards. The loot picture ends each fight, so the counts stay at one.
TEST(FieldBossFightTest, ADeathIsRevivedAndTheSmallMapOpenedByTheRightButtons) {
  struct Case {
    const char* what;
    bool blood;
    const char* button;
    bool opens;
  };
  const Case cases[] = {
      {"any map button", false, "打开地图4.bmp", true},
      {"after the blood sign only the first", true, "打开地图4.bmp", false},
      {"after the blood sign the first", true, "打开地图.bmp", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = {Thing::Text("复活", 500, 200, "996633"),
                                 Thing::Pixel("f3aa55", 500, 280), Thing::Pic(c.button, 1050, 270),
                                 Thing::Pic("残卷.bmp", 300, 200)};
    // With the HP sign showing, auto-farming is restarted by key 65, and only 打开地图.bmp is accepted
    // as the map button. Without it, 打开地图4.bmp is accepted too and the key is not pressed.
    if (c.blood) screen.push_back(Thing::Text("血", 900, 300, "cc9966"));
    SceneFixture f(screen);
    f.SetOption("单选框_原地复活", "1");
    f.Run([](Script& s) { KillOrderedFieldBoss(s, "冷先生"); });
    const std::vector<std::string> logs = f.logs();
    EXPECT_EQ(Count(logs, "死亡复活处理"), 1);
    EXPECT_EQ(Count(f.clicks(), "535,289"), 1);
    EXPECT_EQ(Count(logs, "打开地图"), c.opens ? 1 : 0);
    // The button at 1050,270 is clicked four right and five down and recorded at 1055,276.
    EXPECT_EQ(Count(f.clicks(), "1055,276"), c.opens ? 1 : 0);
    EXPECT_EQ(Count(logs, "防卡重新开始自动挂机。。。。"), c.blood ? 1 : 0);
    EXPECT_EQ(KeyPresses(f.trace(), 65), c.blood ? 1 : 0);
  }
}

// ---- The order ----

// A game in which every step works: the hall opens at its icon, the go buttons bring the
// teleport prompt, walking brings every field map's name, the list words sit in a column and
// every boss's kill notice is in the chat. `greens` are the green marks shown.
std::vector<Thing> FieldWorld(const std::vector<Point>& greens) {
  std::vector<Thing> screen;
  const char* words[] = {"彭", "布袋", "烈", "铁", "冷", "小"};
  // The words stand 40 apart from height 150, so the expected list clicks run 151, 191, 231 and on
  // to 351.
  for (int i = 0; i < 6; ++i) screen.push_back(Thing::Text(words[i], 250, 150 + 40 * i, "f3aa55"));
  // Two pixels right of 布袋, so that the clicks tell the searches apart: the killable check looks
  // for this single character and lands on 253,191, the trip looks for both and lands on 251,191.
  screen.push_back(Thing::Text("布", 252, 190, "f3aa55"));
  const char* bosses[] = {"巨木之祖", "洪水之祖", "厚土之祖", "周癫子", "锐金之祖", "彭和尚",
                          "布袋和尚", "烈火之祖", "铁道人",   "冷先生", "小鹰王"};
  // With a notice for each boss in the chat, a fight ends soon after it starts and the tests can
  // concentrate on the order.
  for (int i = 0; i < 11; ++i) screen.push_back(Thing::Text(bosses[i], 10, 360 + 15 * i, "fff09b"));
  for (Point g : greens) screen.push_back(Thing::Pixel("00ff00", g.x, g.y));
  return screen;
}

std::vector<Rule> FieldWorldRules() {
  const Thing prompt = Thing::Text("传送", 400, 350, "ca8d45", "tp");
  std::vector<Thing> maps;
  const char* names[] = {"南林", "十万", "百兵", "流焰", "雪山"};
  for (int i = 0; i < 5; ++i) maps.push_back(Thing::Text(names[i], 900 + 30 * i, 20, "ffffff"));
  // The first region spans both go buttons, which land on 822 and 842. Walking is answered at
  // 581,356, which removes the prompt and shows the five map names together, whichever map was
  // asked for.
  return With(HallRules(), {Repeating(Rule::OnClick({822, 589, 842, 589}, {}, {prompt})),
                            Repeating(Rule::OnClick({581, 356, 581, 356}, {"tp"}, maps))});
}

// The order's own lines: the boss lines and the slots.
std::vector<std::string> OrderLines(const std::vector<std::string>& logs) {
  // Keeps lines that begin with one of two prefixes, or equal the order's opening line. rfind with
  // position 0 tests only the beginning. Lines from the fights and from opening the hall drop out.
  std::vector<std::string> out;
  for (const std::string& l : logs)
    if (l.rfind("BOSS_", 0) == 0 || l.rfind("击杀野外BOSS顺序", 0) == 0 || l == "判断击杀野外BOSSB")
      out.push_back(l);
  return out;
}

TEST(HuntFieldBossOrderTest, GoesThroughTheSlotsCheckingEachMark) {
  // The first boss and the bag monk show their marks, the mad Zhou does not; 12 names no boss.
  SceneFixture f(FieldWorld({{300, 150}, {300, 200}}), FieldWorldRules());
  // The values fall into slots 2 to 5. Slots 6 to 11 are "0" and are passed over without a line,
  // so after the 12 the closing line follows directly.
  SetOrder(f, {"1", "4", "7", "12"});
  EXPECT_THROW(f.Run(HuntFieldBossOrder), HandBackSignal);
  const std::string check = "BOSS_再次打开野外首领，当前可击杀";
  const std::vector<std::string> want = {
      "判断击杀野外BOSSB",
      "击杀野外BOSS顺序" + std::string("2") + "：" + "1",
      "BOSS_打开野外首领BBB..........",
      "BOSS_击杀野外首领巨木之祖A..........",
      check + "巨木之祖",
      "BOSS_" + std::string("巨木之祖") + "野外首领可击杀..........",
      "击杀野外BOSS顺序" + std::string("3") + "：" + "4",
      "BOSS_打开野外首领BBB..........",
      check + "周癫子",
      "BOSS_" + std::string("周癫子") + "野外首领不可击杀..........",
      "击杀野外BOSS顺序" + std::string("4") + "：" + "7",
      "BOSS_打开野外首领BBB..........",
      check + "布袋和尚",
      "BOSS_击杀野外首领" + std::string("布袋和尚") + "..........，，",
      "BOSS_" + std::string("布袋和尚") + "野外首领可击杀..........",
      "BOSS_击杀野外首领布袋和尚..........",
      "BOSS_击杀野外首领布袋和尚..........1",
      "击杀野外BOSS顺序" + std::string("5") + "：" + "12",
      "BOSS_打开野外首领BBB..........",
      "BOSS_野外BOSS判断击杀完毕..........",
  };
  EXPECT_EQ(OrderLines(f.logs()), want);
  // Two fights, each ended by its boss's kill notice.
  EXPECT_EQ(Count(f.logs(), "击杀野外BOSS完毕了,,,,捡取中。。。。。。"), 2);
  const std::vector<std::string> clicks = f.clicks();
  EXPECT_EQ(Count(clicks, "294,157"), 1);  // the first boss's row
  EXPECT_EQ(Count(clicks, "253,191"), 1);  // the check's word
  EXPECT_EQ(Count(clicks, "251,191"), 1);  // the trip's word
  // Two trips for four filled slots: the unmarked boss and the unknown value never reach the go
  // button.
  EXPECT_EQ(Count(clicks, "842,589"), 2);
}

TEST(GoToFieldBossTest, EachBossHasItsLinesRowAndGoButton) {
  struct Case {
    const char* value;
    Point green;
    std::vector<std::string> lines;  // after the open and killable lines
    const char* row;
    const char* go;
  };
  // Values 1 to 5 use fixed rows 100 apart, and 6 to 11 the words of the list. The last three
  // press the other go button, at 822 instead of 842.
  const Case cases[] = {
      {"2", {300, 230}, {"BOSS_击杀野外首领洪水之祖A.........."}, "294,257", "842,589"},
      {"5", {300, 530}, {KillLine("锐金之祖")}, "294,557", "842,589"},
      {"6", {300, 160}, {"BOSS_击杀野外首领彭和尚.........."}, "251,151", "842,589"},
      {"8",
       {300, 240},
       {"BOSS_击杀野外首领烈火之祖..........", "BOSS_击杀野外首领烈火之祖..........1"},
       "251,231",
       "842,589"},
      {"9",
       {300, 280},
       {"BOSS_击杀野外首领领铁道人..........", "BOSS_击杀野外首领铁道人.........."},
       "251,271",
       "822,589"},
      {"10",
       {300, 320},
       {"BOSS_击杀野外首领领冷先生..........", "BOSS_击杀野外首领冷先生.........."},
       "251,311",
       "822,589"},
      {"11",
       {300, 360},
       {"BOSS_击杀野外首领领小鹰王..........", "BOSS_击杀野外首领小鹰王.........."},
       "251,351",
       "822,589"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SceneFixture f(FieldWorld({c.green}), FieldWorldRules());
    f.Run([&](Script& s) { GoToFieldBoss(s, c.value); });
    const std::vector<std::string> lines = OrderLines(f.logs());
    ASSERT_GE(lines.size(), 3u + c.lines.size());
    EXPECT_EQ(lines[0], "BOSS_打开野外首领BBB..........");
    // The killable line must stand directly before the boss's own lines: the mark is checked first
    // and the trip is announced after it.
    EXPECT_TRUE(lines[lines.size() - c.lines.size() - 1].find("野外首领可击杀..........") !=
                std::string::npos);
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(c.lines.size()),
                                       lines.end()),
              c.lines);
    // At least once, not exactly once: for a boss of the list the check already clicks the word,
    // and the trip clicks it again.
    EXPECT_GE(Count(f.clicks(), c.row), 1);
    EXPECT_EQ(Count(f.clicks(), c.go), 1);
    EXPECT_EQ(Count(f.logs(), "击杀野外BOSS完毕了,,,,捡取中。。。。。。"), 1);
  }
}

TEST(GoToFieldBossTest, AValueNamingNoBossOnlyOpensTheHall) {
  // Values are matched as text, so "01" is not the first boss, although that boss shows its mark
  // in this scene.
  for (const char* value : {"0", "12", "", "01"}) {
    SCOPED_TRACE(value);
    SceneFixture f(FieldWorld({{300, 150}}), FieldWorldRules());
    f.Run([&](Script& s) { GoToFieldBoss(s, value); });
    TraceSteps want;
    OpenHall(want.Log("BOSS_打开野外首领BBB.........."), false);
    EXPECT_EQ(f.trace(), want.trace());
  }
}

TEST(HuntFieldBossesTest, SlotOneIsHuntedWithoutItsMark) {
  struct Case {
    const char* value;
    std::string line;
    const char* row;
    const char* go;
  };
  // Slot 1 counts from 0 and the other slots from 1: 锐金之祖 is "4" here and "5" there, 小鹰王 "10" here
  // and "11" there.
  const Case cases[] = {
      {"0", "BOSS_击杀野外首领巨木之祖..........", "294,157", "842,589"},
      {"4", KillLine("锐金之祖"), "294,557", "842,589"},
      {"5", KillLine("彭和尚"), "251,151", "842,589"},
      {"10", KillLine("小鹰王"), "251,351", "822,589"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // No green marks at all, and the boss is hunted regardless. The expected lines have no check
    // between the hall and the kill line.
    SceneFixture f(FieldWorld({}), FieldWorldRules());
    f.SetOption("组合框_野外BOSS1", c.value);
    SetOrder(f, {});
    EXPECT_THROW(f.Run(HuntFieldBosses), HandBackSignal);
    const std::vector<std::string> want = {
        "BOSS_打开野外首领..........", "BOSS_查看野外首领..........", c.line, "判断击杀野外BOSSB",
        "BOSS_野外BOSS判断击杀完毕.........."};
    EXPECT_EQ(OrderLines(f.logs()), want);
    // Exactly once, since slot 1 skips the check that would click the list word a first time.
    EXPECT_EQ(Count(f.clicks(), c.row), 1);
    EXPECT_EQ(Count(f.clicks(), c.go), 1);
    EXPECT_EQ(Count(f.logs(), "击杀野外BOSS完毕了,,,,捡取中。。。。。。"), 1);
  }
}

TEST(HuntFieldBossesTest, ASlotOneValueOutsideTheListOnlyOpensTheHall) {
  for (const char* value : {"11", "", "-1", "00"}) {
    SCOPED_TRACE(value);
    SceneFixture f(FieldWorld({}), FieldWorldRules());
    f.SetOption("组合框_野外BOSS1", value);
    // Returns without a signal: with no boss chosen there is no fight, and so no walk through
    // slots 2 to 11 either. "11" is the last boss in those slots but outside slot 1's range.
    f.Run(HuntFieldBosses);
    TraceSteps want;
    OpenHall(want.Log("BOSS_打开野外首领.........."), false)
        .Log("BOSS_查看野外首领..........")
        .Wait(300)
        .Log("BOSS_击杀野外首领选择完毕了..........");
    EXPECT_EQ(f.trace(), want.trace());
  }
}

TEST(HuntFieldBossesTest, SlotOneZeroIsTheFirstBossButSlotTwoZeroIsNone) {
  SceneFixture f(FieldWorld({{300, 150}}), FieldWorldRules());
  f.SetOption("组合框_野外BOSS1", "0");
  // Slot 2 is passed over and slot 3 names the boss slot 1 has just fought. It is checked by its
  // mark and fought again, as nothing remembers earlier kills; hence two pick-up endings.
  SetOrder(f, {"0", "1"});
  EXPECT_THROW(f.Run(HuntFieldBosses), HandBackSignal);
  const std::vector<std::string> lines = OrderLines(f.logs());
  EXPECT_EQ(Count(lines, "击杀野外BOSS顺序" + std::string("2") + "：" + "0"), 0);
  EXPECT_EQ(Count(lines, "击杀野外BOSS顺序" + std::string("3") + "：" + "1"), 1);
  EXPECT_EQ(Count(lines, std::string("BOSS_再次打开野外首领，当前可击杀") + "巨木之祖"), 1);
  EXPECT_EQ(Count(f.logs(), "击杀野外BOSS完毕了,,,,捡取中。。。。。。"), 2);
}

TEST(FieldRoutinesTest, TheSnowMountainTripPressesItsOwnGoButton) {
  for (const char* map : {"雪山", "南林"}) {
    SCOPED_TRACE(map);
    SceneFixture f({Thing::Text(map, 950, 20, "ffffff")});
    const sim::RoutineEntry* routine = sim::FindRoutine("TravelToFieldBossMap");
    // Must stop the test here, since the entry is dereferenced below.
    ASSERT_NE(routine, nullptr);
    const std::vector<sim::ArgValue> args = {std::string(map)};
    // The arguments are checked against the routine's entry before a reader takes them one by one.
    // The reader is built on args, which has to live until the run is over.
    sim::CheckArgs(*routine, args);
    sim::ArgReader reader(args);
    f.Run([&](Script& s) { routine->run(s, reader); });
    ASSERT_FALSE(f.clicks().empty());
    // The routine gets only the map's name, so the choice of the go button has to be made from
    // that name.
    EXPECT_EQ(f.clicks().front(), std::string(map) == "雪山" ? "822,589" : "842,589");
  }
  for (const char* name : {"HuntFieldBosses", "KillFieldBoss", "HuntFieldBossOrder",
                           "GoToFieldBoss", "IsFieldBossKillable", "KillOrderedFieldBoss",
                           "OpenFieldBossHall", "CloseFieldBossHall", "IceFireIsland"})
    EXPECT_NE(sim::FindRoutine(name), nullptr) << name;
}

}  // namespace
}  // namespace qelvo::test
