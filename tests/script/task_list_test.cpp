/*
 * Runs passes over the task list against simulated screens and checks which entries are noticed,
 * where they are clicked and what is logged. A scene puts a title in the list, often with a state
 * word or picture near it, and the entry's option is set before the run. A pass with nothing to
 * start returns; one that starts a task can go on into screens that the scene lacks, and a time
 * limit then ends it with StopSignal. The routines for leaving the island and for claiming reward
 * icons are run directly.
 */
#include "script/tasks/task_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "script/bosses/ice_fire_island.h"
#include "script/scene_fixture.h"
#include "script/tasks/rewards.h"

namespace qelvo {
namespace {

using sim::Rule;
using sim::Thing;
using test::SceneFixture;

constexpr const char* kTitleColor = "ffeebb";
constexpr const char* kGreen = "00ff00";

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

size_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

TEST(TaskListTest, AnEmptyListIsReadAndThePassReturns) {
  SceneFixture f;
  f.Run(DispatchTaskList);
  std::vector<std::string> logs = f.logs();
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.front(), "查看任务列表");
  EXPECT_EQ(f.trace().front().ms, 300);
  EXPECT_TRUE(f.clicks().empty());
}

TEST(TaskListTest, TheDeathDialogIsAnsweredBeforeTheList) {
  SceneFixture f({Thing::Text("复活", 500, 200, "996633")});
  f.Run(DispatchTaskList);
  ASSERT_GE(f.trace().size(), 3u);
  // The answer is clicked from 300 on and recorded at 420. The click ends at 530 and a wait of
  // 3000 ms follows, so the list is read at 3530, although the dialog is still on the screen.
  EXPECT_EQ(f.trace()[0], test::Logged(300, "死亡复活处理"));
  EXPECT_EQ(f.trace()[1], test::Clicked(420, 535, 356));
  EXPECT_EQ(f.trace()[2], test::Logged(3530, "查看任务列表"));
}

TEST(TaskListTest, RingTasksNeedEitherKey) {
  struct Case {
    const char* daily;
    const char* faction;
    // Either key is enough, but its value must be exactly 1: the last case has a trailing space
    // and counts as off.
    bool runs;
  } cases[] = {{"0", "0", false}, {"1", "0", true}, {"0", "1", true}, {"1 ", "", false}};
  for (const Case& c : cases) {
    SceneFixture f({Thing::Text("日常", 880, 230, kTitleColor)});
    f.SetOption("选择框_日常任务", c.daily);
    f.SetOption("选择框_帮会任务", c.faction);
    f.Run(DispatchTaskList);
    EXPECT_EQ(Has(f.logs(), "发现任务"), c.runs) << c.daily << "/" << c.faction;
  }
}

TEST(TaskListTest, AnEntryAtTheListEdgeCountsOnlyWithBothCoordinatesPositive) {
  SceneFixture inside({Thing::Text("讨伐", 817, 214, kTitleColor)});
  inside.SetOption("选择框_讨伐", "1");
  inside.Run(DispatchTaskList);
  EXPECT_TRUE(Has(inside.logs(), "发现讨伐任务"));

  SceneFixture outside({Thing::Text("讨伐", 816, 214, kTitleColor)});
  outside.SetOption("选择框_讨伐", "1");
  outside.Run(DispatchTaskList);
  EXPECT_FALSE(Has(outside.logs(), "发现讨伐任务"));
}

TEST(TaskListTest, SectionsAreReadInTheirFixedOrder) {
  // From y = 240 down to 300 the titles stand in another order than the one expected below, so
  // reading them by height would fail.
  SceneFixture f(
      {Thing::Text("比武", 880, 240, kTitleColor), Thing::Text("百兵", 880, 260, kTitleColor),
       Thing::Text("边境任务", 880, 280, kTitleColor), Thing::Text("进阶", 880, 300, kTitleColor)});
  for (const char* key : {"选择框_比武", "选择框_百兵任务", "选择框_边境任务", "选择框_进阶副本"})
    f.SetOption(key, "1");
  f.Run(DispatchTaskList);
  std::vector<std::string> logs = f.logs();
  size_t border = IndexOf(logs, "发现边境任务"), advanced = IndexOf(logs, "发现进阶任务"),
         baibing = IndexOf(logs, "发现百兵任务"), arena = IndexOf(logs, "发现比武任务");
  // One bound is enough: a missing line would have the index logs.size(), and the comparisons
  // below put the other three before this one.
  ASSERT_LT(arena, logs.size());
  EXPECT_LT(border, advanced);
  EXPECT_LT(advanced, baibing);
  EXPECT_LT(baibing, arena);
}

// The state words of an entry at (880, 230) and where their clicks land.
TEST(TaskListTest, StateWordsAreClickedAtTheirOffsets) {
  struct Case {
    const char* key;
    const char* title;
    // The click offset depends on the word. 领取奖励 at 900,240 is clicked at 911,246, that is 10 and
    // 5 away plus the one pixel, while 环奖励 at 840,250 goes to 916,256, which is 75 and 5 away plus
    // the pixel.
    Thing word;
    const char* log;
    const char* click;  // as the plugin sees it: one pixel right of and below the ClickAt point
  } cases[] = {
      {"选择框_日常任务", "日常", Thing::Text("环奖励", 840, 250, kTitleColor), "发现环奖励",
       "916,256"},
      {"选择框_日常任务", "帮会任务", Thing::Text("击退", 1040, 270, kTitleColor), "开始任务",
       "1086,276"},
      {"选择框_日常任务", "日常", Thing::Text("领取奖励", 900, 240, kGreen), "开始领取任务奖励",
       "911,246"},
      {"选择框_边境任务", "边境任务", Thing::Text("击退", 833, 226, kTitleColor), "开始边境任务",
       "879,232"},
      {"选择框_边境任务", "边境任务", Thing::Text("抽奖", 1106, 276, kGreen), "可以抽奖",
       "1117,282"},
      {"选择框_边境任务", "边境任务", Thing::Text("领取奖励", 1047, 250, kGreen),
       "准备领取边境任务奖励", "1058,256"},
      {"选择框_讨伐", "讨伐", Thing::Text("未完成", 1084, 246, kGreen), "接取讨伐任务", "1095,252"},
      {"选择框_进阶副本", "进阶", Thing::Text("待通关进阶副本", 880, 226, kGreen),
       "接取待通关进阶副本任务", "891,232"},
      {"选择框_百兵任务", "百兵", Thing::Text("百兵", 1000, 235, kGreen), "百兵任务", "1011,241"},
      {"选择框_比武", "比武", Thing::Text("挑战", 950, 230, kGreen), "挑战比武任务", "961,236"},
  };
  for (const Case& c : cases) {
    SceneFixture f({Thing::Text(c.title, 880, 230, kTitleColor), c.word});
    f.SetOption(c.key, "1");
    // The handlers go on past the click, handing back or waiting for screens of their own that
    // this scene never shows; only the click is looked at here.
    f.limit_ms = 60000;
    try {
      f.Run(DispatchTaskList);
    } catch (const HandBackSignal&) {
    } catch (const StopSignal&) {
    }
    EXPECT_TRUE(Has(f.logs(), c.log)) << c.log;
    EXPECT_TRUE(Has(f.clicks(), c.click)) << c.log;
  }
}

TEST(TaskListTest, StateWordsOutsideTheirBoxAreNotSeen) {
  // The wide box reaches X+226 for the lottery word only; "击退" must lie within X+167.
  SceneFixture f({Thing::Text("边境任务", 880, 230, kTitleColor),
                  Thing::Text("击退", 1048, 230, kTitleColor),
                  Thing::Text("可抽奖", 1107, 230, kGreen)});
  // The last positions seen are 880 + 167 = 1047 and 880 + 226 = 1106, so both words stand one
  // pixel too far right. The 抽奖 case above, at 1106, is the accepted side of the second edge.
  f.SetOption("选择框_边境任务", "1");
  f.Run(DispatchTaskList);
  EXPECT_FALSE(Has(f.logs(), "开始边境任务"));
  EXPECT_FALSE(Has(f.logs(), "可以抽奖"));
}

TEST(TaskListTest, TheTeamDungeonLineIsWrittenEvenWithoutItsWord) {
  SceneFixture f({Thing::Text("组队", 880, 230, kTitleColor)});
  f.SetOption("选择框_组队副本", "1");
  f.Run(DispatchTaskList);
  EXPECT_TRUE(Has(f.logs(), "接取待通关组队副本任务"));
  EXPECT_TRUE(f.clicks().empty());
}

TEST(TaskListTest, SignInClicksTheTitleUnlessNothingIsLeftToSign) {
  SceneFixture open({Thing::Text("签到", 880, 230, kTitleColor)});
  open.SetOption("选择框_每日签到", "1");
  // Signing in then waits for the welfare hall, which this scene never shows.
  open.limit_ms = 5000;
  EXPECT_THROW(open.Run(DispatchTaskList), StopSignal);
  EXPECT_TRUE(Has(open.logs(), "发现签到任务"));
  // The title is clicked 44 right and 5 down, plus the one pixel: 880,230 gives 925,236. No other
  // click happens before the limit.
  EXPECT_EQ(open.clicks(), std::vector<std::string>{"925,236"});

  SceneFixture done(
      {Thing::Text("签到", 880, 230, kTitleColor), Thing::Pic("签到0次.bmp", 950, 230)});
  done.SetOption("选择框_每日签到", "1");
  done.Run(DispatchTaskList);
  EXPECT_TRUE(done.clicks().empty());
}

TEST(TaskListTest, WorshipNeedsTheMarkerAndTheGreenWord) {
  struct Case {
    bool marker, word, worships;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    std::vector<Thing> screen = {Thing::Text("膜拜", 880, 230, kTitleColor)};
    if (c.marker) screen.push_back(Thing::Pic("3次.bmp", 1000, 230));
    // This is the same word as the title and only its colour tells the two apart, so a search that
    // ignored the colour would also match the title.
    if (c.word) screen.push_back(Thing::Text("膜拜", 1040, 231, kGreen));
    SceneFixture f(screen);
    f.SetOption("选择框_膜拜", "1");
    // Worshipping then clicks the entry until the panel's button shows, which it never does here.
    f.limit_ms = 5000;
    if (c.worships) {
      EXPECT_THROW(f.Run(DispatchTaskList), StopSignal);
    } else {
      f.Run(DispatchTaskList);
    }
    // The marker alone decides this line, and the click needs the green word on top, so the word
    // without the marker leaves neither line.
    EXPECT_EQ(Has(f.logs(), "发现膜拜任务"), c.marker);
    EXPECT_EQ(Has(f.logs(), "膜拜任务"), c.worships);
    EXPECT_EQ(Has(f.clicks(), "1051,237"), c.worships);
  }
}

TEST(TaskListTest, SingleDungeonsWaitForTheHallAndCheckEachEnabledRow) {
  // The hall opens a second after the first click on the task word: the second try sees it.
  Rule open =
      Rule::OnClick({890, 230, 892, 232}, {}, {Thing::Pic("打开活动大厅.bmp", 500, 40)}, 1000);
  SceneFixture f(
      {Thing::Text("单人", 880, 230, kTitleColor), Thing::Text("待通关单人副本", 880, 226, kGreen),
       Thing::Pic("可以通关.bmp", 300, 200), Thing::Pic("可以通关.bmp", 300, 300)},
      {open});
  f.SetOption("选择框_单人副本", "1");
  f.SetOption("选择框_蝠王巢", "1");
  f.SetOption("选择框_狮王座", "0");
  // The row's dungeon then waits for its enter button, which this scene never shows.
  f.limit_ms = 30000;
  EXPECT_THROW(f.Run(DispatchTaskList), StopSignal);
  std::vector<std::string> logs = f.logs();
  // The first try looks for the hall about 0.6 s after its click, before the hall opens at 1 s, so
  // the line is written a second time.
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "开始通关单人副本任务"), 2);
  EXPECT_TRUE(Has(logs, "查看可以通关的蝠王巢单人副本"));
  EXPECT_FALSE(Has(logs, "查看可以通关的狮王座单人副本"));
  EXPECT_TRUE(Has(f.clicks(), "311,206"));
  EXPECT_EQ(f.clicks().back(), "311,206");  // the hall is closed only after the row's dungeon
}

