// Team dungeons against small simulated screens: the activity hall from the task entry, the rows
// the player enabled, a party joined or created, the fight's outcomes and the way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"
#include "script/tasks/team_dungeons.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// CheckTimedEvents logs this line as it starts, so counting it in a run's log counts the checks
// made.
constexpr const char* kTimedCheck = "查看是否有定时活动。。如没有将继续当前运行程序。。";
constexpr const char* kTitle = "ffeebb";
constexpr const char* kGreen = "00ff00";
constexpr const char* kBossFirst = "选择框_副本优先检测BOSS";

constexpr const char* kTaking = "接取待通关组队副本任务";
constexpr const char* kNoHall = "未开始组队副本中。。。。重新寻找任务中了。。。。。。。。.......";
constexpr const char* kRowFound = "查看可以通关的组队副本";
constexpr const char* kJoining = "加入多人副本队伍";
constexpr const char* kCreating = "创建多人副本队伍";
constexpr const char* kWaitingFull = "多人副本队伍中，，，，，等待满员。。。。。";
constexpr const char* kWaitingIn = "等待进入多人副本中。。。。。。。。。";
constexpr const char* kInside = "已经在多人副本中";
constexpr const char* kInDungeon = "多人副本中";
constexpr const char* kRestarted = "点击副本开始挂机";
constexpr const char* kNoRestart = "点击副本开始挂机111";
// Several of these lines begin alike: kOver is the start of both kOverEarly and kOverAfterKill,
// and kRestarted is the start of kNoRestart. They tell the outcomes apart only when compared
// whole, so a search by prefix or substring would mix them up.
constexpr const char* kOverEarly = "打完多人副本........";
constexpr const char* kMissing = "未发现击杀多人副本........";
constexpr const char* kKilled = "完成击杀。。。。。";
constexpr const char* kKilling = "多人副本杀怪中";
constexpr const char* kOverAfterKill = "打完多人副本000";
constexpr const char* kLeave = "准备退出副本";
constexpr const char* kOver = "打完多人副本";
constexpr const char* kLeaving2 = "退出副本";
constexpr const char* kEntering = "开始进入副本";
constexpr const char* kAttacking = "攻阵中。。。。。待破阵。。。。。";
constexpr const char* kFoundEntry = "发现组队任务";
constexpr const char* kRevived = "死亡复活处理";

// `at` is the moment the pop-up pass starts; its second line follows 200 ms later.
Trace Popups(int64_t at) {
  return {Logged(at, kPopupsLine), Logged(at + 200, kLeaveMapLine)};
}
// One quiet round takes 600 ms: the pop-up pass gives way to the clock check after 300 ms, and
// that check waits another 300 ms. Quiet(2130) therefore ends at 2730, the elapsed time the first
// test expects.
Trace Quiet(int64_t at) {
  return Then(Popups(at), NothingTimed(at + 300));
}

// The lines of the team dungeons themselves, in order, without the pop-up and clock checks and
// without the auto-fight switch, which has its own lines.
std::vector<std::string> Own(const std::vector<std::string>& logs) {
  // Lines are matched whole against this set and dropped without notice when absent, so a new
  // dungeon line has to be added here before a test can expect it. kOverAfterKill is in no
  // expected list below; having it here makes a test fail if the line turns up.
  static const std::set<std::string> mine = {
      kTaking,    kNoHall,   kRowFound,  kJoining,       kCreating,  kWaitingFull,
      kWaitingIn, kInside,   kInDungeon, kRestarted,     kNoRestart, kOverEarly,
      kMissing,   kKilled,   kKilling,   kOverAfterKill, kLeave,     kOver,
      kLeaving2,  kEntering, kAttacking, kFoundEntry,    kRevived};
  std::vector<std::string> out;
  for (const std::string& l : logs)
    if (mine.count(l) > 0) out.push_back(l);
  return out;
}
// The clicks without those of the auto-fight switch (its button and its panel's close).
std::vector<std::string> OwnClicks(const std::vector<std::string>& clicks) {
  // The filter goes by coordinates alone, whichever routine clicked, so a dungeon step that
  // clicked one of these two points would vanish from the result as well.
  std::vector<std::string> out;
  for (const std::string& c : clicks)
    if (c != "897,149" && c != "812,90") out.push_back(c);
  return out;
}
size_t Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

