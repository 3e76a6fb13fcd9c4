// The cult realm's multipliers and farming, and the two minimap hunts (chests and thieves): their
// ends by the clock, their marks and the way a marker is followed to its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "event_trace.h"
#include "script/events/handlers.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// One pass of the realm's farming loop is expected as this line, key 65 and then kRealmRestart.
// Both texts are compared whole, so a changed number of full stops fails the trace.
constexpr const char* kRealmLine = "魔教秘境限时活动中。。。。。。。。。。。。";
constexpr const char* kRealmRestart = "防卡魔教秘境开始自动挂机中。。。。";

// Matches whole lines, not parts of them. The signed result of std::count becomes size_t here,
// which is why callers compare with 1u and 2u.
size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// ---------------------------------------------------------------------------------------------
// 魔教秘境

TEST(CultRealmTest, PlayedTodayReturnsAtOnce) {
  // The area text is on the screen and the 22:28 end is still ahead, which leaves the mark as the
  // reason to return. The handler then returns normally, without the hand-back signal or a log
  // line.
  SceneFixture f({Thing::Text("经验区", 900, 20, "ffffff")}, {}, {}, Today(21, 40));
  f.marks().SetCaption("透明标签_魔教秘境", "已完成");
  EXPECT_FALSE(HandsBack(f, RunCultRealm));
  EXPECT_EQ(f.trace(), Trace{});
}

TEST(CultRealmTest, WithoutMultipliersFarmsUntilTheEndAndAnswersTheLeaveQuestion) {
  SceneFixture f(
      {Thing::Text("经验区", 1051, 53, "ffffff"), Thing::Text("是否", 400, 300, "ffffff")}, {}, {},
      Today(22, 27, 58));
  ASSERT_TRUE(HandsBack(f, RunCultRealm));
  TraceSteps want;
  // The expected passes repeat until the model's clock reaches 2000 ms, which is 22:28:00 from a
  // start at 22:27:58. The clock is tested between passes, so a pass begun before the end still
  // runs whole.
  want.Log("已经进入魔教秘境中。。。。。。。。。。。。");
  while (want.now() < 2000) want.Wait(500).Popups().Log(kRealmLine).Key(65).Log(kRealmRestart);
  // The answer goes to a fixed point: the thief hunt's question stands at 676,377 instead of
  // 400,300 and gets the same click at 473,404.
  want.Log("魔教秘境结束").Wait(200).Click(970, 570).Wait(1000).Click(473, 404).Wait(3000);
  EXPECT_EQ(f.trace(), want.trace());
  EXPECT_EQ(f.marks().Caption("透明标签_魔教秘境"), "已完成");
}

// The scene answers the revive click at 535,356 by removing 死亡, so one death is seen. The first
// four clicks show its place: two triples, the revive, then the triple again.
TEST(CultRealmTest, TheTripleIsClickedBeforeEveryPassAndOnceMoreAfterADeath) {
  SceneFixture f(
      {Thing::Text("魔教秘境", 900, 20, "ffffff"), Thing::Text("死亡", 500, 200, "996633", "dead"),
       Thing::Pixel("f3aa55", 530, 280)},
      {Rule::OnClick({535, 356, 535, 356}, {"dead"})}, {}, Today(22, 27, 40));
  f.SetOption("选择框_3倍", "1");
  ASSERT_TRUE(HandsBack(f, RunCultRealm));
  const std::vector<std::string> clicks = f.clicks();
  // Four clicks at the head and the leave button at the end make five; the sixth guarantees that
  // the loop below checks at least one click.
  ASSERT_GE(clicks.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(clicks.begin(), clicks.begin() + 4),
            (std::vector<std::string>{"893,433", "893,433", "535,356", "893,433"}));
  EXPECT_EQ(clicks.back(), "971,571");
  for (size_t i = 4; i + 1 < clicks.size(); ++i) EXPECT_EQ(clicks[i], "893,433") << i;
  EXPECT_EQ(Count(f.logs(), "死亡复活处理"), 1u);
}

// 选择框_3倍 stays off, so its point 893,433 must not show up among the first three clicks. One second
// before the end is enough for one round of clicks.
TEST(CultRealmTest, EveryMultiplierThatIsOnIsClickedInItsOrder) {
  SceneFixture f({Thing::Text("三峡谷", 900, 20, "ffffff")}, {}, {}, Today(22, 27, 59));
  for (const char* option : {"选择框_6倍", "选择框_4倍", "选择框_5倍"}) f.SetOption(option, "1");
  ASSERT_TRUE(HandsBack(f, RunCultRealm));
  const std::vector<std::string> clicks = f.clicks();
  ASSERT_GE(clicks.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(clicks.begin(), clicks.begin() + 3),
            (std::vector<std::string>{"893,457", "893,481", "900,353"}));
}

