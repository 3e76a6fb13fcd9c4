// Farming on the ice-fire island: getting there, the golden spot and its farming points, the
// island's border bosses, deaths, rewards and the 60 passes before the task list.
#include "script/farming/ice_fire_farming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"
#include "trace_steps.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// The "isle" tag lets a click rule take this text off the screen by name, which is how the death
// test makes the character leave the island.
Thing Island() {
  return Thing::Text("冰", 950, 20, "ffffff", "isle");
}
Thing GoldenSpot() {
  return Thing::Text("黄金挂", 800, 300, "b3ac9a");
}

// Stops the run at the first log line `line`, or at the line after it when `after` is set.
void StopAt(SceneFixture& f, std::string line, bool after = false) {
  // The lambda outlives this call and cannot change its by-value captures, so the flag sits behind
  // a shared pointer that every copy of the callback shares.
  auto seen = std::make_shared<bool>(false);
  f.on_log = [&f, line, after, seen](std::string_view m) {
    // This test comes before the match below, so the matching line cannot trip it. With `after`
    // set, the stop falls on the next log line whatever its text, and the steps between the two
    // lines still reach the trace.
    if (*seen) f.stop().RequestStop();
    if (m == line) {
      *seen = true;
      if (!after) f.stop().RequestStop();
    }
  };
}

// Runs the island until it stops or hands back; true when it handed back.
bool RunIsland(SceneFixture& f) {
  // The island run is expected to end only by an exception. A plain return is reported as a
  // failure and then counts as not handed back.
  try {
    f.Run(IceFireIsland);
  } catch (const StopSignal&) {
    return false;
  } catch (const HandBackSignal&) {
    return true;
  }
  ADD_FAILURE() << "IceFireIsland returned";
  return false;
}

// Whole strings are compared, so a log line that merely contains `s` is not counted.
int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// The size check has to come first, since std::equal would otherwise read past the end of a trace
// shorter than the prefix. An empty prefix matches anything.
bool StartsWith(const Trace& t, const Trace& prefix) {
  return t.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), t.begin());
}

TEST(IceFireIslandTest, OnTheIslandItWalksToTheGoldenSpotAndPicksThePoints) {
  struct Case {
    std::vector<int> points;  // 1 to 3
    std::vector<std::string> clicks;
  };
  // Points are clicked in the order 1, 2, 3 however the options were set: {3, 1} still expects 449
  // before 499. With no point chosen, the closing click directly follows the opening one.
  const Case cases[] = {
      {{}, {}},
      {{2}, {"867,472"}},
      {{1, 2, 3}, {"867,449", "867,472", "867,499"}},
      {{3, 1}, {"867,449", "867,499"}},
  };
  const char* keys[] = {"单选框_冰火岛挂机1", "单选框_冰火岛挂机2", "单选框_冰火岛挂机3"};
  for (const Case& c : cases) {
    // The click counts 0, 1, 3 and 2 differ between the cases, so the number alone identifies a
    // failing one.
    SCOPED_TRACE(c.clicks.size());
    SceneFixture f({Island(), GoldenSpot()});
    for (int p : c.points) f.SetOption(keys[p - 1], "1");
    StopAt(f, "技能释放杀怪中。。。。。。。。。");
    RunIsland(f);
    std::vector<std::string> want = {"897,11"};
    want.insert(want.end(), c.clicks.begin(), c.clicks.end());
    want.push_back("1032,8");
    const std::vector<std::string> clicks = f.clicks();
    // Fatal, because the range built below would run past the end if there were fewer clicks than
    // wanted.
    ASSERT_GE(clicks.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(clicks.begin(),
                                       clicks.begin() + static_cast<std::ptrdiff_t>(want.size())),
              want);
  }

  // A second run with all three points checks the waits, logs and their order, which the click
  // lists above leave out.
  SceneFixture f({Island(), GoldenSpot()});
  for (const char* key : keys) f.SetOption(key, "1");
  StopAt(f, "技能释放杀怪中。。。。。。。。。");
  RunIsland(f);
  TraceSteps want;
  want.Wait(200)
      .Popups()
      .Timed()
      .Click(896, 10)
      .Log("打开冰火岛地图。。。。。。")
      .Wait(500)
      .Log("冰火岛寻找黄金挂机点中。。。。。。");
  // TraceSteps takes coordinates one lower on both axes than the strings from clicks(): 866,448
  // here is "867,449" above. Each point has its own 300 wait, but the closing click has none.
  want.Wait(300).Click(866, 448).Wait(300).Click(866, 471).Wait(300).Click(866, 498).Click(1031, 7);
  EXPECT_TRUE(StartsWith(f.trace(), want.trace()));
}