Thing Hall() {
  return Thing::Pic("打开活动大厅.bmp", 500, 40, "hall");
}
// Clicks on a found thing land 11 to the right of and 6 below its position, so this word at (900,
// 230) is clicked at 911,236. The same offset explains the other clicks on things that were found.
Thing PendingWord() {
  return Thing::Text("待通关组队副本", 900, 230, kGreen);
}
// The last argument is the name by which a rule takes the thing off the screen, as After(50000,
// {"room"}) does below.
Thing RoomPanel() {
  return Thing::Text("房间信息", 750, 120, "684e34", "room");
}
Thing FullStartDialog() {
  return Thing::Text("满员自动开始", 500, 300, "ffffff", "full");
}
Thing ExitIcon() {
  return Thing::Pic("左退出.bmp", 1000, 20, "exit");
}
Thing CloseButton() {
  return Thing::Text("关闭", 700, 500, "f3aa55", "close");
}
// An entering word that the fight's own list does not have.
Thing OnlyEnteringTarget() {
  // It ends the wait for entry, yet the fight finds no target in it. The tests using it can thus
  // decide the fight's first pass by the exit icon, the close button or the death dialog alone.
  return Thing::Text("暗部", 900, 300, "cd9d51", "targets");
}
// Builds a rule that changes the screen once `ms` of simulated time has passed, whatever the
// script is doing then: things named in `remove` go and those in `add` appear.
Rule After(int64_t ms, std::vector<std::string> remove, std::vector<Thing> add = {}) {
  Rule r;
  r.when = Rule::When::kElapsed;
  r.moment = ms;
  r.remove = std::move(remove);
  r.add = std::move(add);
  return r;
}

// Passes the position at which the last test places the entry word, (880, 230), so that
// RunTeamDungeons can be run without finding the word first. PendingWord stands in the same row,
// 20 to the right.
void RunAtEntry(Script& s) {
  RunTeamDungeons(s, 880, 230);
}

TEST(RunTeamDungeonsTest, WithNoDungeonOnItOpensTheHallCollectsAndReturns) {
  SceneFixture f({Hall(), PendingWord()});
  Trace want = Quiet(0);
  // The first round ends at 600 and the line comes 500 ms later, at 1100; the click follows after
  // another 120 ms. The whole trace is compared, so a changed pause anywhere in the routine shows
  // up here.
  want = Then(want, {Logged(1100, kTaking), Clicked(1220, 911, 236)});
  want = Then(want, Quiet(2130));
  EXPECT_EQ(f.Run(RunAtEntry), want);
  EXPECT_EQ(f.elapsed(), 2730);
}

TEST(RunTeamDungeonsTest, TheHallPictureAtTheScreensTopEdgeEndsTheWait) {
  // The wait ends as soon as the search does not miss outright, so y = 0 counts as open.
  SceneFixture f({Thing::Pic("打开活动大厅.bmp", 500, 0), PendingWord()});
  Trace want = Quiet(0);
  want = Then(want, {Logged(1100, kTaking), Clicked(1220, 911, 236)});
  want = Then(want, Quiet(2130));
  EXPECT_EQ(f.Run(RunAtEntry), want);
}

TEST(RunTeamDungeonsTest, GivesUpWhenTheHallDoesNotOpenInEightyPasses) {
  SceneFixture f;
  EXPECT_THROW(f.Run(RunAtEntry), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, kTaking), 80u);  // written on every pass, the word there or not
  EXPECT_EQ(logs.back(), kNoHall);
  // Each pass without the hall takes 1600 ms, the 600 ms quiet round included, so giving up comes
  // after 128 seconds of simulated time.
  EXPECT_EQ(f.elapsed(), 80 * 1600);
  EXPECT_TRUE(f.clicks().empty());
}