// ---------------------------------------------------------------------------------------------
// 西域探宝 and 藏宝阁缉盗

Thing Shield() {
  return Thing::Text("屏蔽", 750, 100, "ffcd9a");
}

// Works on a copy, so callers must assign the result back. The steps take 1590 ms: 300 for the
// pop-up pass, three clicks of 230, and waits of 500 and 100.
TraceSteps ShieldSteps(TraceSteps s) {
  return s.Popups().Click(898, 57).Wait(500).Click(751, 94).Wait(100).Click(861, 89);
}

// The start is one second before 18:28. ShieldSteps and the 100 ms wait bring the clock to
// 18:28:00.69, so the first loop test ends the hunt and no search pass appears in the trace.
TEST(TreasureHuntTest, AtHalfPastSixTheLoopEndsAtItsNextTestAndTheHuntIsMarkedDone) {
  SceneFixture f({Thing::Text("魔教宝藏", 900, 20, "ffffff"), Shield()}, {}, {}, Today(18, 27, 59));
  ASSERT_TRUE(HandsBack(f, RunTreasureHunt));
  TraceSteps want;
  want.Log("已经进入西域探宝限时活动");
  want = ShieldSteps(want);
  want.Log("进入西域探宝限时活动").Wait(100);
  // No leave question is on this screen, so the 1000 and 3000 ms waits follow each other without
  // an answer click between them.
  want.Log("宝箱刷新完毕了！！！准备收工了！！！").Wait(300).Click(959, 500).Wait(1000).Wait(3000);
  EXPECT_EQ(f.trace(), want.trace());
  EXPECT_EQ(f.marks().Caption("透明标签_西域探宝"), "已完成");
}

TEST(TreasureHuntTest, PlayedTodayReturnsAtOnce) {
  SceneFixture f({Thing::Text("魔教宝藏", 900, 20, "ffffff"), Shield()}, {}, {}, Today(18, 20));
  f.marks().SetCaption("透明标签_西域探宝", "已完成");
  EXPECT_FALSE(HandsBack(f, RunTreasureHunt));
  EXPECT_EQ(f.trace(), Trace{});
}

TEST(TreasureHuntTest, FollowsTheMarkerSwitchesAutoFarmOffAndClicksTheChestUntilItIsGone) {
  for (bool fight : {false, true}) {
    SCOPED_TRACE(fight ? "the chest puts up a fight" : "the chest opens at once");
    std::vector<Thing> after_click;
    // This pixel appears with the chest click and stands for the fight; the handler then waits
    // 3500 ms more before its next line.
    if (fight) after_click.push_back(Thing::Pixel("00ff00", 254, 0));
    SceneFixture f(
        {Thing::Text("魔教宝藏", 900, 20, "ffffff"), Shield(),
         Thing::Pixel("39f321", 950, 100, "marker"), Thing::Pic("自动挂机中2.bmp", 300, 120, "af"),
         Thing::Pic("宝箱9.bmp", 500, 200, "chest")},
        {Rule::OnClick({499, 276, 499, 276}, {"chest", "marker"}, after_click),
         [] {
           Rule r;
           r.when = Rule::When::kKey;
           r.key = 65;
           r.remove = {"af"};
           return r;
         }()},
        {}, Today(18, 27, 40));
    ASSERT_TRUE(HandsBack(f, RunTreasureHunt));
    TraceSteps want;
    want.Log("已经进入西域探宝限时活动");
    want = ShieldSteps(want);
    want.Log("进入西域探宝限时活动").Wait(100).Popups();
    want.Log("发现宝箱").Click(950, 100).Wait(3000).Log("关闭自动挂机。。。。").Key(65).Wait(1000);
    // The click is taken from the picture's place: 500,200 becomes 498,275, two left and 75 down.
    // It lands at 499,276, the point the scene's rule listens to.
    want.Log("点击宝箱").Click(498, 275).Wait(500);
    if (fight) want.Wait(3500);
    want.Log("等待宝箱刷新中。。。。。。");
    // Only the beginning is compared, because the handler goes on waiting for chests until its
    // end. The size check keeps the iterator range inside the trace.
    const Trace& got = f.trace();
    ASSERT_GE(got.size(), want.trace().size());
    EXPECT_EQ(Trace(got.begin(), got.begin() + want.trace().size()), want.trace());
    EXPECT_EQ(f.marks().Caption("透明标签_西域探宝"), "已完成");
  }
}

