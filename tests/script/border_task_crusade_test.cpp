// The crusade against small simulated screens: an accepted crusade fought to its end, a finished
// one claimed, a token spent, the panel closing in a fight, the pass limits and the next crusade.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"
#include "script/tasks/border_task.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// Runs the crusade on simulated screens and checks what it logs and clicks at exact simulated
// milliseconds. Expected traces are joined from Quiet looks and single records whose times count
// from the start of the run, so one changed wait shifts everything after it. Labelled things such
// as the panel vanish when a rule sees its click, which moves the screen from one state to the
// next. Each run ends in HandBackSignal, either because the entry is gone when it is read again or
// because a wait ran out of passes.
constexpr const char* kTitle = "ffeebb";
constexpr const char* kGreen = "00ff00";

constexpr const char* kStart = "开始讨伐任务";
constexpr const char* kOpeningPanel = "打开讨伐任务中。。。。。。。。";
// Three time-outs differ only in the digits before the dots: none when the panel does not open, 0
// when a finished crusade offers no claim, 00 when a fight does not end. The tests tell them apart
// by that.
constexpr const char* kNoPanel = "重新寻找任务中了。。。。。。。。";
constexpr const char* kFighting = "讨伐开始杀怪。。";
constexpr const char* kClaimDone = "领取讨伐奖励";
constexpr const char* kDoneTimedOut = "重新寻找任务中了0。。。。。。。。";
constexpr const char* kDoneOnce = "完成一次讨伐....";
constexpr const char* kToken = "使用讨伐令";
constexpr const char* kFightTimedOut = "重新寻找任务中了00。。。。。。。。";
constexpr const char* kClaimFought = "领取讨伐奖励。。";
constexpr const char* kFoughtOnce = "完成一次讨伐。。。。";
constexpr const char* kFoundEntry = "发现讨伐任务";
constexpr const char* kAccept = "接取讨伐任务";

Trace Popups(int64_t at) {
  return {Logged(at, kPopupsLine), Logged(at + 200, kLeaveMapLine)};
}
// Lists what one look logs when nothing is due. The wait after it is left to the caller's next
// time: 800 after Quiet(0) means 300 ms of checks and a 500 ms wait, 2300 after Quiet(1700) means
// a 300 ms wait.
Trace Quiet(int64_t at) {
  return Then(Popups(at), NothingTimed(at + 300));
}

// Gets a run past the opening wait. The panel picture does not decide that: the top-edge test
// passes the wait although its panel counts as closed.
Thing TaskTab() {
  return Thing::Text("任务", 700, 500, kGreen, "tab");
}
Thing Panel() {
  return Thing::Pic("打开讨伐.bmp", 500, 40, "panel");
}
Thing KillWord() {
  return Thing::Text("击退", 700, 220, kTitle, "kill");
}
Thing DoneWord() {
  return Thing::Text("已完成", 700, 220, kTitle, "done");
}
// The auto button that ends a crusade; its claim is 26 pixels higher.
Thing Finished() {
  return Thing::Text("自动", 500, 450, "ffffff", "finished");
}

size_t Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

TEST(RunCrusadeTest, AnAcceptedCrusadeIsFoughtClaimedAboveTheAutoWordAndTheEntryReadAgain) {
  SceneFixture f({TaskTab(), Panel(), KillWord(), Finished()});
  Trace want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  want = Then(want, {Logged(800, kOpeningPanel)});
  want = Then(want, Quiet(800));
  // The first click accepts the crusade, the second belongs to the first fight pass. A click is
  // recorded 120 ms after it is called for and returns 110 ms later; the fight pass also waits 200
  // ms before it, so 1930 leads to 2250 and not 2050.
  want = Then(want, {Logged(1700, kFighting), Clicked(1820, 755, 223), Logged(1930, kFighting),
                     Clicked(2250, 755, 223)});
  want = Then(want, Quiet(2360));
  want = Then(want, {Logged(3460, kClaimFought), Clicked(3580, 506, 425), Logged(3690, kFoughtOnce),
                     Clicked(3810, 931, 63)});
  want = Then(want, Quiet(4420));
  EXPECT_THROW(f.Run(RunCrusade), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 7020);
}