TEST(RunTeamDungeonsTest, EachEnabledRowIsLookedAtAndTheLastOneAfterScrolling) {
  // `marker` is where the sign of a row that can be cleared is drawn. The second case expects
  // fifteen scroll clicks before the row's own. In the last case the marker lies where neither
  // enabled row is looked for, so nothing beyond the task word is clicked.
  struct Case {
    std::vector<const char*> keys;
    Point marker;
    std::vector<std::string> clicks;  // after the task word's
  } cases[] = {
      {{"选择框_炬林杀阵"}, {300, 500}, {"311,506"}},
      {{"选择框_圣火故辉"},
       {300, 500},
       {"660,540", "660,540", "660,540", "660,540", "660,540", "660,540", "660,540", "660,540",
        "660,540", "660,540", "660,540", "660,540", "660,540", "660,540", "660,540", "311,506"}},
      {{"选择框_击退五行阵", "选择框_荒沙血路"}, {149, 278}, {"160,284"}},
      {{"选择框_拦截飞羽帮"}, {644, 287}, {"655,293"}},
      {{"选择框_击退五行阵", "选择框_栈道天险"}, {300, 200}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.front());
    SceneFixture f({Hall(), PendingWord(), Thing::Pic("可以通关.bmp", c.marker.x, c.marker.y)});
    for (const char* key : c.keys) f.SetOption(key, "1");
    // The dungeon's own steps are not looked at here: the run stops as it starts them.
    f.on_log = [&f](std::string_view line) {
      // No join picture is on the screen, so a row that was found leads to creating a party.
      // Stopping at that line comes before the creation clicks, which keeps them out of the
      // expected list.
      if (line == kCreating) f.stop().RequestStop();
    };
    std::vector<std::string> clicks = {"911,236"};
    clicks.insert(clicks.end(), c.clicks.begin(), c.clicks.end());
    // Here the run has to return by itself. Had a row been taken, the stop requested at kCreating
    // would escape as a StopSignal and fail the test.
    if (c.clicks.empty()) {
      f.Run(RunAtEntry);
    } else {
      EXPECT_THROW(f.Run(RunAtEntry), StopSignal);
      EXPECT_EQ(Count(f.logs(), kRowFound), 1u);
    }
    EXPECT_EQ(f.clicks(), clicks);
    // Each scroll click is followed by a pause of 10 to 30 ms of its own.
    std::vector<int64_t> scrolls;
    for (const TraceRecord& r : f.trace())
      if (r.kind == "click" && r.detail == "660,540") scrolls.push_back(r.ms);
    // Starting at 1 leaves the cases without scrolling unchecked, as their list is empty. For the
    // fifteen scrolls it checks fourteen gaps, each between 240 and 260 ms.
    for (size_t i = 1; i < scrolls.size(); ++i) {
      EXPECT_GE(scrolls[i] - scrolls[i - 1], 230 + 10);
      EXPECT_LE(scrolls[i] - scrolls[i - 1], 230 + 30);
    }
  }
}

TEST(RunTeamDungeonInstanceTest, AJoinedPartyBreaksFormationsKillsAndLeaves) {
  // The four numbers are a rectangle shrunk to one point, so just the click at exactly 863,577
  // brings up the room and the monster word. A join click moved by one pixel would leave the party
  // waiting.
  Rule joined =
      Rule::OnClick({863, 577, 863, 577}, {}, {RoomPanel(), Thing::Text("怪物", 900, 300, kGreen)});
  // The exit picture appears only after the click at 881,325, which proves the order: that click
  // first, then the picture at (1000, 500), clicked at 1011,506.
  Rule menu = Rule::OnClick({881, 325, 881, 325}, {}, {Thing::Pic("多人退出副本1.bmp", 1000, 500)});
  SceneFixture f({Thing::Pic("加入.bmp", 700, 200), Thing::Pic("自动挂机中2.bmp", 300, 200),
                  Thing::Text("待", 1000, 340, "cd9d51"), ExitIcon(),
                  Thing::Pic("已击杀.bmp", 850, 480), Thing::Text("确定", 500, 300, "ffffff")},
                 {joined, menu});
  // The instance ends by throwing HandBackSignal even after a win, so code placed after the call
  // would not run.
  EXPECT_THROW(f.Run(RunTeamDungeonInstance), HandBackSignal);
  EXPECT_EQ(Own(f.logs()), (std::vector<std::string>{kJoining, kWaitingIn, kInside, kInDungeon,
                                                     kAttacking, kKilled, kLeave, kLeave}));
  EXPECT_EQ(OwnClicks(f.clicks()),
            (std::vector<std::string>{"863,577", "1011,346", "881,325", "1011,506", "468,403"}));
}

TEST(RunTeamDungeonInstanceTest, ACreatedRoomFoughtUntilClosedLeavesAndReadsTheEntryAgain) {
  SceneFixture f({FullStartDialog(), RoomPanel(), Thing::Text("破阵", 900, 300, kGreen), ExitIcon(),
                  CloseButton(), Thing::Pic("退出活动1.bmp", 900, 450)});
  EXPECT_THROW(f.Run(RunTeamDungeonInstance), HandBackSignal);
  EXPECT_EQ(Own(f.logs()),
            (std::vector<std::string>{kCreating, kEntering, kWaitingIn, kInside, kInDungeon,
                                      kKilling, kOver, kLeaving2, kLeave}));
  // The first three clicks and 881,325 and 1046,28 are fixed points. The other two follow things
  // on the screen: the close button at (700, 500) gives 711,506 and the exit picture at (900, 450)
  // gives 911,456.
  EXPECT_EQ(OwnClicks(f.clicks()),
            (std::vector<std::string>{"743,577", "475,442", "740,578", "711,506", "881,325",
                                      "911,456", "1046,28"}));
}

