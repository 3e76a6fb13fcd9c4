// The pop-up pass between the boss hall's tabs: the rewards first, then the pop-ups of ClearPopups
// that can show over the hall, each handled exactly as ClearPopups handles it, and the hall's own
// look of a few.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scene_fixture.h"
#include "script/bosses/boss_hall.h"
#include "script/guards/popups.h"

namespace qelvo::test {
namespace {

using sim::Thing;

constexpr const char* kSweep = "查看中，！！！！！！！！！！！！";

Thing Text(const char* word, int x, int y, const char* color) {
  return Thing::Text(word, x, y, color);
}
Thing Pic(const char* name, int x, int y) {
  return Thing::Pic(name, x, y);
}

// These two lines, the second 200 ms after the first, are written even when nothing is found, so
// they frame the expected traces below.
TEST(SweepBossHallPopupsTest, EmptyScreenWritesTwoLinesAndWaitsOnlyTheOpeningPause) {
  SceneFixture f;
  EXPECT_EQ(f.Run(SweepBossHallPopups), (Trace{Logged(0, kSweep), Logged(200, kLeaveMapLine)}));
  EXPECT_EQ(f.elapsed(), 200);
}

TEST(SweepBossHallPopupsTest, RewardsAreClaimedFirstWithoutWaits) {
  SceneFixture f({Text("使用", 900, 350, "f3aa55"), Text("单倍", 400, 400, "f3aa55"),
                  Text("自动", 500, 450, "fcfcfc"), Pic("领取边境奖励.bmp", 350, 300)});
  // The order is the routine's, not the screen's: 使用 is listed first but clicked last. A click
  // takes 230 ms, 120 before it and 110 after, so the three rewards log at 200, 430 and 660 with
  // no pause between them. 使用 at 890 is an ordinary pop-up with a 600 ms pause, which gives 890 +
  // 230 + 600 = 1720.
  const Trace want = {
      Logged(0, kSweep),       Logged(200, "领取任务奖励"),
      Clicked(320, 411, 406),  Logged(430, "领取边境任务奖励"),
      Clicked(550, 521, 430),  Logged(660, "领取奖励.........."),
      Clicked(780, 361, 306),  Logged(890, "发现洗炼"),
      Clicked(1010, 911, 356), Logged(1720, kLeaveMapLine),
  };
  EXPECT_EQ(f.Run(SweepBossHallPopups), want);
  EXPECT_EQ(f.elapsed(), 1720);
}

TEST(SweepBossHallPopupsTest, EveryRewardTemplateIsClaimed) {
  const char* const rewards[] = {"领取奖励.bmp",      "单倍领取.bmp",     "领取帮会奖励.bmp",
                                 "领取帮会奖励1.bmp", "领取边境奖励.bmp", "领取边境奖励1.bmp"};
  for (const char* reward : rewards) {
    SCOPED_TRACE(reward);
    SceneFixture f({Pic(reward, 630, 460)});
    f.Run(SweepBossHallPopups);
    // The click lands 11 right of and 6 below the picture's point, 630,460. The picture stays on
    // the screen after it, so the single entry also shows that one pass claims a reward once.
    EXPECT_EQ(f.clicks(), (std::vector<std::string>{"641,466"}));
  }
}

// A pop-up that the pass handles as ClearPopups does, with the option that decides its answer.
struct Kept {
  // Serves just to label a failure; it plays no part in the run.
  int row;
  std::vector<Thing> screen;
  // Rows 10 and 35 appear twice in the table, once with the option set to 1 and once with it
  // unset, so that both answers are compared.
  std::optional<const char*> option = std::nullopt;
};

TEST(SweepBossHallPopupsTest, KeptPopupsAreHandledExactlyAsTheFullPassHandlesThem) {
  const Kept cases[] = {
      {1, {Text("使用", 900, 350, "f3aa55")}},
      {2, {Text("洗炼", 700, 200, "ffffff")}},
      {3, {Text("绑元", 700, 200, "996633")}},
      {4, {Text("输入数量", 400, 300, "ffffff")}},
      {5, {Text("快速", 700, 200, "ffffff")}},
      {6, {Text("佩戴后", 800, 200, "996633")}},
      {7, {Text("永久增加", 800, 200, "ffffff")}},
      {8, {Text("帧数", 400, 400, "ffffff")}},
      {9, {Text("确定装备", 400, 300, "f7f5e0")}},
      {10, {Text("传送", 400, 350, "ca8d45")}, "选择框_飞鞋"},
      {10, {Text("传送", 400, 350, "ca8d45")}},
      {11, {Text("进阶石", 800, 500, "cc3333")}},
      {12, {Text("锋芒", 330, 150, "00cc00")}},
      {13, {Text("前往充值", 200, 500, "00ff00")}},
      {14, {Text("已在线", 400, 300, "f7f5e0")}},
      {19, {Pic("维护.bmp", 500, 300)}},
      {21, {Text("断开", 400, 300, "ffffff")}},
      {22, {Text("长时间", 400, 300, "ffcc66")}},
      {23, {Text("密室", 800, 100, "cd9d51")}},
      {25, {Pic("神翼.bmp", 500, 40)}},
      {25, {Pic("锻造1.bmp", 717, 96)}},
      {26, {Pic("法宝.bmp", 500, 20)}},
      {30, {Text("目标", 500, 300, "ffffff")}},
      {31, {Pic("当前地图.bmp", 100, 100)}},
      {32, {Pic("小边境地图.bmp", 900, 300), Pic("打开地图1.bmp", 896, 292)}},
      {32, {Pic("小边境地图.bmp", 900, 300)}},
      {33, {Pic("挂机.bmp", 700, 400)}},
      {34, {Pic("祝福确定.bmp", 500, 500)}},
      {35, {Text("争夺", 600, 400, "ca8d45")}, "选择框_势力争夺战"},
      {35, {Text("争夺", 600, 400, "ca8d45")}},
      {38, {Pic("美女.bmp", 500, 40)}},
  };
  for (const Kept& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + (c.option ? " with its option on" : ""));
    // Each pass gets its own fixture with the same screen, so both start at time 0 and neither
    // sees the other's clicks or log.
    SceneFixture full(c.screen);
    SceneFixture sweep(c.screen);
    if (c.option) {
      full.SetOption(*c.option, "1");
      sweep.SetOption(*c.option, "1");
    }
    Trace want = full.Run(ClearPopups);
    // An untouched screen gives exactly two records, so without this check a pop-up that both
    // passes miss would make the comparison succeed for nothing.
    ASSERT_GT(want.size(), 2u);  // the full pass did handle it
    // The opening line's text is the one thing that may differ between the two traces; its time
    // and all later records must agree.
    want.front().detail = kSweep;
    EXPECT_EQ(sweep.Run(SweepBossHallPopups), want);
    // The full pass ends with the stronger list's own wait.
    EXPECT_EQ(sweep.elapsed(), full.elapsed() - 100);
  }
}

TEST(SweepBossHallPopupsTest, PopupsThatCannotShowOverTheHallAreLeftAlone) {
  struct Case {
    const char* what;
    Thing thing;
  };
  // Each screen must give the same result as an empty one. Row 20 uses the point where the next
  // test puts the same word in red, so the colour alone makes the difference. For 精彩活动.bmp, 390,40
  // and 500,89 lie one pixel outside the region from 391,1 to 679,88, whose corners the next test
  // uses.
  const Case cases[] = {
      {"row 15", Text("祝福", 450, 300, "cc9966")},
      {"row 16", Text("活动", 100, 600, "cc9966")},
      {"row 17", Pic("鼠标.bmp", 100, 200)},
      {"row 17, second look", Pic("鼠标2.bmp", 100, 200)},
      {"row 18", Pic("鼠标3.bmp", 100, 200)},
      {"row 20 in the full pass's colour", Text("玩家", 700, 450, "cd9d51")},
      {"row 24", Pic("兑换.bmp", 200, 40)},
      {"row 27, third look", Pic("神装.bmp", 500, 40)},
      {"row 27, fourth look", Pic("名人.bmp", 500, 40)},
      {"row 27, fifth look", Pic("排行.bmp", 500, 40)},
      {"row 27, sixth look", Pic("占卜1.bmp", 500, 40)},
      {"row 28", Pic("功能.bmp", 500, 40)},
      {"row 28, last look", Pic("商城.bmp", 500, 40)},
      {"row 29", Pic("背包.bmp", 500, 40)},
      {"row 36", Pic("升级图.bmp", 200, 100)},
      {"row 36, second look", Pic("升级图1.bmp", 200, 100)},
      {"row 36, third look", Pic("升级图2", 200, 100)},
      {"row 37", Pic("微端.bmp", 700, 500)},
      {"row 39", Pic("小月卡.bmp", 500, 40)},
      {"row 40", Pic("小钱.bmp", 700, 400)},
      {"row 41", Pic("超值.bmp", 200, 100)},
      {"row 42, first look", Pic("精彩.bmp", 500, 40)},
      {"row 42, second look", Pic("精彩1.bmp", 500, 40)},
      {"row 42, left of the hall's region", Pic("精彩活动.bmp", 390, 40)},
      {"row 42, below the hall's region", Pic("精彩活动.bmp", 500, 89)},
      {"row 43", Pic("骑兵.bmp", 350, 150)},
      {"row 44", Pic("收益.bmp", 600, 250)},
      {"row 45", Pic("充值.bmp", 500, 400)},
      {"row 45, second look", Pic("充值1.bmp", 500, 400)},
      {"row 46", Text("累计", 500, 300, "cc9966")},
      {"row 47", Text("购买", 400, 200, "cc9966")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f({c.thing});
    EXPECT_EQ(f.Run(SweepBossHallPopups), (Trace{Logged(0, kSweep), Logged(200, kLeaveMapLine)}));
    EXPECT_EQ(f.elapsed(), 200);
  }
}

TEST(SweepBossHallPopupsTest, PopupsInTheHallsOwnLook) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
    // Decides where kLeaveMapLine stands in the expected trace: after the pop-up's click and
    // pause, or before its log line.
    bool before_map;  // handled before the border-map row, or after it
    const char* log;
    Point click;
    int wait;
  };
  // 寄售行.bmp and 占卜.bmp share one log line and one closing click, so the trace cannot tell which of
  // the two was recognised; each therefore needs a case of its own.
  const Case cases[] = {
      {"server maintenance word",
       {Text("维护", 720, 431, "f7f5e0")},
       true,
       "关闭服务器维护中。。",
       {539, 391},
       600},
      {"a player's offer in red",
       {Text("玩家", 700, 450, "9c1c1c")},
       true,
       "发现玩家双修",
       {817, 447},
       600},
      {"consignment shop", {Pic("寄售行.bmp", 390, 1)}, true, "关闭寄售行", {931, 64}, 600},
      {"fortune telling", {Pic("占卜.bmp", 717, 96)}, true, "关闭寄售行", {931, 64}, 600},
      {"level-up gift", {Pic("升级.bmp", 124, 81)}, false, "关闭豪礼", {978, 194}, 600},
      {"stronger list, without its wait",
       {Pic("变强.bmp", 900, 300), Pic("打开变强.bmp", 896, 292)},
       false,
       "关闭变强列表",
       {901, 298},
       1000},
      {"month-end carnival", {Pic("月末.bmp", 679, 79)}, false, "关闭月末狂欢", {980, 83}, 600},
      {"highlights, top left",
       {Pic("精彩活动.bmp", 391, 1)},
       false,
       "关闭精彩活动",
       {981, 83},
       600},
      {"highlights, bottom right",
       {Pic("精彩活动.bmp", 679, 88)},
       false,
       "关闭精彩活动",
       {981, 83},
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f(c.screen);
    // The opening 200 ms plus 230 ms for the click make 430; a wait of 600 then gives 1030, and
    // the stronger list's 1000 gives 1430. Nothing after the pop-up adds time in either order, so
    // this is also the total.
    const int64_t done = 430 + c.wait;
    const Trace want = c.before_map
                           ? Trace{Logged(0, kSweep), Logged(200, c.log),
                                   Clicked(320, c.click.x, c.click.y), Logged(done, kLeaveMapLine)}
                           : Trace{Logged(0, kSweep), Logged(200, kLeaveMapLine),
                                   Logged(200, c.log), Clicked(320, c.click.x, c.click.y)};
    EXPECT_EQ(f.Run(SweepBossHallPopups), want);
    EXPECT_EQ(f.elapsed(), done);
  }
}

TEST(SweepBossHallPopupsTest, MaintenanceWordComesBetweenTheOnlineNoticeAndTheMaintenanceDialog) {
  // All three stand on the screen at once, listed in the reverse of the order in which the pass
  // must take them, so the expected log can come just from the pass's own order. The maintenance
  // word writes 关闭服务器维护中。。 and the picture writes 关闭进阶祝福.
  SceneFixture f({Pic("维护.bmp", 500, 300), Text("维护", 400, 300, "f7f5e0"),
                  Text("已在线", 400, 300, "f7f5e0")});
  f.Run(SweepBossHallPopups);
  EXPECT_EQ(f.logs(),
            (std::vector<std::string>{kSweep, "发现已在线12小时，刷新游戏中。。。。。。",
                                      "关闭服务器维护中。。", "关闭进阶祝福", kLeaveMapLine}));
}

}  // namespace
}  // namespace qelvo::test
