// The battle events: the flag rite, the banner contest, the free-for-all and the three weekday
// battles, each from the event panel's entry to its mark and hand-back.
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

// Takes the steps by value and hands back the extended copy, so the result must be assigned, as in
// want = AutoFightPanelWithoutStart(want); a bare call would leave the caller's trace and clock as
// they were.
TraceSteps AutoFightPanelWithoutStart(TraceSteps s) {
  return s.Log("点击自动挂机")
      .Click(896, 148)
      .Wait(800)
      .Log("打开开始挂机了啊！！！！！")
      .Click(811, 89);
}

// Matches whole lines, so "进入王旗争夺" does not count the longer line that begins the same way. The
// result is unsigned, hence the 2u and 29u it is compared with.
size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// ---------------------------------------------------------------------------------------------
// 祭旗

TEST(FlagSacrificeTest, AlreadyInsideFightsUntilHalfPastTwelveThenHandsBack) {
  // The clock starts ten seconds before 12:30, so the end falls 10000 ms into the run. The map
  // name is already there, which skips the entry loop with its pop-up pass and wait.
  SceneFixture f({Thing::Text("新月洼", 900, 20, "ffffff")}, {}, {}, Today(12, 29, 50));
  ASSERT_TRUE(HandsBack(f, RunFlagSacrifice));
  TraceSteps want;
  // The loop below mirrors the routine: the time is checked before a round, not during it, so a
  // round begun before 12:30 is played to its end and the closing line comes some time after the
  // half hour.
  want.Log("已经进入祭旗活动").Log("进入祭旗活动").Wait(300).Key(86);
  while (want.now() < 10000) want.Popups().Wait(3000).Log("祭旗限时活动中。。。。。。。。。");
  want.Log("祭旗活动结束").Wait(3000);
  EXPECT_EQ(f.trace(), want.trace());
  EXPECT_EQ(f.elapsed(), want.now());
  EXPECT_EQ(f.marks().captions.size(), 0u);  // the rite has no mark
}

TEST(FlagSacrificeTest, EndsWhenTheMapNameIsGone) {
  Rule gone;
  gone.when = Rule::When::kElapsed;
  // The name goes in the middle of the round's 3000 ms wait. The routine does not look until the
  // wait is over and still logs that round's line before it ends.
  gone.moment = 1000;
  gone.remove = {"map"};
  // At 12:05 the clock cannot end the rite, so the vanished name must. The text here is 祭旗 where
  // the test above uses 新月洼: either is taken as the map name.
  SceneFixture f({Thing::Text("祭旗", 1079, 61, "ffffff", "map")}, {gone}, {}, Today(12, 5));
  ASSERT_TRUE(HandsBack(f, RunFlagSacrifice));
  EXPECT_EQ(f.trace(), TraceSteps()
                           .Log("已经进入祭旗活动")
                           .Log("进入祭旗活动")
                           .Wait(300)
                           .Key(86)
                           .Popups()
                           .Wait(3000)
                           .Log("祭旗限时活动中。。。。。。。。。")
                           .Log("祭旗活动结束")
                           .Wait(3000)
                           .trace());
}

TEST(FlagSacrificeTest, AMapNameOnTheTopEdgeIsAnArrivalButNotAFoundMap) {
  // The first look and the fight loop want both coordinates positive; the entry loop does not.
  SceneFixture f({Thing::Text("新月洼", 900, 0, "ffffff")}, {}, {}, Today(12, 5));
  ASSERT_TRUE(HandsBack(f, RunFlagSacrifice));
  // The name at y 0 fails the first look, so one entry round runs and its loop accepts the
  // arrival. The fight then plays a single round and, not finding the name by its stricter rule,
  // ends long before 12:30.
  EXPECT_EQ(f.trace(), TraceSteps()
                           .Popups()
                           .Wait(3000)
                           .Log("进入祭旗限时活动中。。。。。。。。。")
                           .Log("进入祭旗活动")
                           .Wait(300)
                           .Key(86)
                           .Popups()
                           .Wait(3000)
                           .Log("祭旗限时活动中。。。。。。。。。")
                           .Log("祭旗活动结束")
                           .Wait(3000)
                           .trace());
}