TEST(IceFireIslandTest, TheGoldenSpotIsLookedForUntilItShows) {
  // The spot appears only once 2000 has elapsed, so the first look misses it.
  Rule late;
  late.when = Rule::When::kElapsed;
  late.moment = 2000;
  late.add = {GoldenSpot()};
  SceneFixture f({Island()}, {late});
  StopAt(f, "技能释放杀怪中。。。。。。。。。");
  RunIsland(f);
  TraceSteps want;
  want.Wait(200)
      .Popups()
      .Timed()
      .Click(896, 10)
      .Log("打开冰火岛地图。。。。。。")
      .Wait(500)
      .Log("冰火岛寻找黄金挂机点中。。。。。。");
  // The retry goes through popups, timed work and the map click again, but not the opening 200
  // wait. No point is set, so finding the spot leads straight to the closing click.
  want.Popups()
      .Timed()
      .Click(896, 10)
      .Log("打开冰火岛地图。。。。。。")
      .Wait(500)
      .Log("冰火岛寻找黄金挂机点中。。。。。。")
      .Click(1031, 7);
  EXPECT_TRUE(StartsWith(f.trace(), want.trace()));
}

TEST(IceFireIslandTest, OffTheIslandItTakesTheTaskEntry) {
  // No rule ever adds the island text, so this also shows that the map is opened after the entry
  // click without that text on screen.
  SceneFixture f({Thing::Text("冰火", 900, 300, "00ff00"), GoldenSpot()});
  StopAt(f, "冰火岛寻找黄金挂机点中。。。。。。");
  RunIsland(f);
  TraceSteps want;
  want.Wait(200)
      .Click(910, 304)
      .Popups()
      .Timed()
      .Click(896, 10)
      .Log("打开冰火岛地图。。。。。。")
      .Wait(500)
      .Log("冰火岛寻找黄金挂机点中。。。。。。");
  // The whole trace can be compared, not just a prefix, because the run stops at the last line
  // listed.
  EXPECT_EQ(f.trace(), want.trace());
}

TEST(IceFireIslandTest, WithoutTheTaskEntryItTravelsThroughTheWorldMap) {
  // The rules form a chain: the first click brings up the map picture, and the click on that map
  // brings up the island text. Both boxes are a single point, so the clicks must land exactly
  // there.
  SceneFixture f({GoldenSpot()},
                 {Rule::OnClick({797, 23, 797, 23}, {}, {Thing::Pic("国战地图.bmp", 500, 40)}),
                  Rule::OnClick({543, 313, 543, 313}, {}, {Island()}, 500)});
  StopAt(f, "冰火岛寻找黄金挂机点中。。。。。。");
  RunIsland(f);
  TraceSteps want;
  want.Wait(200).Popups().Timed().Click(796, 22).Wait(500).Log("打开地图进入冰火岛。");
  // Each stage is a new pass that starts with popups and timed work; only the first has the 200
  // wait ahead of them.
  want.Popups().Timed().Wait(200).Click(542, 312).Wait(1000).Log("进入冰火岛中。。。。。。。");
  want.Popups()
      .Timed()
      .Click(896, 10)
      .Log("打开冰火岛地图。。。。。。")
      .Wait(500)
      .Log("冰火岛寻找黄金挂机点中。。。。。。");
  EXPECT_EQ(f.trace(), want.trace());
}