TEST(RunCrusadeTest, AFinishedCrusadeIsClaimedAndClosed) {
  SceneFixture f({TaskTab(), Panel(), DoneWord(), Finished()});
  Trace want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  want = Then(want, {Logged(800, kOpeningPanel)});
  want = Then(want, Quiet(800));
  want = Then(want, Quiet(1700));
  want = Then(want, {Logged(2300, kClaimDone), Clicked(2420, 808, 223)});
  want = Then(want, Quiet(2530));
  // No claim line is logged before the first click, and the entry is read as soon as the closing
  // click returns, without the 500 ms wait that follows a fought crusade.
  want = Then(want, {Clicked(3450, 506, 425), Logged(3560, kDoneOnce), Clicked(3680, 931, 63)});
  want = Then(want, Quiet(3790));
  EXPECT_THROW(f.Run(RunCrusade), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
}

TEST(RunCrusadeTest, ATokenIsSpentUntilTheCrusadeShowsOrThePanelCloses) {
  // The last token closes the panel: the entry is read again at once.
  SceneFixture closes({TaskTab(), Panel()}, {Rule::OnClick({378, 559, 378, 559}, {"panel"})});
  Trace want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  want = Then(want, {Logged(800, kOpeningPanel)});
  want = Then(want, Quiet(800));
  want = Then(want, Quiet(1700));
  want = Then(want, {Logged(2300, kToken)});
  want = Then(want, Quiet(2300));
  want = Then(want, {Clicked(3020, 378, 559)});
  want = Then(want, Quiet(3330));
  EXPECT_THROW(closes.Run(RunCrusade), HandBackSignal);
  EXPECT_EQ(closes.trace(), want);

  // A token that brings a crusade: it is fought like an accepted one.
  Rule brings = Rule::OnClick({378, 559, 378, 559}, {}, {KillWord(), Finished()});
  SceneFixture fights({TaskTab(), Panel()}, {brings});
  EXPECT_THROW(fights.Run(RunCrusade), HandBackSignal);
  const std::vector<std::string> logs = fights.logs();
  EXPECT_EQ(Count(logs, kToken), 1u);
  // One fight line, not two as for an accepted crusade: the token leads straight into the fight
  // passes, without an accepting click.
  EXPECT_EQ(Count(logs, kFighting), 1u);
  EXPECT_EQ(Count(logs, kFoughtOnce), 1u);
  EXPECT_EQ(fights.clicks(), (std::vector<std::string>{"378,559", "755,223", "506,425", "931,63"}));
}

TEST(RunCrusadeTest, ThePanelClosingInAFightReadsTheEntryAgainAtOnce) {
  SceneFixture f({TaskTab(), Panel(), KillWord()},
                 {Rule::OnClick({755, 223, 755, 223}, {"panel"})});
  Trace want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  want = Then(want, {Logged(800, kOpeningPanel)});
  want = Then(want, Quiet(800));
  want = Then(want, {Logged(1700, kFighting), Clicked(1820, 755, 223), Logged(1930, kFighting)});
  // The fight pass logs, waits 200 ms and checks the panel before it clicks, so a closed panel
  // gives neither a second fight click nor a closing click.
  want = Then(want, Quiet(2130));
  EXPECT_THROW(f.Run(RunCrusade), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
}

TEST(RunCrusadeTest, APanelPictureAtTheScreensTopEdgeCountsAsClosed) {
  // The panel is open only when found with both coordinates positive.
  SceneFixture f({TaskTab(), Thing::Pic("打开讨伐.bmp", 500, 0), KillWord()});
  Trace want = {Logged(0, kStart)};
  want = Then(want, Quiet(0));
  want = Then(want, {Logged(800, kOpeningPanel)});
  want = Then(want, Quiet(800));
  // The accepting click does not depend on the panel picture; the fight pass does, and stops at
  // 2130 as if the panel had closed.
  want = Then(want, {Logged(1700, kFighting), Clicked(1820, 755, 223), Logged(1930, kFighting)});
  want = Then(want, Quiet(2130));
  EXPECT_THROW(f.Run(RunCrusade), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
}

TEST(RunCrusadeTest, EachWaitGivesUpAfterItsPassesClosingThePanelWhenItIsOpen) {
  SceneFixture no_panel;
  EXPECT_THROW(no_panel.Run(RunCrusade), HandBackSignal);
  EXPECT_EQ(Count(no_panel.logs(), kOpeningPanel), 300u);
  EXPECT_EQ(no_panel.logs().back(), kNoPanel);
  // 300 passes of 800 ms. The run hands back straight from here, without a last look at the entry.
  EXPECT_EQ(no_panel.elapsed(), 240000);
  EXPECT_TRUE(no_panel.clicks().empty());

  SceneFixture no_end({TaskTab(), Panel(), KillWord()});
  EXPECT_THROW(no_end.Run(RunCrusade), HandBackSignal);
  EXPECT_EQ(Count(no_end.logs(), kFighting), 121u);  // the accept and 120 fight passes
  EXPECT_EQ(no_end.logs().back(), kFightTimedOut);
  EXPECT_EQ(no_end.clicks().back(), "931,63");
  EXPECT_EQ(Count(no_end.clicks(), "755,223"), 121u);

  SceneFixture no_claim({TaskTab(), Panel(), DoneWord()});
  EXPECT_THROW(no_claim.Run(RunCrusade), HandBackSignal);
  EXPECT_EQ(no_claim.logs().back(), kDoneTimedOut);
  EXPECT_EQ(no_claim.clicks(), (std::vector<std::string>{"808,223", "931,63"}));
}

TEST(NextCrusadeStepTest, AnAcceptableEntryStartsTheCrusade) {
  SceneFixture f({Thing::Text("讨伐", 880, 230, kTitle, "entry"),
                  Thing::Text("未完成", 950, 230, kGreen), TaskTab(), Panel()},
                 {Rule::OnClick({961, 236, 961, 236}, {"entry"}),
                  Rule::OnClick({378, 559, 378, 559}, {"panel"})});
  EXPECT_THROW(f.Run(NextCrusadeStep), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  ASSERT_GE(logs.size(), 16u);
  // Each look logs six lines: 0 to 5, then the found entry at 6, then 7 to 12 and the accept at
  // 13.
  EXPECT_EQ(logs[6], kFoundEntry);
  EXPECT_EQ(logs[13], kAccept);
  EXPECT_EQ(logs[14], kStart);
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"961,236", "378,559"}));
}

TEST(NextCrusadeStepTest, HandsBackAtOnceWithoutTheEntry) {
  SceneFixture f({Thing::Text("接取", 950, 230, kGreen)});
  EXPECT_THROW(f.Run(NextCrusadeStep), HandBackSignal);
  EXPECT_EQ(f.trace(), Quiet(0));
}

}  // namespace
}  // namespace qelvo::test
