// The dragon lair (waiting in the safe zone for its bosses, the revive that restarts the
// auto-fight, leaving) and the border escort (finding its task, the talks, the drive and its two
// endings, starting over when the task list does not show it done).
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "event_trace.h"
#include "script/events/handlers.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// Expected steps when the panel shows no start button: the click at 896,148 opens it and the one
// at 811,89 closes it again. The extended steps are returned, so a test must assign them back.
TraceSteps AutoFightPanelWithoutStart(TraceSteps s) {
  return s.Log("点击自动挂机")
      .Click(896, 148)
      .Wait(800)
      .Log("打开开始挂机了啊！！！！！")
      .Click(811, 89);
}

// Leaving looks the same whether the bosses were killed or the hour ran out. The three clicks are
// fixed points: tests with 已击杀 at 1000,490, with it at 988,478 and without it all expect the same
// ones.
TraceSteps LeaveLairSteps(TraceSteps s) {
  return s.Popups()
      .Click(1033, 505)
      .Log("葬龙魔穴结束")
      .Wait(600)
      .Click(960, 551)
      .Wait(600)
      .Log("准备退出葬龙魔穴")
      .Log("退出葬龙魔穴")
      .Click(469, 403)
      .Log("葬龙魔穴活动结束")
      .Wait(3000);
}

// ---------------------------------------------------------------------------------------------
// 葬龙魔穴

TEST(DragonLairTest, KilledShownInTheSafeZoneLeavesWithoutGoingToTheBoss) {
  // Both states are on the screen at once. 已刷新 in green is what sends the handler to the boss in
  // the next test, so the missing boss click here shows that 已击杀 is decided first.
  SceneFixture f(
      {Thing::Text("井栏", 900, 20, "ffffff"), Thing::Text("已击杀", 1000, 490, "696969"),
       Thing::Text("已刷新", 1000, 400, "00ff00"), Thing::Text("退出", 500, 300, "ffffff")},
      {}, {}, Today(19, 30));
  ASSERT_TRUE(HandsBack(f, RunDragonLair));
  TraceSteps want;
  want.Log("已经进入限时活动").Log("进入限时活动");
  want = AutoFightPanelWithoutStart(want);
  want.Popups().Wait(500).Wait(300).Log("开始葬龙魔穴安全区挂机");
  want.Wait(500).Log("等待刷新大龙五BOSS中").Popups().Wait(300);
  want = LeaveLairSteps(want);
  EXPECT_EQ(f.trace(), want.trace());
  EXPECT_EQ(f.marks().Caption("透明标签_葬龙魔穴"), "已完成");
}

TEST(DragonLairTest, GoesToTheRespawnedBossesAndLeavesWhenTheyAreKilled) {
  // The rule's area is the single point 853,357, so a click one pixel away would never bring 已击杀.
  SceneFixture f(
      {Thing::Text("云", 900, 20, "ffffff"), Thing::Text("已刷新", 976, 351, "00ff00", "fresh"),
       Thing::Text("确定", 430, 268, "ffffff")},
      {Rule::OnClick({853, 357, 853, 357}, {"fresh"}, {Thing::Text("已击杀", 988, 478, "696969")})},
      {}, Today(19, 30));
  ASSERT_TRUE(HandsBack(f, RunDragonLair));
  // clicks() gives points one pixel right of and below the Click steps of a trace, so 896,148
  // reads 897,149 here. The order is panel open, panel close, boss, then the three leaving clicks.
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"897,149", "812,90", "853,357", "1034,506",
                                                  "961,552", "470,404"}));
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, "开始葬龙魔穴杀怪"), 1u);
  EXPECT_EQ(Count(logs, "葬龙魔穴限时活动中。。。。。。。。。。。。"), 0u);
}