TEST(IceFireIslandTest, BorderBossesOfTheIslandMap) {
  struct Case {
    const char* what;
    std::vector<const char*> keys;
    std::vector<Thing> marks;
    std::string line;  // empty: no boss is gone for
    // The click expected right after `line`; not read when `line` is empty.
    const char* row;
  };
  const Thing killable_gong = Thing::Pic("可击杀零5.bmp", 950, 460);
  // The clicks go to fixed rows and do not follow the mark: green at 950,440 gives 877,445, and
  // the merit king gives 877,461 whether his mark is at x 940 or 950. The last two cases pin the
  // left edge of his green area, with 939 ignored and 940 taken.
  const Case cases[] = {
      {"the fire king's key off switches them all off",
       {"选择框_边境功德王"},
       {killable_gong},
       "",
       ""},
      {"the killable mark wins over the green",
       {"选择框_边境掌火王", "选择框_边境功德王"},
       {killable_gong, Thing::Pixel("00ff00", 950, 460)},
       "发现边境BOSS功德王前往击杀中了。。。。。。。。！！",
       "877,461"},
      {"a green mark",
       {"选择框_边境掌火王"},
       {Thing::Pixel("00ff00", 950, 440)},
       "发现边境BOSS掌火王前往击杀。。。。。。。。------",
       "877,445"},
      {"a boss whose key is off",
       {"选择框_边境掌火王"},
       {Thing::Pic("可击杀零.bmp", 950, 480)},
       "",
       ""},
      {"the wisdom king killable",
       {"选择框_边境掌火王", "选择框_边境智慧王"},
       {Thing::Pic("可击杀零.bmp", 950, 480)},
       "发现边境BOSS智慧王前往击杀中了。。。。。。。。！！",
       "877,481"},
      {"the merit king's green starts further right",
       {"选择框_边境掌火王", "选择框_边境功德王"},
       {Thing::Pixel("00ff00", 939, 460)},
       "",
       ""},
      {"the merit king green",
       {"选择框_边境掌火王", "选择框_边境功德王"},
       {Thing::Pixel("00ff00", 940, 460)},
       "发现边境BOSS功德王前往击杀。。。。。。。。------",
       "877,461"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Thing> screen = {Island(), GoldenSpot(), Thing::Pic("小边境地图1.bmp", 900, 400),
                                 Thing::Pic("打开地图1.bmp", 900, 395)};
    screen.insert(screen.end(), c.marks.begin(), c.marks.end());
    SceneFixture f(screen);
    for (const char* key : c.keys) f.SetOption(key, "1");
    // Without a boss the run goes on to the skill line, which shows that none was chosen. With
    // one, it must outlast the boss's line by one log so that the click after it is recorded.
    if (c.line.empty())
      StopAt(f, "技能释放杀怪中。。。。。。。。。");
    else
      StopAt(f, c.line, true);
    RunIsland(f);
    const Trace& t = f.trace();
    const std::vector<std::string> logs = f.logs();
    EXPECT_EQ(Count(logs, "打开边境小地图"), 1);
    // Checking all six lines proves that the expected boss was announced in the expected form and
    // that no other was.
    for (const char* line : {"发现边境BOSS掌火王前往击杀中了。。。。。。。。！！",
                             "发现边境BOSS掌火王前往击杀。。。。。。。。------",
                             "发现边境BOSS功德王前往击杀中了。。。。。。。。！！",
                             "发现边境BOSS功德王前往击杀。。。。。。。。------",
                             "发现边境BOSS智慧王前往击杀中了。。。。。。。。！！",
                             "发现边境BOSS智慧王前往击杀。。。。。。。。------"})
      EXPECT_EQ(Count(logs, line), line == c.line ? 1 : 0) << line;
    EXPECT_EQ(Count(f.clicks(), "905,401"), 1);
    if (c.line.empty()) continue;
    auto it =
        std::find_if(t.begin(), t.end(), [&](const TraceRecord& r) { return r.detail == c.line; });
    ASSERT_NE(it, t.end());
    // The next record is dereferenced below, so a trace ending at the boss line must fail here.
    ASSERT_NE(it + 1, t.end());
    EXPECT_EQ((it + 1)->kind, "click");
    EXPECT_EQ((it + 1)->detail, c.row);
  }
}

TEST(IceFireIslandTest, ADeathOnTheIslandWalksBackToTheGoldenSpot) {
  for (bool stays : {true, false}) {
    SCOPED_TRACE(stays);
    // The names the revive click removes. Dropping "isle" as well means the character revives off
    // the island.
    const std::vector<std::string> left =
        stays ? std::vector<std::string>{"dead"} : std::vector<std::string>{"dead", "isle"};
    SceneFixture f({Island(), GoldenSpot(), Thing::Text("死亡", 500, 200, "996633", "dead")},
                   {Rule::OnClick({535, 356, 535, 356}, left)});
    StopAt(f, "技能释放杀怪中。。。。。。。。。");
    RunIsland(f);
    const std::vector<std::string> logs = f.logs();
    EXPECT_EQ(Count(logs, "死亡复活处理"), 1);
    // This line lacks the 冰火岛 prefix of the usual search line, so the two are counted apart. Still
    // on the island, the walk back logs it once and adds a second closing click, without logging
    // the map opening again.
    EXPECT_EQ(Count(logs, "寻找黄金挂机点中。。。。。。"), stays ? 1 : 0);
    EXPECT_EQ(Count(logs, "打开冰火岛地图。。。。。。"), 1);
    EXPECT_EQ(Count(f.clicks(), "1032,8"), stays ? 2 : 1);
  }
}

TEST(IceFireIslandTest, RewardButtonsAreClaimed) {
  SceneFixture f({Island(), GoldenSpot(), Thing::Text("单倍", 400, 400, "f3aa55"),
                  Thing::Pic("领取边境奖励1.bmp", 400, 300)});
  StopAt(f, "冰火岛挂机中。。黄金地点杀怪中。。。");
  RunIsland(f);
  const Trace& t = f.trace();
  auto it = std::find_if(t.begin(), t.end(), [](const TraceRecord& r) {
    return r.detail == "技能释放杀怪中。。。。。。。。。";
  });
  ASSERT_NE(it, t.end());
  // Times are taken relative to the skill line, so changes in the walk to the spot do not disturb
  // this test.
  const int64_t at = it->ms;
  const Trace want = {Logged(at, "技能释放杀怪中。。。。。。。。。"),
                      Logged(at, "点击单倍领取"),
                      Clicked(at + 120, 411, 406),
                      Logged(at + 230, "领取奖励"),
                      Clicked(at + 350, 411, 306),
                      Logged(at + 460, "冰火岛挂机中。。黄金地点杀怪中。。。")};
  // Everything from the skill line to the end is compared, so an extra step between the claims
  // would fail too.
  EXPECT_EQ(Trace(it, t.end()), want);
}

TEST(IceFireIslandTest, SixtyPassesThenAutoFarmAndTheTaskList) {
  // The key press puts the auto-farm picture on screen and nothing removes it, which is what
  // splits the 60 passes into 1 and 59.
  Rule farm;
  farm.when = Rule::When::kKey;
  farm.key = 65;
  farm.add = {Thing::Pic("自动挂机中2.bmp", 300, 120)};
  SceneFixture f({Island(), GoldenSpot()}, {farm});
  // No stop is set, so true means the run ended by handing back on its own.
  EXPECT_TRUE(RunIsland(f));
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, "冰火岛挂机中。。黄金地点杀怪中。。。"), 60);
  EXPECT_EQ(Count(logs, "技能释放杀怪中。。。。。。。。。"), 60);
  // The first pass finds auto-farm off and switches it on; the others find it on.
  EXPECT_EQ(Count(logs, "防卡冰火岛开始自动挂机中。。。。"), 1);
  EXPECT_EQ(Count(logs, "冰火岛开始自动挂机中。。。。....."), 59);
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.back(), "任务检测程序开始运行。。。。。。。。。。。。。。。。");
}

}  // namespace
}  // namespace qelvo::test