TEST(RunTeamDungeonInstanceTest, NothingOfTheDungeonLeftHandsBackWithoutLeaving) {
  for (bool boss_first : {false, true}) {
    SCOPED_TRACE(boss_first);
    // With neither an exit icon nor a close button the fight reports the dungeon missing, and no
    // click follows the three that created the party. The next test adds the close button and gets
    // kOverEarly instead.
    SceneFixture f({FullStartDialog(), RoomPanel(), OnlyEnteringTarget()});
    f.SetOption(kBossFirst, boss_first ? "1" : "0");
    EXPECT_THROW(f.Run(RunTeamDungeonInstance), HandBackSignal);
    EXPECT_EQ(Own(f.logs()), (std::vector<std::string>{kCreating, kEntering, kWaitingIn, kInside,
                                                       kInDungeon, kMissing}));
    EXPECT_EQ(OwnClicks(f.clicks()), (std::vector<std::string>{"743,577", "475,442", "740,578"}));
    // The bosses are looked at inside only when the player asked for it: once in each of the
    // two room waits, the entering wait and the fight's first pass.
    EXPECT_EQ(Count(f.logs(), kTimedCheck), boss_first ? 4u : 0u);
  }
}

TEST(RunTeamDungeonInstanceTest, AnExitIconAtTheScreensTopEdgeIsNotInside) {
  // The exit icon must be found with both coordinates positive; at y = 0 the dungeon is missing.
  SceneFixture f({FullStartDialog(), RoomPanel(), OnlyEnteringTarget(),
                  Thing::Pic("左退出.bmp", 1000, 0), CloseButton()});
  EXPECT_THROW(f.Run(RunTeamDungeonInstance), HandBackSignal);
  EXPECT_EQ(Own(f.logs()), (std::vector<std::string>{kCreating, kEntering, kWaitingIn, kInside,
                                                     kInDungeon, kOverEarly, kOver, kLeaving2}));

  // The same screen with the icon one pixel lower, at y = 1, counts as inside: the fight logs
  // kKilling where it logged kOverEarly before.
  SceneFixture inside({FullStartDialog(), RoomPanel(), OnlyEnteringTarget(),
                       Thing::Pic("左退出.bmp", 1000, 1), CloseButton()});
  EXPECT_THROW(inside.Run(RunTeamDungeonInstance), HandBackSignal);
  EXPECT_EQ(Own(inside.logs()), (std::vector<std::string>{kCreating, kEntering, kWaitingIn, kInside,
                                                          kInDungeon, kKilling, kOver, kLeaving2}));
}

TEST(RunTeamDungeonInstanceTest, DeathWithoutTheRestartButtonLeavesFromTheCorner) {
  // The close button was never found, so its click lands at the top-left corner.
  SceneFixture f({FullStartDialog(), RoomPanel(), OnlyEnteringTarget(),
                  Thing::Text("死亡", 500, 200, "996633", "dialog")},
                 {Rule::OnClick({535, 356, 535, 356}, {"dialog"})});
  EXPECT_THROW(f.Run(RunTeamDungeonInstance), HandBackSignal);
  EXPECT_EQ(Own(f.logs()),
            (std::vector<std::string>{kCreating, kEntering, kWaitingIn, kInside, kInDungeon,
                                      kRevived, kNoRestart, kOver, kLeaving2}));
  // The click at 10,5 is the usual offset of 11 and 6 added to (-1, -1), the position of a search
  // that missed.
  EXPECT_EQ(OwnClicks(f.clicks()),
            (std::vector<std::string>{"743,577", "475,442", "740,578", "535,356", "10,5", "881,325",
                                      "1046,28"}));
}

