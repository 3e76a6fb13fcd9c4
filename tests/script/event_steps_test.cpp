// The steps every event handler shares: the boss look from inside an event, the revive, the
// event's auto-fight panel, the entry loop and the auto-farm keeper.
#include "script/events/event_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "event_trace.h"
#include "sim/routines.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

constexpr const char* kBossFirst = "选择框_限时优先检测BOSS";

Thing DeathText() {
  return Thing::Text("死亡", 500, 200, "996633", "dead");
}
Thing ReviveButtons() {
  return Thing::Pixel("f3aa55", 530, 280, "buttons");
}

TEST(EventBossCheckTest, LooksAtTheBossesOnlyWhenThePlayerAskedForIt) {
  {
    SceneFixture f;
    EXPECT_EQ(f.Run(EventBossCheck), Trace{});
    // The search count shows that without the option the screen is not even looked at, which an
    // empty trace alone would not tell.
    EXPECT_EQ(f.plugin().searches(), 0);
  }
  // Only the exact text "1" switches the look on; "11" would pass a check of the first character
  // and "2" a check for a non-zero number.
  for (const char* value : {"0", "", "2", "11"}) {
    SceneFixture f;
    f.SetOption(kBossFirst, value);
    EXPECT_EQ(f.Run(EventBossCheck), Trace{}) << value;
  }
  SceneFixture f;
  f.SetOption(kBossFirst, "1");
  EXPECT_EQ(f.Run(EventBossCheck),
            TraceSteps().Log("处理_限时。。。。。。。").Popups().Wait(300).trace());
}

TEST(EventReviveTest, RevivesAtTheRevivalPointWhenTheButtonsAreOffered) {
  struct Case {
    const char* name;
    std::vector<Thing> screen;
    const char* line;  // nullptr: the usual one
    bool dead;
    Trace want;
  };
  // Buttons alone do nothing, and death without them gets its log line but no click or wait. Near
  // misses pin the limits: the colour 996634 differs from 996633 by one, and a button pixel at x
  // 593 is not seen.
  const Case cases[] = {
      {"alive", {ReviveButtons()}, nullptr, false, {}},
      {"dead, no buttons", {DeathText()}, nullptr, true, TraceSteps().Log("死亡复活处理").trace()},
      {"dead with buttons",
       {DeathText(), ReviveButtons()},
       nullptr,
       true,
       TraceSteps().Log("死亡复活处理").Click(534, 355).Wait(1000).trace()},
      {"the palace's line",
       {Thing::Text("复活", 689, 389, "996633"), ReviveButtons()},
       "楼兰地宫死亡复活处理",
       true,
       TraceSteps().Log("楼兰地宫死亡复活处理").Click(534, 355).Wait(1000).trace()},
      {"death text in another colour",
       {Thing::Text("死亡", 500, 200, "996634")},
       nullptr,
       false,
       {}},
      {"buttons just outside",
       {DeathText(), Thing::Pixel("f3aa55", 593, 280)},
       nullptr,
       true,
       TraceSteps().Log("死亡复活处理").trace()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture f(c.screen);
    // A null line calls EventRevive without the text, so its default is what gets tested.
    if (c.line) {
      EXPECT_EQ(f.Run([&](Script& s) { EventRevive(s, c.line); }), c.want);
    } else {
      EXPECT_EQ(f.Run([](Script& s) { EventRevive(s); }), c.want);
    }
    // The result tells whether the death text was seen, not whether the revive was clicked: "dead,
    // no buttons" expects true. A fresh fixture keeps the effects of the first run out of it.
    SceneFixture g(c.screen);
    EXPECT_EQ(EventReviveFoundDeath(g.script()), c.dead);
  }
}

TEST(ClickEventAutoFarmTest, PressesStartWhenItShowsAndAlwaysClosesThePanel) {
  SceneFixture with({Thing::Pic("开始挂机.bmp", 700, 600)});
  EXPECT_EQ(with.Run(ClickEventAutoFarm), TraceSteps()
                                              .Log("点击自动挂机")
                                              .Click(896, 148)
                                              .Wait(800)
                                              .Log("打开开始挂机")
                                              .Click(710, 605)
                                              .Wait(500)
                                              .Click(811, 89)
                                              .trace());
  // The closing click at 811,89 comes even when nothing was pressed; without it the panel would
  // stay open.
  const Trace without = TraceSteps()
                            .Log("点击自动挂机")
                            .Click(896, 148)
                            .Wait(800)
                            .Log("打开开始挂机了啊！！！！！")
                            .Click(811, 89)
                            .trace();
  // One point outside each side of the searched area. 621 and 578 are one pixel short of 622,579,
  // where the button is found below.
  for (Point at : {Point{621, 600}, Point{785, 600}, Point{700, 578}, Point{700, 662}}) {
    SceneFixture f({Thing::Pic("开始挂机.bmp", at.x, at.y)});
    EXPECT_EQ(f.Run(ClickEventAutoFarm), without) << at.x << "," << at.y;
  }
  // The button appears only once the panel is open.
  SceneFixture f({},
                 {Rule::OnClick({897, 149, 897, 149}, {}, {Thing::Pic("开始挂机.bmp", 622, 579)})});
  // The click that opens the panel brings the button, so a search made before it would miss. Found
  // at 622,579, the button is pressed at 633,585.
  f.Run(ClickEventAutoFarm);
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"897,149", "633,585", "812,90"}));
}

