// The border task against small simulated screens: the kill loop and its outcomes, the next step
// read from the entry, and the lottery.
#include "script/tasks/border_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// Runs the border task, the choice of its next step and its lottery on simulated screens, checking
// logs, clicks and key presses at simulated times. A pass deals with pop-ups and timed events,
// then reads the state words near the entry at 880, 230 to kill on, claim, draw the lottery or
// revive. After a claim the entry is read again, and the run hands back once it is gone, so a
// screen must drop whatever would start another step. Where nothing shown can end a wait, a time
// limit does.
constexpr const char* kTitle = "ffeebb";
constexpr const char* kGreen = "00ff00";

constexpr const char* kStart = "开始边境任务";
constexpr const char* kKilling = "边境任务杀怪中";
constexpr const char* kClaimOnTheWay = "准备领取任务奖励";
constexpr const char* kLottery = "可以抽奖";
constexpr const char* kPerfect = "边境任务已经完美完成";
constexpr const char* kReward = "准备领取边境任务奖励";
constexpr const char* kFoundEntry = "发现边境任务";
constexpr const char* kWilds = "发现蛮荒之地";
constexpr const char* kRevived = "死亡复活处理";
constexpr const char* kRewardStart = "开始领取环任务奖励";

Trace Popups(int64_t at) {
  return {Logged(at, kPopupsLine), Logged(at + 200, kLeaveMapLine)};
}
Trace Quiet(int64_t at) {
  return Then(Popups(at), NothingTimed(at + 300));
}

// The border entry at (880, 230), gone once any of its words is clicked.
Thing Entry() {
  return Thing::Text("边境任务", 880, 230, kTitle, "entry");
}
// The box covers the points where clicks on the entry's words land, such as 879, 232 and 911, 246,
// but not the claim click at 521, 430.
Rule EntryGoesOnClick() {
  return Rule::OnClick({833, 226, 1110, 280}, {"entry"});
}
// The auto button of the dialog that ends a stretch of kills.
Thing KillsDone() {
  return Thing::Text("自动", 500, 450, "ffffff", "done");
}
Thing Wilds() {
  return Thing::Text("蛮荒之地", 950, 20, "ffffff");
}
Thing LotteryClaimed() {
  return Thing::Text("自动领取奖励", 500, 550, "00cc00");
}
Thing DeathDialog() {
  return Thing::Text("死亡", 500, 200, "996633", "dialog");
}

size_t Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}
bool Has(const std::vector<std::string>& v, const std::string& s) {
  return Count(v, s) > 0;
}

// Fixes the entry's point to the one Entry() uses, since Run takes a function of the script alone.
// Word boxes are measured from this point: x 1106 is 226 to its right.
void RunAtEntry(Script& s) {
  RunBorderTask(s, 880, 230);
}

TEST(RunBorderTaskTest, KillsDoneClaimTheRewardAndReadTheEntryAgain) {
  SceneFixture f({KillsDone()});
  Trace want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  want = Then(want, {Logged(800, kKilling), Logged(800, kReward), Clicked(920, 521, 430)});
  // The claim click returns at 1030; the look at the missing entry then takes 2600 ms, which makes
  // 3630.
  want = Then(want, Quiet(1030));
  EXPECT_THROW(f.Run(RunAtEntry), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 3630);
}

TEST(RunBorderTaskTest, TheClaimWordIsClickedOnEveryPassWithoutEndingTheLoop) {
  Rule done;
  // The dialog comes only at 3000 ms, too late for the first pass, which starts reading at 800.
  // The second pass clicks the claim word again and then finds the dialog, hence two of each line
  // and two claim-word clicks before 521, 430.
  done.when = Rule::When::kElapsed;
  done.moment = 3000;
  done.add = {KillsDone()};
  SceneFixture f({Thing::Text("领取奖励", 1000, 260, kGreen)}, {done});
  EXPECT_THROW(f.Run(RunAtEntry), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, kClaimOnTheWay), 2u);
  EXPECT_EQ(Count(logs, kKilling), 2u);
  const std::vector<std::string> clicks = f.clicks();
  EXPECT_EQ(clicks, (std::vector<std::string>{"1011,266", "1011,266", "521,430"}));
}