// ---------------------------------------------------------------------------------------------
// 王旗争夺

TEST(BannerContestTest, NothingToFightLeavesAtOnceAndMarksTheContestDone) {
  SceneFixture f({Thing::Text("冰", 900, 20, "ffffff"), Thing::Pic("离开1.bmp", 900, 500)}, {}, {},
                 Today(21, 5));
  ASSERT_TRUE(HandsBack(f, RunBannerContest));
  // With no health, death or call to arms on the screen the first fight check ends the contest,
  // although it is only 21:05. The exit picture at (900, 500) is clicked at an offset of (10, 5).
  EXPECT_EQ(f.trace(), TraceSteps()
                           .Popups()
                           .Wait(3000)
                           .Log("进入王旗争夺中。。。。。。。。。。。。")
                           .Log("进入王旗争夺")
                           .Popups()
                           .Wait(500)
                           .Log("王旗争夺结束")
                           .Popups()
                           .Click(868, 354)
                           .Wait(1000)
                           .Log("退出王旗争夺中。。。。。。。。。。。。")
                           .Click(910, 505)
                           .Wait(2000)
                           .Wait(3000)
                           .trace());
  // The mark is set even though no round was fought, so the contest counts as done for the day.
  EXPECT_EQ(f.marks().Caption("透明标签_王旗争夺"), "已完成");
}

TEST(BannerContestTest, TheLeaveLoopGivesUpAfterTwentyNineTriesAndClicksTheMissAllTheSame) {
  // The map is on the screen but no exit picture is, so each try of the leave loop fails. The
  // question text is there from the start, to show that it is answered after the loop.
  SceneFixture f({Thing::Text("火", 900, 20, "ffffff"), Thing::Text("是否", 400, 300, "ffffff")},
                 {}, {}, Today(21, 30));
  ASSERT_TRUE(HandsBack(f, RunBannerContest));
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, "退出王旗争夺中。。。。。。。。。。。。"), 29u);
  EXPECT_EQ(Count(logs, "王旗争夺限时活动中。。。。。。。。。。。。"), 0u);  // past 21:29
  std::vector<std::string> clicks = f.clicks();
  // 29 tries with one click each, then the click on the failed search, then the answer to the
  // question: 29 + 1 + 1 = 31. The assertion also keeps the indexes below in range.
  ASSERT_EQ(clicks.size(), 31u);
  EXPECT_EQ(clicks[28], "869,355");
  EXPECT_EQ(clicks[29], "10,5");  // (-1, -1) + (10, 5), one pixel down and right
  EXPECT_EQ(clicks[30], "467,404");
}

TEST(BannerContestTest, ADeathWithoutTheFightRevivesAndFoldsOutTheBorderMapThenGoesOn) {
  SceneFixture f(
      {Thing::Text("冰", 900, 20, "ffffff"), Thing::Text("死亡", 500, 200, "996633", "dead"),
       Thing::Pixel("f3aa55", 530, 280), Thing::Pic("小边境地图2.bmp", 900, 300),
       Thing::Pic("打开地图1.bmp", 1020, 331), Thing::Pic("退出.bmp", 842, 408)},
      {Rule::OnClick({535, 356, 535, 356}, {"dead"})}, {}, Today(21, 0));
  ASSERT_TRUE(HandsBack(f, RunBannerContest));
  const std::vector<std::string> logs = f.logs();
  // The entry lines before this one are covered elsewhere, so the comparison starts just after it.
  // The search wants the exact line; the longer one logged during the entry does not stop it.
  const auto from = std::find(logs.begin(), logs.end(), "进入王旗争夺");
  ASSERT_NE(from, logs.end());
  const std::vector<std::string> popups = {EmptyPopupPass()[0].detail, EmptyPopupPass()[1].detail};
  // The revive counts as a reason to go on: the round finishes with its line, and the next one,
  // finding neither a death nor health, ends the contest.
  std::vector<std::string> want = popups;
  want.insert(want.end(),
              {"死亡复活处理", "打开边境小地图", "王旗争夺限时活动中。。。。。。。。。。。。"});
  want.insert(want.end(), popups.begin(), popups.end());
  want.push_back("王旗争夺结束");
  EXPECT_EQ(std::vector<std::string>(from + 1, from + 1 + want.size()), want);
  // The first two clicks belong to the fight, the revive and then the small map, whose picture at
  // (1020, 331) is clicked at 1025,337. The later ones belong to leaving and are not checked here.
  EXPECT_EQ(f.clicks()[0], "535,356");
  EXPECT_EQ(f.clicks()[1], "1025,337");
}

