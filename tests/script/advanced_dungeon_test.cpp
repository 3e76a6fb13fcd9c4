// Advanced dungeons against small simulated screens: the slots skipped for ingots or level, the
// page turned for a slot that cannot be cleared, a sweep, a fought dungeon and the hall wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"
#include "script/tasks/advanced_dungeons.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

constexpr const char* kTimedCheck = "查看是否有定时活动。。如没有将继续当前运行程序。。";
constexpr const char* kTitle = "ffeebb";
constexpr const char* kGreen = "00ff00";
constexpr const char* kBossFirst = "选择框_副本优先检测BOSS";

constexpr const char* kTaking =
    "接取待通关组队副本任务";  // the team dungeons' line, written here too
constexpr const char* kNoHall = "未开始进阶副本中。。。。重新寻找任务中了。。。。。。。。.......";
constexpr const char* kFirst = "第一个进阶副本";
constexpr const char* kSecond = "第二个进阶副本";
constexpr const char* kThird = "第三个进阶副本";
constexpr const char* kIngots = "需要元宝进行任务";
constexpr const char* kStarting = "副本准备开始";
constexpr const char* kCloseHall = "关闭进阶副本";
constexpr const char* kChallenge = "挑战进阶副本";
constexpr const char* kInDungeon = "进阶副本中";
constexpr const char* kKilling = "进阶副本杀怪中";
constexpr const char* kKilled = "进阶副本击杀完毕了！！";
constexpr const char* kLeavingDungeon = "退出副本";
constexpr const char* kFoundEntry = "发现进阶任务";
constexpr const char* kAccept = "接取待通关进阶副本任务";
constexpr const char* kTurn = "点击箭头翻页";

Trace Popups(int64_t at) {
  return {Logged(at, kPopupsLine), Logged(at + 200, kLeaveMapLine)};
}
Trace Quiet(int64_t at) {
  return Then(Popups(at), NothingTimed(at + 300));
}

std::vector<std::string> Own(const std::vector<std::string>& logs) {
  static const std::set<std::string> mine = {kTaking,         kNoHall,     kFirst,    kSecond,
                                             kThird,          kIngots,     kStarting, kCloseHall,
                                             kChallenge,      kInDungeon,  kKilling,  kKilled,
                                             kLeavingDungeon, kFoundEntry, kAccept,   kTurn};
  std::vector<std::string> out;
  for (const std::string& l : logs)
    if (mine.count(l) > 0) out.push_back(l);
  return out;
}
size_t Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

// The first slot's things: a level word at (200, 500) with its green mark beside it, the
// can-clear marker and the cost word.
Thing Level() {
  return Thing::Text("等级", 200, 500, "cd9d51", "level");
}
Thing LevelMet(int x = 230, int y = 505, const char* color = "00ff00") {
  return Thing::Pixel(color, x, y, "green");
}
Thing Marker() {
  return Thing::Pic("可以通关.bmp", 300, 520, "marker");
}
Thing Cost() {
  return Thing::Text("花费", 200, 470, "ff9900");
}
Thing Arrow() {
  return Thing::Pic("箭头标志.bmp", 900, 300, "arrow");
}
Thing Hall() {
  return Thing::Pic("打开活动大厅.bmp", 500, 40);
}
Thing PendingWord() {
  return Thing::Text("待通关进阶副本", 900, 230, kGreen);
}

void TryFirstSlot(Script& s) {
  TryAdvancedSlot(s, 182, 458, 400, 604, 283, 560);
}