TEST(DragonLairTest, PlayedTodayReturnsAtOnceAndTwentyOClockEndsIt) {
  {
    SceneFixture f({Thing::Text("龙", 900, 20, "ffffff")}, {}, {}, Today(19, 30));
    f.marks().SetCaption("透明标签_葬龙魔穴", "已完成");
    EXPECT_FALSE(HandsBack(f, RunDragonLair));
    EXPECT_EQ(f.trace(), Trace{});
  }
  // One second before 20:00 the entry lines and the auto-fight panel still come, but none of the
  // safe zone steps: the trace goes from closing the panel straight to leaving.
  SceneFixture f({Thing::Text("龙", 900, 20, "ffffff"), Thing::Text("是否", 646, 359, "ffffff")},
                 {}, {}, Today(19, 59, 59));
  ASSERT_TRUE(HandsBack(f, RunDragonLair));
  TraceSteps want;
  want.Log("已经进入限时活动").Log("进入限时活动");
  want = AutoFightPanelWithoutStart(want);
  want = LeaveLairSteps(want);
  EXPECT_EQ(f.trace(), want.trace());
}

TEST(DragonLairTest, TheLairListIsFoldedOutUnlessItShowsTheBoss) {
  for (bool boss_listed : {false, true}) {
    SCOPED_TRACE(boss_listed ? "boss listed" : "boss not listed");
    std::vector<Thing> screen = {
        Thing::Text("井栏", 900, 20, "ffffff"), Thing::Pic("葬龙魔穴.bmp", 900, 250),
        Thing::Pic("打开地图2.bmp", 895, 240), Thing::Text("退出", 500, 300, "ffffff")};
    if (boss_listed) screen.push_back(Thing::Pic("葬龙首领.bmp", 1084, 501));
    SceneFixture f(screen, {}, {}, Today(19, 59, 54));
    ASSERT_TRUE(HandsBack(f, RunDragonLair));
    const std::vector<std::string> logs = f.logs();
    const std::vector<std::string> clicks = f.clicks();
    if (boss_listed) {
      EXPECT_GE(Count(logs, "击杀葬龙魔穴首领中。。。。。。"), 1u);
      EXPECT_EQ(Count(logs, "打开葬龙魔穴"), 0u);
      EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "900,246"), 0);
    } else {
      EXPECT_GE(Count(logs, "打开葬龙魔穴"), 1u);
      // The picture stays after a click, so it may be pressed on several looks. The number is left
      // open, but it must match the log lines. std::count is signed and Count unsigned, hence the
      // cast.
      EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "900,246"),
                static_cast<long>(Count(logs, "打开葬龙魔穴")));
    }
  }
}