TEST(BannerContestTest, TheCallToArmsIsAnsweredAndTheFightGoesOn) {
  // "立即" shows until clicked; then nothing is left and the contest ends.
  SceneFixture f(
      {Thing::Text("冰", 900, 20, "ffffff"), Thing::Text("立即", 811, 533, "00ff00", "now"),
       Thing::Pic("退出.bmp", 1087, 649)},
      {Rule::OnClick({822, 539, 822, 539}, {"now"})}, {}, Today(21, 0));
  ASSERT_TRUE(HandsBack(f, RunBannerContest));
  // The call found at (811, 533) is clicked at 822,539, the pixel the rule listens on. The next
  // two clicks are the way out: the side button and the exit found at (1087, 649).
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"822,539", "869,355", "1098,655"}));
  EXPECT_EQ(Count(f.logs(), "王旗争夺限时活动中。。。。。。。。。。。。"), 1u);
}

TEST(BannerContestTest, WithHealthShownItWaitsToStandStillAndPlaysTheSkillBarUntilTheEnd) {
  SceneFixture f({Thing::Text("冰", 900, 20, "ffffff"), Thing::Text("血", 900, 300, "cc9966"),
                  Thing::Pic("退出.bmp", 900, 500)},
                 {}, {}, Today(21, 29, 53));
  f.SetOption("选择框_技能1", "1");
  f.SetOption("选择框_技能9", "1");
  ASSERT_TRUE(HandsBack(f, RunBannerContest));
  // Two passes before 21:30, each: the position twice, slot one, then skill nine behind the
  // back-quote key.
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, "当前坐标1："), 2u);
  EXPECT_EQ(Count(logs, "王旗争夺限时活动中。。。。。。。。。。。。"), 2u);
  // Log lines are dropped and clicks and keys kept in one list, because the order between them is
  // what is tested: slot one's click has to come before the back-quote key, and that before skill
  // nine's key.
  std::vector<std::string> keys;
  for (const TraceRecord& r : f.trace())
    if (r.kind != "log") keys.push_back(r.kind + " " + r.detail);
  const std::vector<std::string> pass = {"click 214,616", "keydown 192", "keyup 192", "key 229"};
  std::vector<std::string> want = pass;
  want.insert(want.end(), pass.begin(), pass.end());
  // After the second pass come the leave clicks alone; a third pass would put another skill click
  // in front of them.
  want.insert(want.end(), {"click 869,355", "click 911,506"});
  EXPECT_EQ(keys, want);
  EXPECT_EQ(f.marks().Caption("透明标签_王旗争夺"), "已完成");
}

// ---------------------------------------------------------------------------------------------
// 全民乱斗

TEST(FreeForAllTest, ReachingTheHourBeforeArrivingEndsWithoutAMark) {
  for (int hour : {15, 19}) {
    // Two seconds before the hour, a single entry round with its 3000 ms wait is enough to cross
    // it. The screen is empty, so the character has not arrived when the time runs out.
    SceneFixture f({}, {}, {}, Today(hour - 1, 59, 58));
    ASSERT_TRUE(HandsBack(f, RunFreeForAll));
    EXPECT_EQ(f.trace(),
              TraceSteps().Popups().Wait(3000).Log("全民乱斗活动结束。。。。").Wait(3000).trace());
    // No mark means that the run is not counted as one of the day's two.
    EXPECT_EQ(f.marks().captions.size(), 0u);
  }
}