constexpr WordSearch kArrival{{852, 0, 1079, 61}, "祭旗", kWhite};

TEST(EnterEventTest, PressesTheEntryButtonWhenThePanelShowsUntilTheMapNameIsThere) {
  // The entry button brings the map name.
  SceneFixture f(
      {Thing::Text("活动规则", 700, 400, "ffffff")},
      {Rule::OnClick({794, 580, 794, 580}, {}, {Thing::Text("祭旗", 900, 20, "ffffff")})});
  f.Run([](Script& s) { EnterEvent(s, kArrival, Arrival::kEither, "进入"); });
  // The 300 ms wait and the click come because 活动规则 is on the screen. 进入 is logged once, for the
  // single pass that finds the name.
  EXPECT_EQ(
      f.trace(),
      TraceSteps().Popups().Wait(3000).Wait(300).Click(793, 579).Wait(3000).Log("进入").trace());
}

TEST(EnterEventTest, WithoutThePanelKeepsLookingEveryThreeSeconds) {
  Rule arrive;
  arrive.when = Rule::When::kElapsed;
  arrive.moment = 8000;
  arrive.add = {Thing::Text("祭旗", 852, 0, "ffffff")};
  SceneFixture f({}, {arrive});
  // The boss look adds a second line to each pass, so equal counts show that no pass left it out.
  f.SetOption(kBossFirst, "1");
  f.Run([](Script& s) { EnterEvent(s, kArrival, Arrival::kX, "进入"); });
  // Three passes, each with the boss look, the last one finding the name on the region's corner.
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "进入"), 3);
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "处理_限时。。。。。。。"), 3);
  // Without the panel text the entry button's point is not pressed blindly.
  EXPECT_EQ(f.clicks(), std::vector<std::string>{});
}

TEST(AutoFarmKeeperTest, PressesTheKeyWhenTheIndicatorIsGoneAndStartsOverEverySixtiethLook) {
  {
    // At x 821 the picture is still seen and no key is pressed; at 822, in the next block, it is
    // missed.
    SceneFixture f({Thing::Pic("自动挂机中3.bmp", 821, 410)});
    AutoFarmKeeper keeper("挂机中", "防卡");
    EXPECT_EQ(f.Run([&](Script& s) { keeper.Keep(s); }), TraceSteps().Log("挂机中").trace());
  }
  {
    // A template outside the area, or one the keeper does not know, counts as gone.
    SceneFixture f(
        {Thing::Pic("自动挂机中.bmp", 822, 410), Thing::Pic("自动挂机中5.bmp", 300, 120)});
    AutoFarmKeeper keeper("挂机中", "防卡");
    EXPECT_EQ(f.Run([&](Script& s) { keeper.Keep(s); }), TraceSteps().Key(65).Log("防卡").trace());
  }
  // The indicator stays on the screen, so the restarts here come from the number of looks alone,
  // not from a missing picture.
  SceneFixture f({Thing::Pic("自动挂机中.bmp", 300, 120)});
  AutoFarmKeeper keeper("挂机中", "防卡");
  auto starts = [&] {
    const std::vector<std::string> logs = f.logs();
    return std::count(logs.begin(), logs.end(), "防卡重新开始自动挂机。。。。");
  };
  for (int i = 0; i < 59; ++i) keeper.Keep(f.script());
  EXPECT_EQ(starts(), 0);
  keeper.Keep(f.script());
  EXPECT_EQ(starts(), 1);
  // The count begins again after a restart: looks 61 to 119 bring nothing and look 120 is the
  // second one.
  for (int i = 0; i < 59; ++i) keeper.Keep(f.script());
  EXPECT_EQ(starts(), 1);
  keeper.Keep(f.script());
  EXPECT_EQ(starts(), 2);
  // A new keeper counts from nothing.
  AutoFarmKeeper fresh("挂机中", "防卡");
  for (int i = 0; i < 59; ++i) fresh.Keep(f.script());
  EXPECT_EQ(starts(), 2);
}