TEST(DragonLairTest, AfterADeathTheAutoFightIsRestartedFromTheDungeonButtonOrThePanel) {
  for (bool button : {true, false}) {
    SCOPED_TRACE(button ? "dungeon button" : "event panel");
    std::vector<Thing> screen = {
        Thing::Text("井栏", 900, 20, "ffffff"), Thing::Text("死亡", 500, 200, "996633", "dead"),
        Thing::Pixel("f3aa55", 530, 280), Thing::Text("退出", 500, 300, "ffffff")};
    if (button) screen.push_back(Thing::Pic("副本开始挂机.bmp", 900, 400));
    SceneFixture f(screen, {Rule::OnClick({535, 356, 535, 356}, {"dead"})}, {}, Today(19, 59, 55));
    ASSERT_TRUE(HandsBack(f, RunDragonLair));
    const std::vector<std::string> logs = f.logs();
    const auto died = std::find(logs.begin(), logs.end(), "死亡复活处理");
    ASSERT_NE(died, logs.end());
    ASSERT_LT(died + 2, logs.end());
    std::vector<std::string> clicks = f.clicks();
    const auto revived = std::find(clicks.begin(), clicks.end(), "535,356");
    ASSERT_NE(revived, clicks.end());
    // The entry has already pressed 897,149 once to open the panel, so finding that point anywhere
    // proves nothing; what counts is the click directly after the revive. With the picture at
    // 900,400 it is 911,406.
    if (button) {
      EXPECT_EQ(*(died + 1), "点击副本开始挂机");
      EXPECT_EQ(*(revived + 1), "911,406");
    } else {
      EXPECT_EQ(*(died + 1), "点击副本开始挂机111");
      EXPECT_EQ(*(died + 2), "点击自动挂机");
      EXPECT_EQ(*(revived + 1), "897,149");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// 边境运镖

Thing BorderName() {
  return Thing::Text("蛮荒之地", 900, 20, "ffffff");
}
Thing EscortTask() {
  return Thing::Text("边境运镖", 900, 300, "ffeebb");
}

// The escort's start: the border map, its task in the small map's list.
TraceSteps FindEscortTask(TraceSteps s) {
  return s.Wait(300)
      .Log("蛮荒之地准备运镖")
      .Popups()
      .Wait(500)
      .Log("寻找边境运镖任务")
      .Log("发现边境运镖")
      .Popups()
      .Wait(300);
}

TEST(BorderEscortTest, PlayedTodayReturnsAtOnce) {
  SceneFixture f({BorderName(), EscortTask()});
  f.marks().SetCaption("透明标签_边境运镖", "已完成");
  EXPECT_FALSE(HandsBack(f, RunBorderEscort));
  EXPECT_EQ(f.trace(), Trace{});
}

TEST(BorderEscortTest, ATaskAlreadyDoneIsMarkedAndTheBorderMapLeft) {
  SceneFixture f({BorderName(), EscortTask(), Thing::Text("已完成", 1067, 346, "ffeebb")});
  ASSERT_TRUE(HandsBack(f, RunBorderEscort));
  EXPECT_EQ(f.marks().Caption("透明标签_边境运镖"), "已完成");
  TraceSteps want = FindEscortTask(TraceSteps());
  want.Log("运镖任务已完成").Wait(300).Log("发现蛮荒之地").Click(958, 533).Wait(3000);
  EXPECT_EQ(f.trace(), want.trace());
}

TEST(BorderEscortTest, AConfirmEndingThatTheTaskListDoesNotShowDoneStartsOver) {
  // "confirm" vanishes on the click and no 已完成 takes its place, which is what makes the drive
  // start over.
  SceneFixture f({BorderName(), EscortTask(), Thing::Pic("运镖确定2.bmp", 600, 400, "confirm")},
                 {Rule::OnClick({611, 406, 611, 406}, {"confirm"})});
  EXPECT_FALSE(HandsBack(f, DriveEscort));
  TraceSteps want;
  // A drive opens with five clicks on one point, so 1500 ms of waits pass before it looks for an
  // ending.
  for (int i = 0; i < 5; ++i) want.Click(187, 255).Wait(300);
  want.Popups().Wait(100).Log("完成运镖").Click(610, 405);
  want.Wait(1500).Popups().Wait(500);
  // The restart finds the task but no green link to follow, so it ends after the search. That is
  // why the result is false and the caption stays empty.
  want = FindEscortTask(want);
  EXPECT_EQ(f.trace(), want.trace());
  EXPECT_EQ(f.marks().Caption("透明标签_边境运镖"), "");
}

TEST(BorderEscortTest, AnEscortThatStartedOverChecksItsOwnTaskRowWhenTheLaterOneIsThrough) {
  // The first escort's task row shows "已完成" only outside the area the drive's end check reads;
  // the escort started over finds its task elsewhere, without link or mark, and returns. Then the
  // first escort's own row is looked at and the escort is finished there.
  SceneFixture f(
      {BorderName(), Thing::Text("边境运镖", 830, 220, "ffeebb", "task"),
       Thing::Text("边境", 840, 240, "00ff00", "link"), Thing::Text("已完成", 800, 230, "ffeebb"),
       Thing::Text("军器商", 300, 300, "cd9d51"), Thing::Text("开始运镖", 300, 600, "f3aa55")},
      {Rule::OnClick({851, 246, 851, 246}, {"task", "link"},
                     {Thing::Text("边境运镖", 900, 420, "ffeebb")}),
       Rule::OnClick({386, 577, 386, 577}, {}, {Thing::Pic("运镖确定.bmp", 600, 400, "ok")}),
       Rule::OnClick({611, 406, 611, 406}, {"ok"})});
  // The link click moves the task from 830,220 to 900,420. 已完成 at 800,230 is close to the first
  // row but far above the second, so the restarted escort does not take it as its own. The first
  // escort must therefore still use its old row position after the restart.
  ASSERT_TRUE(HandsBack(f, RunBorderEscort));
  // The lines of the pop-up passes are left out.
  std::vector<std::string> logs = f.logs();
  for (const TraceRecord& r : EmptyPopupPass())
    logs.erase(std::remove(logs.begin(), logs.end(), r.detail), logs.end());
  const auto drive_end = std::find(logs.begin(), logs.end(), "完成运镖");
  ASSERT_NE(drive_end, logs.end());
  EXPECT_EQ(std::vector<std::string>(drive_end, logs.end()),
            (std::vector<std::string>{"完成运镖", "蛮荒之地准备运镖", "寻找边境运镖任务",
                                      "发现边境运镖", "运镖任务已完成", "发现蛮荒之地"}));
  EXPECT_EQ(f.marks().Caption("透明标签_边境运镖"), "已完成");
}

// Runs `fn` on a thread with a small stack, as a long run's worker would feel a deep one.
void OnSmallStack(std::function<void()> fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 256 KiB shared by 3000 starts is about 87 bytes each, so a handler that called itself for
  // every restart would overflow long before the end.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto start = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, start, &fn), 0);
  // The thread holds a pointer to the local `fn`, so the join has to come before this function
  // returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(BorderEscortTest, AnEscortThatNeverShowsDoneStartsOverWithoutUsingUpTheStack) {
  // The confirm button stays and the task list never says done: every escort starts over.
  SceneFixture f({BorderName(), EscortTask(), Thing::Text("边境", 900, 310, "00ff00"),
                  Thing::Text("军器商", 300, 300, "cd9d51"),
                  Thing::Text("开始运镖", 300, 600, "f3aa55"),
                  Thing::Pic("运镖确定.bmp", 600, 400)});
  // So large a limit leaves the ending to the stop request below. The 1 is widened first because
  // shifting a 32-bit int by 50 is undefined.
  f.limit_ms = int64_t{1} << 50;
  constexpr int kStarts = 3000;
  int starts = 0;
  f.on_log = [&](std::string_view line) {
    if (line == "蛮荒之地准备运镖" && ++starts == kStarts) f.stop().RequestStop();
  };
  bool stopped = false;
  OnSmallStack([&] {
    // The stop arrives as an exception and has to be caught on this thread: one that left the
    // thread's start function would end the process.
    try {
      f.Run(RunBorderEscort);
    } catch (const StopSignal&) {
      stopped = true;
    }
  });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(starts, kStarts);
  EXPECT_EQ(f.marks().Caption("透明标签_边境运镖"), "");
}

TEST(BorderEscortTest, FollowsTheRouteMarkersUntilTheConfirmButtonAndFinishes) {
  // Ten looks without an ending, the click between rounds, then the confirm button.
  Rule arrive;
  arrive.when = Rule::When::kElapsed;
  // The button is held back until 14000 ms, so the first round has to run out without it.
  arrive.moment = 14000;
  arrive.add = {Thing::Pic("运镖确定.bmp", 809, 447, "confirm")};
  SceneFixture f({BorderName(), Thing::Text("坐标", 818, 245, "d25102")},
                 {arrive, Rule::OnClick({820, 453, 820, 453}, {"confirm"},
                                        {Thing::Text("已完成", 1081, 559, "ffeebb")})});
  ASSERT_TRUE(HandsBack(f, DriveEscort));
  const std::vector<std::string> clicks = f.clicks();
  // Still five after more than ten looks: the opening clicks belong to the drive, not to a round.
  // The click between rounds is the one at 991,375.
  EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "188,256"), 5);
  EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "991,375"), 1);
  const std::vector<std::string> logs = f.logs();
  EXPECT_GE(Count(logs, "开始边境运镖"), 11u);
  EXPECT_EQ(Count(logs, "完成运镖"), 1u);
  EXPECT_EQ(Count(logs, "运镖任务已完成"), 1u);
  EXPECT_EQ(f.marks().Caption("透明标签_边境运镖"), "已完成");
  // Each route click lands at the marker's end.
  EXPECT_EQ(clicks[5], "910,250");
}