TEST(FreeForAllTest, FightsUntilTheHourAndMarksTheRunOfTheDay) {
  SceneFixture f({Thing::Text("比武", 900, 20, "ffffff")}, {}, {}, Today(18, 59, 58));
  ASSERT_TRUE(HandsBack(f, RunFreeForAll));
  TraceSteps want;
  want.Log("已经进入全民乱斗限时活动").Log("进入全民乱斗限时活动").Wait(300);
  want = AutoFightPanelWithoutStart(want);
  // One round starts before 19:00. The next pop-up pass still runs before the time is seen to be
  // over, so the end line follows a pass, not the round's own line.
  want.Popups().Wait(600).Log("全民乱斗限时活动中。。。。。。。。。。。。");
  want.Popups().Log("全民乱斗活动结束").Wait(3000);
  EXPECT_EQ(f.trace(), want.trace());
  // The mark depends on the time of day: this evening run writes that both are done, while the
  // 14:50 run in the next test writes that one is.
  EXPECT_EQ(f.marks().Caption("透明标签_全民乱斗"), "两次已完成");
}

TEST(FreeForAllTest, JoinsTheFightFromItsButtonAndEndsWhenTheMapIsGone) {
  // Arrives through the event panel; the map goes at the first press of the fight button.
  SceneFixture f(
      {Thing::Text("活动规则", 700, 400, "ffffff"), Thing::Text("点击出战", 500, 350, "ca8d45")},
      {Rule::OnClick({794, 580, 794, 580}, {}, {Thing::Text("悬空之地", 852, 0, "ffffff", "map")}),
       Rule::OnClick({511, 356, 511, 356}, {"map"})},
      {}, Today(14, 50));
  ASSERT_TRUE(HandsBack(f, RunFreeForAll));
  // The fight button is pressed once on arrival, which removes the map, and once more after the
  // auto-fight panel; the routine then finds the map gone and ends. The button's text stays on the
  // screen, so nothing stops the second press.
  EXPECT_EQ(f.clicks(),
            (std::vector<std::string>{"794,580", "511,356", "897,149", "812,90", "511,356"}));
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, "进入全民乱斗限时活动中。。。。。。。。。"), 1u);
  EXPECT_EQ(Count(logs, "开始全民乱斗"), 2u);
  EXPECT_EQ(logs.back(), "全民乱斗活动结束");
  EXPECT_EQ(f.marks().Caption("透明标签_全民乱斗"), "一次已完成");
}

// ---------------------------------------------------------------------------------------------
// The weekday battles

TEST(WeekdayBattleTest, ABattlePlayedTodayReturnsAtOnce) {
  struct Case {
    const char* label;
    void (*run)(Script&);
  };
  for (const Case& c : {Case{"透明标签_宝刀争霸战", RunSabreContest},
                        Case{"透明标签_密令争夺战", RunSecretOrderContest},
                        Case{"透明标签_势力争夺战", RunFactionWar}}) {
    SCOPED_TRACE(c.label);
    // The new leader's name is on the screen, but the routine must not get as far as looking for
    // it.
    SceneFixture f({Thing::Text("新", 900, 300, "cd9d51")});
    f.marks().SetCaption(c.label, "已完成");
    // False means a plain return without the hand-back signal, so the caller simply carries on
    // with its next step.
    EXPECT_FALSE(HandsBack(f, c.run));
    EXPECT_EQ(f.trace(), Trace{});
    // Zero searches show that the mark is read before the screen is examined at all, which an
    // empty trace alone would not prove.
    EXPECT_EQ(f.plugin().searches(), 0);
  }
}