TEST(EventMarksTest, TwiceADayEventsMarkTheRunByTheHourItEnds) {
  struct Case {
    int hour, minute;
    const char* mark;
  };
  // The limit is 17:00 sharp: 16:59 still gives 一次已完成, one minute later gives 两次已完成.
  for (const Case& c : {Case{11, 43, "一次已完成"}, Case{16, 59, "一次已完成"},
                        Case{17, 0, "两次已完成"}, Case{23, 59, "两次已完成"}}) {
    SceneFixture f({}, {}, {}, Today(c.hour, c.minute));
    MarkRunOfDay(f.script(), "透明标签_藏宝阁缉盗");
    EXPECT_EQ(f.marks().Caption("透明标签_藏宝阁缉盗"), c.mark) << c.hour;
  }
  SceneFixture f;
  // The caption has to equal 已完成 exactly. The twice-a-day marks contain it and the last entry adds
  // a trailing space, yet none of them may count as done.
  for (const char* caption : {"", "王旗", "一次已完成", "两次已完成", "已完成 "}) {
    f.marks().SetCaption("透明标签_魔教秘境", caption);
    EXPECT_FALSE(EventDone(f.script(), "透明标签_魔教秘境")) << caption;
  }
  f.marks().SetCaption("透明标签_魔教秘境", "已完成");
  EXPECT_TRUE(EventDone(f.script(), "透明标签_魔教秘境"));
}

}  // namespace
}  // namespace qelvo::test

namespace qelvo::test {
namespace {

using sim::Thing;

TEST(EventRoutinesTest, EveryEventRoutineRunsByNameAndTheReviveLineMayBeLeftOut) {
  for (const char* name :
       {"EventBossCheck", "EventRevive", "ClickEventAutoFarm", "RunPalaceEvent", "FarmInPalace",
        "RunFlagSacrifice", "RunBannerContest", "RunFreeForAll", "RunSabreContest", "RunFactionWar",
        "RunSecretOrderContest", "RunCultRealm", "RunTreasureHunt", "RunThiefHunt", "RunDragonLair",
        "LeaveDragonLair", "RunBorderEscort", "TalkToEscortNpcs", "DriveEscort"}) {
    EXPECT_NE(sim::FindRoutine(name), nullptr) << name;
  }
  const sim::RoutineEntry& revive = *sim::FindRoutine("EventRevive");
  const std::vector<sim::ArgValue> none;
  const std::vector<sim::ArgValue> line(1, sim::ArgValue(std::string("楼兰地宫死亡复活处理")));
  const std::vector<sim::ArgValue> number(1, sim::ArgValue(int64_t{1}));
  EXPECT_NO_THROW(sim::CheckArgs(revive, none));
  EXPECT_NO_THROW(sim::CheckArgs(revive, line));
  // An argument of the wrong type is refused, and so is a text for a routine that takes no
  // argument.
  EXPECT_THROW(sim::CheckArgs(revive, number), sim::ScenarioError);
  EXPECT_THROW(sim::CheckArgs(*sim::FindRoutine("RunCultRealm"), line), sim::ScenarioError);

  // The death text has no buttons beside it, so the revive ends after its log line and that line
  // is the whole log. The address in `args` tells which text to expect.
  for (const std::vector<sim::ArgValue>* args : {&none, &line}) {
    SceneFixture f({Thing::Text("死亡", 500, 200, "996633")});
    sim::ArgReader reader(*args);
    revive.run(f.script(), reader);
    EXPECT_EQ(f.logs(),
              std::vector<std::string>{args == &line ? "楼兰地宫死亡复活处理" : "死亡复活处理"});
  }
}

}  // namespace
}  // namespace qelvo::test