TEST(TryAdvancedSlotTest, SlotsForIngotsOrAHigherLevelAreSkipped) {
  struct Case {
    const char* name;
    std::vector<Thing> screen;
    Trace trace;
    int64_t elapsed;
  } cases[] = {
      {"ingots", {Cost(), Level(), LevelMet(), Marker()}, {Logged(500, kIngots)}, 500},
      {"no level word", {LevelMet(), Marker()}, {}, 500},
      {"level not met", {Level(), Marker()}, {}, 800},
      {"another green", {Level(), LevelMet(230, 505, "00ff04"), Marker()}, {}, 800},
      {"mark past the right", {Level(), LevelMet(251, 505), Marker()}, {}, 800},
      {"mark above", {Level(), LevelMet(230, 495), Marker()}, {}, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture f(c.screen);
    EXPECT_EQ(f.Run(TryFirstSlot), c.trace);
    EXPECT_EQ(f.elapsed(), c.elapsed);
  }
}

TEST(TryAdvancedSlotTest, ALevelMetWithoutTheMarkerTurnsThePageOrClosesTheHall) {
  // The green mark at the far corner of its box still counts.
  SceneFixture f({Level(), LevelMet(250, 514)});
  Trace want = Quiet(1100);
  want = Then(want, {Logged(2200, kCloseHall), Clicked(2320, 931, 63)});
  EXPECT_THROW(f.Run(TryFirstSlot), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
}

TEST(TryAdvancedSlotTest, ASweptDungeonClosesTheHallAndHandsBack) {
  SceneFixture f(
      {Level(), LevelMet(), Marker()},
      {Rule::OnClick({284, 561, 284, 561}, {}, {Thing::Pic("扫荡确定1.bmp", 500, 400)})});
  Trace want = {Logged(1100, kStarting), Clicked(1220, 284, 561)};
  want = Then(want, Quiet(1330));
  want = Then(want, {Clicked(2350, 511, 406), Logged(2460, kCloseHall), Clicked(2580, 931, 63)});
  EXPECT_THROW(f.Run(TryFirstSlot), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
}

TEST(TryAdvancedSlotTest, AFoughtDungeonIsLeftAndTheEntryReadAgain) {
  for (bool boss_first : {false, true}) {
    SCOPED_TRACE(boss_first);
    Rule inside =
        Rule::OnClick({284, 561, 284, 561}, {}, {Thing::Text("怪物", 900, 300, "cd9d51")});
    Rule over;
    over.when = Rule::When::kElapsed;
    over.moment = 5000;
    over.add = {Thing::Text("关闭", 700, 500, "f3aa55")};
    SceneFixture f({Level(), LevelMet(), Marker()}, {inside, over});
    f.SetOption(kBossFirst, boss_first ? "1" : "0");
    EXPECT_THROW(f.Run(TryFirstSlot), HandBackSignal);
    // The close button shows at 5 s: the third look finds it, or the second when each look
    // also checks the clock.
    std::vector<std::string> want = {kStarting, kChallenge, kInDungeon, kKilling, kKilling};
    if (!boss_first) want.push_back(kKilling);
    want.insert(want.end(), {kKilled, kLeavingDungeon});
    EXPECT_EQ(Own(f.logs()), want);
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{"284,561", "711,506", "1046,28"}));
    // The slot's wait and the entry read look at the clock always; the dungeon's own waits only
    // when the player asked for it.
    EXPECT_EQ(Count(f.logs(), kTimedCheck), boss_first ? 7u : 2u);
    if (!boss_first) {
      EXPECT_EQ(f.elapsed(), 11090);
    }
  }
}

TEST(RunAdvancedDungeonsTest, TriesTheThreeSlotsTurnsThePageTriesThemAgainAndCloses) {
  SceneFixture f({Hall(), PendingWord(), Arrow()});
  EXPECT_THROW(f.Run([](Script& s) { RunAdvancedDungeons(s, 880, 230); }), HandBackSignal);
  EXPECT_EQ(Own(f.logs()), (std::vector<std::string>{kTaking, kFirst, kSecond, kThird, kTurn, kTurn,
                                                     kTurn, kFirst, kSecond, kThird, kCloseHall}));
  EXPECT_EQ(f.clicks(),
            (std::vector<std::string>{"911,236", "926,325", "926,325", "926,325", "931,63"}));
}

TEST(RunAdvancedDungeonsTest, ASlotThatCannotBeClearedTurnsThePageBeforeTheOthers) {
  // The next page shows the first slot out of reach.
  SceneFixture f({Hall(), PendingWord(), Arrow(), Level(), LevelMet()},
                 {Rule::OnClick({926, 325, 926, 325}, {"green"})});
  EXPECT_THROW(f.Run([](Script& s) { RunAdvancedDungeons(s, 880, 230); }), HandBackSignal);
  EXPECT_EQ(Own(f.logs()), (std::vector<std::string>{kTaking, kTurn, kTurn, kTurn, kFirst, kSecond,
                                                     kThird, kCloseHall}));
}

TEST(RunAdvancedDungeonsTest, TheHallPictureAtTheScreensTopEdgeEndsTheWait) {
  // The wait ends as soon as the search does not miss outright, so y = 0 counts as open.
  SceneFixture f({Thing::Pic("打开活动大厅.bmp", 500, 0), PendingWord()});
  EXPECT_THROW(f.Run([](Script& s) { RunAdvancedDungeons(s, 880, 230); }), HandBackSignal);
  EXPECT_EQ(Own(f.logs()),
            (std::vector<std::string>{kTaking, kFirst, kSecond, kThird, kCloseHall}));
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"911,236", "931,63"}));
}

TEST(RunAdvancedDungeonsTest, GivesUpWhenTheHallDoesNotOpenInEightyPasses) {
  SceneFixture f({PendingWord()});
  EXPECT_THROW(f.Run([](Script& s) { RunAdvancedDungeons(s, 880, 230); }), HandBackSignal);
  EXPECT_EQ(Count(f.logs(), kTaking), 80u);
  EXPECT_EQ(f.logs().back(), kNoHall);
  EXPECT_EQ(f.clicks().size(), 80u);
}

TEST(NextAdvancedStepTest, TheEntryWordOpensTheHallAgainOrTheStepHandsBack) {
  SceneFixture f({Thing::Text("进阶", 880, 230, kTitle), PendingWord(), Hall()});
  EXPECT_THROW(f.Run(NextAdvancedStep), HandBackSignal);
  EXPECT_EQ(Own(f.logs()), (std::vector<std::string>{kFoundEntry, kAccept, kTaking, kFirst, kSecond,
                                                     kThird, kCloseHall}));
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"911,236", "911,236", "931,63"}));

  SceneFixture gone({PendingWord(), Hall()});
  EXPECT_THROW(gone.Run(NextAdvancedStep), HandBackSignal);
  EXPECT_EQ(gone.trace(), Quiet(0));
}

// An arrow that never goes away over a first slot that never can be cleared: the page is turned
// again and again until the stop, without the call stack growing page by page.
TEST(NextAdvancedPageTest, APageThatNeverChangesIsTurnedUntilTheStop) {
  SceneFixture f({Level(), LevelMet(), Arrow()});
  f.limit_ms = 5LL * 24 * 3600 * 1000;  // deep enough to overflow a stack of nested turns
  EXPECT_THROW(f.Run(NextAdvancedPage), StopSignal);
  EXPECT_GT(Count(f.logs(), "点击箭头翻页"), 3u * 10'000u);
}

}  // namespace
}  // namespace qelvo::test