TEST(SabreContestTest, ANewLeaderEndsTheFightThenItLeavesThroughTheExitAndItsQuestion) {
  SceneFixture f({Thing::Text("安全", 900, 20, "ffffff"), Thing::Text("新", 900, 300, "cd9d51"),
                  Thing::Pic("退出.bmp", 900, 500), Thing::Text("确定", 500, 300, "ffffff")},
                 {}, {}, Today(20, 30));
  ASSERT_TRUE(HandsBack(f, RunSabreContest));
  TraceSteps want;
  want.Log("已经进入宝刀争霸战").Log("进入宝刀争霸战");
  want = AutoFightPanelWithoutStart(want);
  // The leader's name is there from the start, yet one full round with its line comes first,
  // because the name is checked at the end of the round.
  want.Wait(300).Popups().Wait(500).Wait(300).Log("宝刀争霸战限时活动中。。。。。。。。。");
  want.Log("新的盟主产生了，宝刀争霸战结束");
  want.Popups().Wait(300).Click(910, 506);
  // The answer is a fixed point, not an offset from the question: it is (466, 403) here with the
  // text at (500, 300), and the same in the next battle with its text at (388, 236).
  want.Popups().Wait(300).Log("准备退出宝刀争霸战").Click(466, 403).Wait(3000);
  EXPECT_EQ(f.trace(), want.trace());
  EXPECT_EQ(f.marks().Caption("透明标签_宝刀争霸战"), "已完成");
}

TEST(SabreContestTest, TakesTheOfferedSeatAndAfterADeathSwitchesTheAutoFightOnAndSitsAgain) {
  Rule leader;
  leader.when = Rule::When::kElapsed;
  // The leader must not be named before the revive and the second sitting are over. At 20:30 the
  // clock is far from ending the fight, so this rule is what stops it.
  leader.moment = 5000;
  leader.add = {Thing::Text("新", 1086, 453, "cd9d51")};
  SceneFixture f({Thing::Text("冰", 900, 20, "ffffff"), Thing::Text("位置", 825, 265, "cd9d51"),
                  Thing::Text("死亡", 500, 200, "996633", "dead"), Thing::Pixel("f3aa55", 530, 280),
                  Thing::Pic("退出.bmp", 900, 500), Thing::Text("确定", 500, 300, "ffffff")},
                 {Rule::OnClick({535, 356, 535, 356}, {"dead"}), leader}, {}, Today(20, 30));
  ASSERT_TRUE(HandsBack(f, RunSabreContest));
  // The seat text at (825, 265) is clicked at 937,272. After the revive at 535,356 both auto-fight
  // clicks are repeated before the seat is taken again; the last two clicks are the exit and its
  // question.
  EXPECT_EQ(f.clicks(),
            (std::vector<std::string>{"897,149", "812,90", "937,272", "535,356", "897,149",
                                      "812,90", "937,272", "937,272", "911,507", "467,404"}));
  EXPECT_EQ(Count(f.logs(), "死亡复活处理"), 1u);
  EXPECT_EQ(Count(f.logs(), "宝刀争霸战限时活动中。。。。。。。。。"), 1u);
}

TEST(SecretOrderContestTest, NineOClockEndsTheFightAndMarksItDone) {
  SceneFixture f(
      {Thing::Text("天", 900, 20, "ffffff"), Thing::Pic("退出.bmp", 825, 265)},
      {Rule::OnClick({836, 272, 836, 272}, {}, {Thing::Text("是否", 388, 236, "ffffff")})}, {},
      Today(20, 59, 59));
  ASSERT_TRUE(HandsBack(f, RunSecretOrderContest));
  TraceSteps want;
  want.Log("已经进入密令争夺战限时活动中。。。。。。。。。").Log("进入密令争夺");
  want = AutoFightPanelWithoutStart(want);
  want.Wait(300).Popups();  // 21:00:01: over
  // The line speaks of a new leader, but none is on the screen: an end by the clock logs the same
  // text. No round line comes before it, since nine o'clock has passed by the first check.
  want.Log("新的盟主产生了，密令争夺战结束");
  want.Wait(300).Click(835, 271).Wait(1000);
  want.Log("准备退出密令争夺战").Click(466, 403).Wait(3000);
  EXPECT_EQ(f.trace(), want.trace());
  EXPECT_EQ(f.marks().Caption("透明标签_密令争夺战"), "已完成");
}