TEST(TaskListTest, LeavingTheIslandRepeatsUntilItsNameIsGoneThenHandsBack) {
  // Each try takes 3.53 s; the island's name is gone before the fourth look.
  SceneFixture f({Thing::Text("冰火岛", 950, 20, "ffffff", "isle")},
                 {Rule::OnClick({932, 536, 932, 536}, {"isle"}, {}, 8000)});
  EXPECT_THROW(f.Run(LeaveIceFireIslandToTasks), HandBackSignal);
  std::vector<std::string> logs = f.logs();
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "发现冰火岛"), 3);
  EXPECT_EQ(f.clicks(), std::vector<std::string>(3, "932,536"));
  // The first click comes at 420 and removes the name at 8420. The looks fall at 300, 3830, 7360
  // and 10890, so three tries click and the fourth look ends the run at 3 * 3530 + 300.
  EXPECT_EQ(f.elapsed(), 3 * (300 + 230 + 3000) + 300);

  SceneFixture ashore;
  ashore.Run(LeaveIceFireIslandToTasks);  // not on the island: no hand-back
  EXPECT_EQ(ashore.elapsed(), 300);
}

TEST(TaskListTest, RewardIconsAreClaimedUntilNoneIsLeft) {
  std::vector<Rule> rules = {
      Rule::OnClick({161, 116, 161, 116}, {"first"}),  // the opening click takes the first icon
      Rule::OnClick({161, 216, 161, 216}, {"second"}),
  };
  SceneFixture f({Thing::Pic("领取奖励图标.bmp", 150, 100, "first"),
                  Thing::Pic("领取奖励图标.bmp", 150, 200, "second")},
                 rules);
  // The point passed in is clicked last, once no icon is left: 845,355 shows up as 846,356. The
  // rules have to remove each icon when it is clicked, or the claiming would find it again.
  f.Run([](Script& s) { ClaimRewardIcons(s, 845, 355); });
  EXPECT_EQ(f.logs().front(), "发现可以领取奖励");
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"161,116", "161,216", "846,356"}));
}

}  // namespace
}  // namespace qelvo