TEST(BorderEscortTest, TheChiefEndingTalksToHimAndWaitsForTheConfirmButton) {
  // The button comes 1000 ms after the click on the chief, so the handler has to keep looking for
  // it. 已完成 is accepted here at 818,245 in cd9d51 and in the test above at 1081,559 in ffeebb,
  // whereas 800,230 lies outside.
  SceneFixture f(
      {BorderName(), Thing::Text("总镖头", 350, 300, "cd9d51", "chief")},
      {Rule::OnClick({361, 306, 361, 306}, {"chief"}, {Thing::Pic("运镖确定1.bmp", 559, 350, "ok")},
                     1000),
       Rule::OnClick({570, 356, 570, 356}, {"ok"}, {Thing::Text("已完成", 818, 245, "cd9d51")})});
  ASSERT_TRUE(HandsBack(f, DriveEscort));
  const std::vector<std::string> clicks = f.clicks();
  ASSERT_GE(clicks.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(clicks.begin() + 5, clicks.begin() + 7),
            (std::vector<std::string>{"361,306", "570,356"}));
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(Count(logs, "与总镖头对话"), 1u);
  EXPECT_EQ(Count(logs, "完成运镖"), 1u);
  EXPECT_EQ(f.marks().Caption("透明标签_边境运镖"), "已完成");
}