TEST(FactionWarTest, WithoutAMapOptionOnlyTheSidePanelIsClickedAfterEntering) {
  // The clock passes 21:00 during the entry round's 3000 ms wait. The entry is still completed,
  // and the fight ends at its first check with the leader line and the mark.
  SceneFixture f({Thing::Text("距", 500, 550, "00cc00")}, {}, {}, Today(20, 59, 59));
  ASSERT_TRUE(HandsBack(f, RunFactionWar));
  EXPECT_EQ(f.trace(), TraceSteps()
                           .Popups()
                           .Wait(3000)
                           .Log("进入势力争夺战限时活动中。。。。。。。。。")
                           .Click(930, 63)
                           .Popups()
                           .Wait(500)
                           .Log("新的盟主产生了，势力争夺战结束")
                           .Click(1065, 221)
                           .Wait(3000)
                           .trace());
  EXPECT_EQ(f.marks().Caption("透明标签_势力争夺战"), "已完成");
}

TEST(FactionWarTest, TheFirstMapOptionThatIsOnPicksTheMap) {
  struct Case {
    std::vector<const char*> on;
    std::string click;
    const char* line;  // nullptr: none
  };
  // The options are tried in rising order of level, whatever order they are set in: with 105 and
  // 60 both on, 60 wins. Level 105 is clicked but logs no line, hence the null pointer.
  const Case cases[] = {
      {{"单选框_势力争夺45级", "单选框_势力争夺60级"}, "513,334", "45级南林树海"},
      {{"单选框_势力争夺105级", "单选框_势力争夺60级"}, "456,276", "60级十万毒沼"},
      {{"单选框_势力争夺75级"}, "366,209", "75级白兵军墓"},
      {{"单选框_势力争夺90级", "单选框_势力争夺105级"}, "581,281", "90级流焰凶域"},
      {{"单选框_势力争夺105级"}, "687,189", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    // At 21:00 the fight is over at once, so the clicks come down to three: the chosen map, the
    // side panel and the way out.
    SceneFixture f({Thing::Text("距", 435, 520, "00cc00")}, {}, {}, Today(21, 0));
    for (const char* option : c.on) f.SetOption(option, "1");
    ASSERT_TRUE(HandsBack(f, RunFactionWar));
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{c.click, "931,64", "1066,222"}));
    const std::vector<std::string> logs = f.logs();
    const auto entry =
        std::find(logs.begin(), logs.end(), "进入势力争夺战限时活动中。。。。。。。。。");
    ASSERT_NE(entry, logs.end());
    if (c.line) {
      EXPECT_EQ(*(entry + 1), c.line);
    } else {
      // Without a line for the map, the entry line must be followed directly by the pop-up pass.
      EXPECT_EQ(*(entry + 1), EmptyPopupPass()[0].detail);
    }
  }
}

TEST(FactionWarTest, GoesToTheFlagUntilANewLeaderIsNamed) {
  SceneFixture f(
      {Thing::Text("距", 500, 550, "00cc00"), Thing::Text("旗", 900, 300, "cd9d51"),
       Thing::Pic("势力争夺战.bmp", 900, 250), Thing::Pic("打开地图.bmp", 1020, 280)},
      {Rule::OnClick({1036, 306, 1036, 306}, {}, {Thing::Text("新", 820, 247, "cd9d51")})}, {},
      Today(20, 30));
  ASSERT_TRUE(HandsBack(f, RunFactionWar));
  // In order: the side panel, the small map found at (1020, 280), the flag's place and the way
  // out. Unlike the other two weekday battles, this one leaves without a question to answer.
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"931,64", "1025,286", "1036,306", "1066,222"}));
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, "打开边境小地图"), 1u);
  EXPECT_EQ(Count(logs, "势力争夺战限时活动中。。。。。。。。。"), 1u);
}

}  // namespace
}  // namespace qelvo::test