TEST(RunTeamDungeonInstanceTest, DeathWithTheRestartButtonFightsOn) {
  SceneFixture f({FullStartDialog(), RoomPanel(), OnlyEnteringTarget(), ExitIcon(),
                  Thing::Pic("副本开始挂机.bmp", 900, 400),
                  Thing::Text("死亡", 500, 200, "996633", "dialog"), CloseButton()},
                 {Rule::OnClick({535, 356, 535, 356}, {"dialog"})});
  EXPECT_THROW(f.Run(RunTeamDungeonInstance), HandBackSignal);
  const std::vector<std::string> own = Own(f.logs());
  // The first four lines and the first three clicks belong to creating and entering the party, as
  // in the tests above. The slices skip them and compare the fight's opening alone.
  const std::vector<std::string> fight(own.begin() + 4, own.begin() + 8);
  EXPECT_EQ(fight, (std::vector<std::string>{kInDungeon, kRevived, kRestarted, kKilling}));
  const std::vector<std::string> clicks = OwnClicks(f.clicks());
  EXPECT_EQ(std::vector<std::string>(clicks.begin() + 3, clicks.begin() + 6),
            (std::vector<std::string>{"535,356", "911,406", "711,506"}));
}

TEST(RunTeamDungeonInstanceTest, EveryEightiethWaitLooksForTheRoomAndCreatesItWhenGone) {
  // The room stays: one line at the eightieth pass, then the party is taken in.
  SceneFixture stays({FullStartDialog(), RoomPanel()}, {After(110000, {}, {OnlyEnteringTarget()})});
  EXPECT_THROW(stays.Run(RunTeamDungeonInstance), HandBackSignal);
  EXPECT_EQ(Count(stays.logs(), kWaitingFull), 1u);
  EXPECT_EQ(Count(stays.logs(), kWaitingIn), 83u);
  EXPECT_EQ(Count(stays.logs(), kCreating), 1u);

  // The room goes: it is created anew at the eightieth pass.
  Rule room = Rule::OnClick({475, 442, 475, 442}, {}, {RoomPanel()});
  // The room is created twice, so the rule must fire on both clicks at 475,442. The removal at 50
  // seconds is not repeated, so the second room stays until the target comes.
  room.repeat = true;
  SceneFixture goes({FullStartDialog()},
                    {room, After(50000, {"room"}), After(110000, {}, {OnlyEnteringTarget()})});
  EXPECT_THROW(goes.Run(RunTeamDungeonInstance), HandBackSignal);
  EXPECT_EQ(Count(goes.logs(), kWaitingFull), 0u);
  EXPECT_EQ(Count(goes.logs(), kCreating), 2u);
  EXPECT_EQ(Count(goes.logs(), kEntering), 2u);
}

TEST(AttackPendingFormationTest, TheWaitingWordInItsColourInsideTheRow) {
  struct Case {
    Point at;
    const char* color;
    bool attacks;
  } cases[] = {
      {{984, 335}, "cd9d51", true},   {{1078, 364}, "cd9d51", true},  {{983, 340}, "cd9d51", false},
      {{1000, 365}, "cd9d51", false}, {{1000, 340}, "cd9d52", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y) + " " + c.color);
    SceneFixture f({Thing::Text("待", c.at.x, c.at.y, c.color)});
    f.Run([](Script& s) { AttackPendingFormation(s, 984, 335, 1078, 364); });
    // The look itself costs 500 ms either way. A hit then logs and clicks 120 ms later; a miss
    // leaves no trace but the time spent.
    if (c.attacks) {
      const std::string click = std::to_string(c.at.x + 11) + "," + std::to_string(c.at.y + 6);
      EXPECT_EQ(f.trace(), (Trace{Logged(500, kAttacking), {620, "click", click}}));
    } else {
      EXPECT_EQ(f.trace(), Trace{});
      EXPECT_EQ(f.elapsed(), 500);
    }
  }
}

TEST(NextTeamDungeonStepTest, TheEntryWordOpensTheHallAgainThenHandsBack) {
  SceneFixture f({Thing::Text("组队", 880, 230, kTitle), PendingWord(), Hall()});
  EXPECT_THROW(f.Run(NextTeamDungeonStep), HandBackSignal);
  EXPECT_EQ(Own(f.logs()), (std::vector<std::string>{kFoundEntry, kTaking, kTaking}));
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"911,236", "911,236"}));

  // Without the entry word the step hands back after one quiet round, although the hall and the
  // pending word are both on the screen: it is the entry word that starts the work.
  SceneFixture gone({PendingWord(), Hall()});
  EXPECT_THROW(gone.Run(NextTeamDungeonStep), HandBackSignal);
  EXPECT_EQ(gone.trace(), Quiet(0));
}

}  // namespace
}  // namespace qelvo::test