TEST(TreasureHuntTest, AChestLeftAfterTheFirstClickIsClickedAgain) {
  // The chest goes only a moment after the first click, so it is still there for the second.
  Rule opened = Rule::OnClick({268, 175, 268, 175}, {"chest", "marker"});
  // The handler waits 500 ms after a chest click, less than this delay, so it finds the chest once
  // more. The second click and its wait pass 700 ms, and no third follows.
  opened.delay = 700;
  SceneFixture f(
      {Thing::Text("魔教宝藏", 900, 20, "ffffff"), Shield(),
       Thing::Pixel("39f321", 886, 1, "marker"), Thing::Pic("宝箱.bmp", 269, 99, "chest")},
      {opened}, {}, Today(18, 27, 45));
  ASSERT_TRUE(HandsBack(f, RunTreasureHunt));
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, "点击宝箱"), 2u);
  EXPECT_EQ(Count(logs, "发现宝箱"), 1u);
}

TEST(ThiefHuntTest, EndsOnTheMinuteAfterItsWindowAndMarksTheRunOfTheDay) {
  struct Case {
    int hour, minute, second;
    const char* mark;
  };
  const Case cases[] = {
      {11, 42, 57, "一次已完成"},
      {17, 42, 57, "两次已完成"},
      // A pass that missed 11:43 still ends within that hour.
      {11, 50, 0, "一次已完成"},
      {17, 59, 0, "两次已完成"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    // The thief hunt neither tests its mark first nor revives.
    SceneFixture f({Thing::Text("楼兰藏宝阁", 900, 20, "ffffff"), Shield(),
                    Thing::Text("死亡", 500, 200, "996633"), Thing::Pixel("f3aa55", 530, 280)},
                   {}, {}, Today(c.hour, c.minute, c.second));
    f.marks().SetCaption("透明标签_藏宝阁缉盗", "两次已完成");
    ASSERT_TRUE(HandsBack(f, RunThiefHunt));
    TraceSteps want;
    want.Log("已经进入藏宝阁缉盗限时活动");
    want = ShieldSteps(want);
    want.Log("进入藏宝阁缉盗限时活动");
    // From second 57, ShieldSteps ends at 1590 ms and a full pass at 2490. The next pass tests the
    // clock after its pop-ups and first 300 ms wait, at 3090, which is past minute 43. The later
    // starts end at that test in their first pass.
    if (c.second == 57) {
      want.Popups().Wait(300).Wait(300).Log("等待盗宝小贼刷新中。。。。。。");
    }
    want.Popups().Wait(300);
    want.Log("盗宝小贼捕捉完毕了！！！准备收工了！！！")
        .Wait(300)
        .Click(959, 474)
        .Wait(1000)
        .Wait(3000);
    EXPECT_EQ(f.trace(), want.trace());
    EXPECT_EQ(f.marks().Caption("透明标签_藏宝阁缉盗"), c.mark);
  }
}

TEST(ThiefHuntTest, ClicksTheThiefWithItsOwnOffsetAndWait) {
  SceneFixture f(
      {Thing::Text("楼兰藏宝阁", 900, 20, "ffffff"), Shield(),
       Thing::Pixel("39f321", 1085, 216, "marker"), Thing::Pic("小贼4.bmp", 821, 410, "thief"),
       Thing::Text("确定", 676, 377, "ffffff")},
      {Rule::OnClick({818, 486, 818, 486}, {"thief", "marker"})}, {}, Today(11, 42, 50));
  ASSERT_TRUE(HandsBack(f, RunThiefHunt));
  TraceSteps want;
  want.Log("已经进入藏宝阁缉盗限时活动");
  want = ShieldSteps(want);
  want.Log("进入藏宝阁缉盗限时活动").Popups().Wait(600);
  // Compared with a chest, the thief's picture is clicked four pixels left instead of two (821,410
  // becomes 817,485), and the wait after the click is 200 ms instead of 500.
  want.Log("发现盗宝小贼").Click(1085, 216).Wait(3000).Wait(1000);
  want.Log("点击盗宝小贼").Click(817, 485).Wait(200).Log("等待盗宝小贼刷新中。。。。。。");
  const Trace& got = f.trace();
  ASSERT_GE(got.size(), want.trace().size());
  EXPECT_EQ(Trace(got.begin(), got.begin() + want.trace().size()), want.trace());
  // The leave question is answered after a short wait.
  const std::vector<std::string> clicks = f.clicks();
  EXPECT_EQ(std::vector<std::string>(clicks.end() - 2, clicks.end()),
            (std::vector<std::string>{"960,475", "474,405"}));
}

}  // namespace
}  // namespace qelvo::test