TEST(RunBorderTaskTest, TheLotteryWordLeadsToTheLottery) {
  // The wide box reaches X+226: the word at its right edge counts.
  SceneFixture f({Thing::Text("可抽奖", 1106, 276, kGreen), LotteryClaimed()});
  Trace want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  want = Then(want, {Logged(800, kLottery), Clicked(920, 1117, 282)});
  // The lottery starts 800 ms after the click returns at 1030. Its look takes 700 ms and the next
  // click is recorded 120 ms later, which gives 2650.
  want = Then(want, Quiet(1830));
  want = Then(want, {Clicked(2650, 727, 340)});
  EXPECT_THROW(f.Run(RunAtEntry), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
}

TEST(RunBorderTaskTest, APerfectTaskIsRewardedUnlessTheCharacterStandsInTheWilds) {
  SceneFixture elsewhere({Thing::Text("边境任务已完美", 850, 250, kTitle)});
  Trace want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  // The 300 ms before the reward line go to the look for the wilds' name.
  want = Then(want, {Logged(800, kPerfect), Logged(1100, kReward), Clicked(1220, 521, 430)});
  want = Then(want, Quiet(1330));
  EXPECT_THROW(elsewhere.Run(RunAtEntry), HandBackSignal);
  EXPECT_EQ(elsewhere.trace(), want);

  SceneFixture wilds({Thing::Text("边境任务已完美", 850, 250, kTitle), Wilds()});
  EXPECT_THROW(wilds.Run(RunAtEntry), HandBackSignal);
  const std::vector<std::string> logs = wilds.logs();
  EXPECT_EQ(logs.back(), kWilds);
  EXPECT_FALSE(Has(logs, kReward));
  EXPECT_EQ(wilds.clicks(), std::vector<std::string>{"959,534"});  // the small map's leave button
}

TEST(RunBorderTaskTest, AfterThreeHundredPassesPressesTheKeyTwiceOrLeavesTheWilds) {
  SceneFixture f;
  EXPECT_THROW(f.Run(RunAtEntry), HandBackSignal);
  EXPECT_EQ(Count(f.logs(), kKilling), 300u);
  const Trace tail(f.trace().end() - 2, f.trace().end());
  // 300 passes of 800 ms end at 240000, the look for the wilds' name takes 300 ms more, and a
  // second passes between the two key presses.
  EXPECT_EQ(tail, (Trace{{240300, "key", "65"}, {241300, "key", "65"}}));
  EXPECT_EQ(f.elapsed(), 241300);

  SceneFixture wilds({Wilds()});
  EXPECT_THROW(wilds.Run(RunAtEntry), HandBackSignal);
  EXPECT_EQ(Count(wilds.logs(), kKilling), 300u);
  EXPECT_EQ(wilds.logs().back(), kWilds);
  EXPECT_EQ(wilds.clicks(), std::vector<std::string>{"959,534"});
  // Leaving the wilds replaces the key presses, so no key may appear anywhere in the trace.
  for (const TraceRecord& r : wilds.trace()) EXPECT_NE(r.kind, "key");

  // The map name must be found with both coordinates positive: at y = 0 the keys are pressed.
  SceneFixture top_edge({Thing::Text("蛮荒之地", 950, 0, "ffffff")});
  EXPECT_THROW(top_edge.Run(RunAtEntry), HandBackSignal);
  EXPECT_NE(top_edge.logs().back(), kWilds);
  EXPECT_TRUE(top_edge.clicks().empty());
  const Trace keys(top_edge.trace().end() - 2, top_edge.trace().end());
  EXPECT_EQ(keys, (Trace{{240300, "key", "65"}, {241300, "key", "65"}}));
}

TEST(RunBorderTaskTest, ADeathClicksTheKillWordAgainOrReadsTheEntryAgain) {
  // With the kill word the character walks back to its monsters and the loop goes on.
  SceneFixture back({DeathDialog(), Thing::Text("击退", 833, 226, kTitle)},
                    {Rule::OnClick({535, 356, 535, 356}, {"dialog"}, {KillsDone()})});
  Trace want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  // Both clicks are followed by a 3000 ms wait: 1030 leads to 4030, and 4260 to 7260. The start
  // line is logged again without a new run, and the same pass goes on to the kill line with no
  // pop-up checks in between.
  want = Then(want, {Logged(800, kRevived), Clicked(920, 535, 356), Logged(4030, kStart),
                     Clicked(4150, 879, 232), Logged(7260, kKilling), Logged(7260, kReward),
                     Clicked(7380, 521, 430)});
  want = Then(want, Quiet(7490));
  EXPECT_THROW(back.Run(RunAtEntry), HandBackSignal);
  EXPECT_EQ(back.trace(), want);

  // Without it the entry is read again at once; with no entry that hands back.
  SceneFixture lost({DeathDialog()}, {Rule::OnClick({535, 356, 535, 356}, {"dialog"})});
  want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  want = Then(want, {Logged(800, kRevived), Clicked(920, 535, 356)});
  want = Then(want, Quiet(4030));
  EXPECT_THROW(lost.Run(RunAtEntry), HandBackSignal);
  EXPECT_EQ(lost.trace(), want);
}

TEST(NextBorderStepTest, EachStateWordStartsItsStepInOrder) {
  struct Case {
    // The first three cases also show the word of the case below, so each proves that its own
    // state is taken first: kill, lottery, perfect, reward.
    std::vector<Thing> words;
    const char* log;
    const char* click;  // empty: no click
    const char* then;   // the first line after the choice
  } cases[] = {
      {{Thing::Text("击退", 833, 226, kTitle), Thing::Text("可抽奖", 900, 240, kGreen)},
       kStart,
       "879,232",
       kStart},
      {{Thing::Text("可抽奖", 900, 240, kGreen), Thing::Text("边境任务已完美", 850, 250, kTitle)},
       kLottery,
       "911,246",
       kPopupsLine},
      {{Thing::Text("边境任务已完美", 850, 250, kTitle), Thing::Text("领取奖励", 900, 240, kGreen)},
       kPerfect,
       "",
       nullptr},
      {{Thing::Text("领取奖励", 900, 240, kGreen)}, kReward, "911,246", kRewardStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    std::vector<Thing> screen = c.words;
    screen.push_back(Entry());
    // Whatever the step waits for is ready at once.
    screen.push_back(KillsDone());
    screen.push_back(LotteryClaimed());
    screen.push_back(Thing::Pic("领取边境奖励.bmp", 300, 240));
    // The entry has to vanish once a step has clicked, or reading it again would start another
    // step. The claim click falls outside the first rule's box and needs its own rule.
    SceneFixture f(screen, {EntryGoesOnClick(), Rule::OnClick({521, 430, 521, 430}, {"entry"})});
    EXPECT_THROW(f.Run(NextBorderStep), HandBackSignal);
    const Trace& t = f.trace();
    const Trace head = Then(Quiet(0), {Logged(2600, kFoundEntry)});
    // Guards the indexing below: the six lines of a second look follow the found line, and the
    // choice line is the seventh.
    ASSERT_GE(t.size(), head.size() + 7);
    EXPECT_EQ(Trace(t.begin(), t.begin() + static_cast<long>(head.size())), head);
    size_t next = head.size() + 6;
    EXPECT_EQ(t[next++], Logged(4200, c.log));
    if (*c.click != '\0') {
      EXPECT_EQ(t[next++], (TraceRecord{4320, "click", c.click}));
    }
    if (c.then != nullptr) {
      ASSERT_LT(next, t.size());
      EXPECT_EQ(t[next].detail, c.then);
    } else {
      EXPECT_EQ(next, t.size());  // not in the wilds: a short look and the hand-back
      EXPECT_EQ(f.elapsed(), 4500);
    }
  }
}

TEST(NextBorderStepTest, HandsBackAtOnceWhenTheEntryIsGone) {
  SceneFixture f;
  EXPECT_THROW(f.Run(NextBorderStep), HandBackSignal);
  EXPECT_EQ(f.trace(), Quiet(0));
}

TEST(BorderLotteryTest, WaitsForTheAutoClaimRevivingOnTheWayAndClosesIt) {
  SceneFixture f({DeathDialog()},
                 {Rule::OnClick({535, 356, 535, 356}, {"dialog"}, {LotteryClaimed()})});
  Trace want = Quiet(0);
  // Reviving does not start a new pass: the click returns at 930, 3000 ms follow, and the
  // auto-claim is clicked 120 ms later, at 4050, with no further pop-up lines.
  want = Then(want, {Logged(700, kRevived), Clicked(820, 535, 356), Clicked(4050, 727, 340)});
  EXPECT_THROW(f.Run(BorderLottery), HandBackSignal);
  EXPECT_EQ(f.trace(), want);

  // Another green, or outside the dialog, is not the auto-claim.
  SceneFixture other({Thing::Text("自动领取奖励", 500, 550, "00ff00"),
                      Thing::Text("自动领取奖励", 426, 550, "00cc00")});
  // Neither word may count, so the wait goes on until this limit ends the run with StopSignal.
  other.limit_ms = 20000;
  EXPECT_THROW(other.Run(BorderLottery), StopSignal);
  EXPECT_TRUE(other.clicks().empty());
}

}  // namespace
}  // namespace qelvo::test
