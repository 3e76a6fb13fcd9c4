// The ring tasks against small simulated screens: following a ring to its reward dialog, the
// pass limit, the next step read from the entry, and the reward dialog of a finished task.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"
#include "script/tasks/ring_tasks.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

constexpr const char* kTitle = "ffeebb";
constexpr const char* kGreen = "00ff00";

constexpr const char* kFighting = "任务打怪中";
constexpr const char* kClaimStep = "开始领取任务奖励";
constexpr const char* kClaiming = "任务领取奖励中";
constexpr const char* kGaveUp = "重新寻找任务开始中。。。。。。。。";
constexpr const char* kFound = "发现任务";
constexpr const char* kKillStep = "开始任务";
constexpr const char* kRingReward = "发现环奖励";
constexpr const char* kRewardStart = "开始领取环任务奖励";
constexpr const char* kRevived = "死亡复活处理";

// A ClearPopups pass over an empty screen, starting at `at`; it takes 300 ms.
Trace Popups(int64_t at) {
  return {Logged(at, kPopupsLine), Logged(at + 200, kLeaveMapLine)};
}
// ClearPopups then CheckTimedEvents over an empty screen: 600 ms.
Trace Quiet(int64_t at) {
  return Then(Popups(at), NothingTimed(at + 300));
}

// The ring entry at (880, 230), gone once any of its words is clicked.
Thing Entry() {
  return Thing::Text("日常", 880, 230, kTitle, "entry");
}
Rule EntryGoesOnClick() {
  return Rule::OnClick({880, 220, 1100, 280}, {"entry"});
}
Thing SingleClaim(int x = 400, int y = 400) {
  return Thing::Text("单倍", x, y, "f3aa55", "single");
}
Thing DeathDialog() {
  return Thing::Text("死亡", 500, 200, "996633", "dialog");
}
Rule ReviveClears(std::vector<Thing> add = {}) {
  return Rule::OnClick({535, 356, 535, 356}, {"dialog"}, std::move(add));
}

size_t Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

TEST(RunRingTaskTest, ClaimsOnTheWayThenTakesTheSingleRewardAndReadsTheEntryAgain) {
  // The green claim word under the title brings the reward dialog; claiming it ends the chain.
  SceneFixture f({Entry(), Thing::Text("领取奖励", 900, 240, kGreen, "claim")},
                 {Rule::OnClick({911, 246, 911, 246}, {"claim"}, {SingleClaim()}),
                  Rule::OnClick({411, 406, 411, 406}, {"entry"})});
  Trace want = Quiet(0);
  want = Then(want, {Logged(800, kClaimStep), Clicked(920, 911, 246)});
  want = Then(want, Popups(1830));
  want = Then(want, {Logged(2130, kFighting), Logged(2130, kClaiming), Clicked(2250, 411, 406)});
  want = Then(want, Quiet(2360));
  EXPECT_THROW(f.Run([](Script& s) { RunRingTask(s, 880, 230); }), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
  EXPECT_EQ(f.elapsed(), 4960);  // the entry is looked for after the two-second wait
}

TEST(RunRingTaskTest, GivesUpAfterThreeHundredPassesWithTwoPressesOfTheKey) {
  SceneFixture f({Entry()});
  EXPECT_THROW(f.Run([](Script& s) { RunRingTask(s, 880, 230); }), HandBackSignal);
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, kFighting), 300u);
  EXPECT_EQ(logs.back(), kGaveUp);
  const Trace tail(f.trace().end() - 3, f.trace().end());
  EXPECT_EQ(tail, (Trace{Logged(240000, kGaveUp), {240000, "key", "65"}, {241000, "key", "65"}}));
  EXPECT_TRUE(f.clicks().empty());
}