TEST(BorderEscortTest, TheTalksReachTheArmourerAndStartTheCart) {
  // The armourer's link in the task list brings his name; the start button is there at once.
  SceneFixture f(
      {BorderName(), Thing::Text("军器", 900, 400, "00ff00", "link"),
       Thing::Text("开始运镖", 300, 600, "f3aa55"), Thing::Pic("运镖确定.bmp", 600, 400, "ok"),
       Thing::Text("坐标", 1000, 500, "d25102")},
      {Rule::OnClick({911, 406, 911, 406}, {"link"}, {Thing::Text("军器商", 291, 264, "cd9d51")}),
       Rule::OnClick({611, 406, 611, 406}, {"ok"})});
  // Stopped once the cart is being driven along its route.
  int starts = 0;
  f.on_log = [&](std::string_view line) {
    // The line is logged once before the armourer is reached and again when the drive begins, so
    // the second one marks the moving cart.
    if (line == "开始边境运镖" && ++starts == 2) f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run(TalkToEscortNpcs), StopSignal);
  const std::vector<std::string> logs = f.logs();
  const std::vector<std::string> want_order = {"再次点击完成运镖.......",
                                               "开始边境运镖",
                                               "点击中",
                                               "与军器商对话，准备开始运镖",
                                               "点击中",
                                               "与军器商对话完毕",
                                               "准备开始运镖",
                                               "开始边境运镖"};
  std::vector<std::string> got;
  for (const std::string& l : logs)
    if (std::find(want_order.begin(), want_order.end(), l) != want_order.end()) got.push_back(l);
  EXPECT_EQ(got, want_order);
  const std::vector<std::string> clicks = f.clicks();
  // Confirm button, link, two clicks for the talk, start button, five opening clicks. The stop
  // comes before the first route click, so the marker at 1000,500 adds none.
  EXPECT_EQ(clicks,
            (std::vector<std::string>{"611,406", "911,406", "384,350", "384,350", "386,577",
                                      "188,256", "188,256", "188,256", "188,256", "188,256"}));
}

}  // namespace
}  // namespace qelvo::test