TEST(RunRingTaskTest, TheSingleClaimButtonCountsOnlyInsideItsArea) {
  struct Case {
    Point at;
    bool claims;
  } cases[] = {{{297, 327}, true}, {{630, 495}, true}, {{296, 400}, false}, {{400, 496}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    SceneFixture f({SingleClaim(c.at.x, c.at.y)});
    EXPECT_THROW(f.Run([](Script& s) { RunRingTask(s, 880, 230); }), HandBackSignal);
    EXPECT_EQ(Count(f.logs(), kClaiming), c.claims ? 1u : 0u);
    EXPECT_EQ(Count(f.logs(), kFighting), c.claims ? 1u : 300u);
  }
}

TEST(RunRingTaskTest, ADeathIsAnsweredWithTheNormalReviveBeforeTheDialogIsLookedFor) {
  SceneFixture f({DeathDialog()}, {ReviveClears({SingleClaim()})});
  Trace want = Quiet(0);
  want = Then(want, {Logged(800, kRevived), Clicked(920, 535, 356), Logged(4030, kFighting),
                     Logged(4030, kClaiming), Clicked(4150, 411, 406)});
  want = Then(want, Quiet(4260));
  EXPECT_THROW(f.Run([](Script& s) { RunRingTask(s, 880, 230); }), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
}

TEST(NextRingStepTest, HandsBackAtOnceWhenTheEntryIsGone) {
  SceneFixture f;
  EXPECT_THROW(f.Run(NextRingStep), HandBackSignal);
  EXPECT_EQ(f.trace(), Quiet(0));
  EXPECT_EQ(f.elapsed(), 2600);
}

TEST(NextRingStepTest, TheKillWordComesFirstThenTheRingRewardThenTheClaim) {
  struct Case {
    std::vector<Thing> words;
    const char* log;
    const char* click;
    const char* then;  // the first line of the routine it starts
  } cases[] = {
      {{Thing::Text("击退", 1040, 270, kTitle), Thing::Text("环奖励", 840, 250, kTitle)},
       kKillStep,
       "1086,276",
       kPopupsLine},
      {{Thing::Text("已完成", 840, 250, kTitle), Thing::Text("领取奖励", 900, 240, kGreen)},
       kRingReward,
       "916,256",
       kRewardStart},
      {{Thing::Text("领取奖励", 900, 240, kGreen)}, kClaimStep, "911,246", kPopupsLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    std::vector<Thing> screen = c.words;
    screen.push_back(Entry());
    // The next ring's dialog and the finished task's reward button are ready at once.
    screen.push_back(SingleClaim());
    screen.push_back(Thing::Pic("领取边境奖励1.bmp", 300, 240));
    SceneFixture f(screen, {EntryGoesOnClick()});
    EXPECT_THROW(f.Run(NextRingStep), HandBackSignal);
    const Trace& t = f.trace();
    // 2.6 s to the entry, then its line and 1.6 s more to the state words.
    const Trace head = Then(Quiet(0), {Logged(2600, kFound)});
    ASSERT_GT(t.size(), head.size() + 8);
    EXPECT_EQ(Trace(t.begin(), t.begin() + static_cast<long>(head.size())), head);
    const TraceRecord chosen = t[head.size() + 6];
    EXPECT_EQ(chosen, Logged(4200, c.log));
    EXPECT_EQ(t[head.size() + 7], (TraceRecord{4320, "click", c.click}));
    EXPECT_EQ(t[head.size() + 8].detail, c.then);
  }
}

TEST(NextRingStepTest, WaitsWithoutLimitWhileTheEntryOffersNothing) {
  SceneFixture f({Entry()});
  f.limit_ms = 60000;
  EXPECT_THROW(f.Run(NextRingStep), StopSignal);
  EXPECT_GT(Count(f.logs(), kFound), 10u);
  EXPECT_TRUE(f.clicks().empty());
}

TEST(ClaimTaskRewardTest, WaitsForTheDialogRevivingOnTheWayAndClaimsIt) {
  SceneFixture f({DeathDialog()}, {ReviveClears({Thing::Pic("单倍领取.bmp", 300, 240)})});
  Trace want = {Logged(0, kRewardStart)};
  want = Then(want, Quiet(0));
  want = Then(want, {Logged(700, kRevived), Clicked(820, 535, 356), Clicked(4050, 311, 246)});
  EXPECT_THROW(f.Run(ClaimTaskReward), HandBackSignal);
  EXPECT_EQ(f.trace(), want);
}

TEST(ClaimTaskRewardTest, AnyOfTheSevenButtonsInItsAreaIsClaimed) {
  for (const char* button : {"领取奖励.bmp", "领取奖励1.bmp", "单倍领取.bmp", "领取帮会奖励.bmp",
                             "领取帮会奖励1.bmp", "领取边境奖励.bmp", "领取边境奖励1.bmp"}) {
    SCOPED_TRACE(button);
    SceneFixture f({Thing::Pic(button, 297, 233)});
    EXPECT_THROW(f.Run(ClaimTaskReward), HandBackSignal);
    EXPECT_EQ(f.clicks(), std::vector<std::string>{"308,239"});
  }
  // Outside the area the dialog is not there yet.
  SceneFixture f({Thing::Pic("领取奖励.bmp", 631, 300)});
  f.limit_ms = 30000;
  EXPECT_THROW(f.Run(ClaimTaskReward), StopSignal);
  EXPECT_TRUE(f.clicks().empty());
}

}  // namespace
}  // namespace qelvo::test
