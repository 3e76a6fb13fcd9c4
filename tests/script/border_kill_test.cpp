// KillBorderBoss: the travel into the border map, the wait at the boss's row, the fight, the
// pick-up and the leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "border_trace.h"
#include "scene_fixture.h"
#include "script/bosses/border.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// 掌门师太's row of the first border map.
constexpr Region kRow{932, 441, 978, 463};
constexpr Point kAt{883, 450};

void Kill(Script& s) {
  KillBorderBoss(s, "掌门师太", kRow, kAt);
}

Thing WildsName() {
  return Thing::Text("蛮荒之地", 950, 20, "ffffff");
}
Thing Glyph() {
  return Thing::Text("可", 950, 450, "00ff00", "glyph");
}
Thing YellowNotice() {
  return Thing::Text("掌门师太", 100, 400, "fff09b");
}
Thing BrownNotice() {
  return Thing::Text("掌门师太", 100, 400, "827a4f");
}
// The border small map with its fold arrow; the first template is left to ClearPopups.
std::vector<Thing> SmallMap() {
  return {Thing::Pic("小边境地图1.bmp", 900, 300), Thing::Pic("打开地图.bmp", 1000, 300)};
}

std::vector<Thing> Join(std::vector<Thing> a, const std::vector<Thing>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Phase 1 found the map name on its first look.
TraceSteps InMap() {
  TraceSteps w;
  w.Popups().Wait(500).Log("已经在边境BOSS地图了").Log("进入边境BOSS地图。。。。。。。。");
  return w;
}

// In the map the boss's HP shows at once: found, gone to at (883, 450) and looked at there.
TraceSteps AtTheBoss() {
  TraceSteps w = InMap();
  w.Popups()
      .Click(883, 450)
      .Wait(200)
      .Log("边境首领刷新剩余时间：")
      .Log("发现边境BOSS。。。。。。。。");
  w.Log("击杀边境BOSS中")
      .Popups()
      .Log("当前BOSS前往坐标X:" + std::string("883"))
      .Log("当前BOSS前往坐标Y:" + std::string("450"));
  w.Click(883, 450).Wait(100).Log("检测当前状态2.....。。。。");
  return w;
}

TEST(KillBorderBossTest, ARowShowingKillableIsFoughtAndItsLootPickedUp) {
  SceneFixture f({WildsName(), Glyph(), YellowNotice(), Thing::Pixel("ff7f00", 400, 20),
                  Thing::Pic("残卷.bmp", 300, 200)});
  f.SetOption("选择框_BOSS技能1", "1");
  f.SetOption("编辑框_捡取时间", "2");
  f.Run(Kill);

  TraceSteps w = InMap();
  // The wait: the row shows "可" on the first pass, without any respawn read.
  w.Popups().Click(883, 450).Wait(200).Log("发现边境BOSS前往击杀。。。。。。。。").Click(883, 450);
  // The fight: targeted, the row still killable, skill one; then the yellow notice.
  w.Log("击杀边境BOSS中")
      .Popups()
      .Log("当前BOSS前往坐标X:" + std::string("883"))
      .Log("当前BOSS前往坐标Y:" + std::string("450"));
  w.Click(883, 450)
      .Wait(100)
      .Log("前往击杀边境BOSS中")
      .Click(883, 450)
      .Log("边境BOSS击杀，，，，，。。。’‘’2");
  w.Click(213, 615).Wait(50).Key(49).Wait(50);
  w.Log("边境BOSS击杀完毕，，，，，了’‘’")
      .Log("边境BOSS击杀完毕，，，，，拾取。。。’‘’3")
      .Click(304, 205);
  for (int i = 0; i < 100; ++i)
    w.Log("边境BOSS击杀完毕，，，拾取中。。。。。。。。。").Key(88).Wait(20);
  // Closing: the loot still lies there.
  w.Wait(300).Log("击杀边境BOSS完毕了,,,,捡取中我字装备中。。。。。。");
  for (int i = 0; i < 50; ++i)
    w.Log("击杀边境BOSS完毕了,,,,捡取中。。。。。。。。。。‘’‘").Key(88).Wait(20);
  w.Popups().Log("击杀边境BOSS完毕了").Wait(300);
  // The recheck finds no small map.
  w.Wait(600);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(KillBorderBossTest, AnotherPlayersKillOnlyNotesTheLoot) {
  // A pick-up time that is not a number counts as 0, "1a" as much as "x".
  for (const char* time : {"x", "1a"}) {
    SCOPED_TRACE(time);
    SceneFixture f({WildsName(), Thing::Text("血", 900, 400, "cc9966"),
                    Thing::Pixel("ff7f00", 400, 20), BrownNotice(),
                    Thing::Pixel("933bed", 300, 300), Thing::Pic("橙色我.bmp", 400, 200)});
    f.SetOption("编辑框_捡取时间", time);
    f.Run(Kill);

    // The boss's HP shows: no respawn time to wait for.
    TraceSteps w = AtTheBoss();
    // The brown notice: nothing clicked, no pick-up time.
    w.Log("边境BOSS击杀完毕，，，，，拾取。。。’‘’1").Log("边境BOSS击杀完毕，，，，，拾取我’‘’2");
    // Closing: the loot still lies there.
    w.Wait(300)
        .Log("边境BOSS击杀完毕，，，，，拾取。。。’‘’2")
        .Wait(600)
        .Log("边境BOSS击杀完毕，，，，，拾取我。。。。’‘’");
    for (int i = 0; i < 50; ++i)
      w.Log("击杀边境BOSS完毕了,,,,捡取中。。。。。。。。。。‘’‘").Key(88).Wait(20);
    w.Popups().Log("击杀边境BOSS完毕了").Wait(300).Wait(600);
    EXPECT_EQ(f.trace(), w.trace());
    EXPECT_EQ(f.elapsed(), w.now());
  }
}

TEST(KillBorderBossTest, SkillOneOnTheBossHpWaitsTheRunsRandomPause) {
  SceneFixture f({WildsName(), Thing::Text("血", 900, 400, "cc9966"),
                  Thing::Pixel("ff7f00", 400, 20), YellowNotice()});
  f.SetOption("选择框_BOSS技能1", "1");
  // The pause is drawn from the run's own engine the way every random pause of a run is, so a
  // seed replays the same fight on every build.
  std::mt19937 engine = f.script().random();
  const int64_t pause = 10 + static_cast<int64_t>(engine() % 21);
  f.Run(Kill);

  TraceSteps w = AtTheBoss();
  w.Click(213, 615).Wait(pause);
  w.Log("边境BOSS击杀完毕，，，，，了’‘’");
  w.Wait(300).Popups().Log("击杀边境BOSS完毕了").Wait(300).Wait(600);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(KillBorderBossTest, TheFightEndsWhenTheUnfoldedMapNoLongerShowsTheRowKillable) {
  SceneFixture f(
      {WildsName(), Thing::Text("血", 900, 400, "cc9966"), Thing::Pic("打开地图2.bmp", 1050, 280)});
  f.Run(Kill);

  TraceSteps w = InMap();
  w.Popups().Click(883, 450).Wait(200).Log("打开边境小地图2").Click(1054, 285).Wait(1000);
  w.Log("边境首领刷新剩余时间：").Log("发现边境BOSS。。。。。。。。");
  // Nothing targeted: Tab, then the small map unfolded again.
  w.Log("击杀边境BOSS中")
      .Popups()
      .Log("当前BOSS前往坐标X:" + std::string("883"))
      .Log("当前BOSS前往坐标Y:" + std::string("450"));
  w.Click(883, 450).Wait(100).Key(9).Wait(200);
  w.Log("边境地图.....。。。1。2")
      .Log("打开边境小地图。。。。1")
      .Click(1054, 285)
      .Wait(500)
      .Log("边境地图.....。。。。13");
  w.Wait(300).Popups().Log("击杀边境BOSS完毕了").Wait(300);
  w.Log("打开边境小地图").Click(1054, 285).Wait(1000);
  w.Wait(600);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(KillBorderBossTest, TheRespawnTimeDecidesBetweenGivingUpAndWaiting) {
  struct Case {
    const char* read;  // the red digits beside the row
    bool gives_up;
  };
  const Case cases[] = {{"3", true},  {"12", true}, {"2", false}, {"1", false},
                        {"0", false}, {"", false},  {"x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    std::vector<Thing> screen = Join({WildsName()}, SmallMap());
    if (*c.read) screen.push_back(Thing::Text(c.read, 950, 455, "f10301"));
    // While it waits, the kill by others ends the wait.
    if (!c.gives_up) screen.push_back(YellowNotice());
    SceneFixture f(screen);
    EXPECT_THROW(f.Run(Kill), HandBackSignal);

    TraceSteps w = InMap();
    w.Popups().Click(883, 450).Wait(200).Log("边境首领刷新剩余时间：" + std::string(c.read));
    if (c.gives_up) {
      w.Log("边境BOSS已击杀了。。。。。。。。。。，只能退出等下次刷新。。。。。。。").Wait(300);
    } else {
      w.Log("等待边境BOSS刷新中。。。。。。。。").Log("边境BOSS击杀完毕，，，，，了..");
      for (int i = 0; i < 50; ++i)
        w.Log("击杀边境BOSS完毕了,,,,捡取中。。。。。。").Key(88).Wait(20);
    }
    // The leave step: unfold the small map, press its leave button, hand back.
    w.Log("打开边境小地图").Click(1004, 305).Wait(1000).Click(931, 535);
    w.Log(c.gives_up ? "离开边境BOSS地图0" : "离开边境BOSS地图。。。。。，，，，，，，，")
        .Wait(3000);
    EXPECT_EQ(f.trace(), w.trace());
    EXPECT_EQ(f.elapsed(), w.now());
  }
}

TEST(KillBorderBossTest, GivesUpOnThe720thPassOfWaiting) {
  SceneFixture f({WildsName()});
  f.limit_ms = 24 * 3600 * 1000;
  // Without a small map to leave by, the fight follows; it is stopped as it starts.
  f.on_log = [&](std::string_view line) {
    if (line == "击杀边境BOSS中") f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run(Kill), StopSignal);
  const std::vector<std::string> logs = f.logs();
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "等待边境BOSS刷新中。。。。。。。。"), 719);
  const std::vector<std::string> tail(logs.end() - 6, logs.end());
  // The 720th pass gives up after its pop-up pass; the fight's first pop-up pass is cut short.
  const std::vector<std::string> want = {
      "等待边境BOSS刷新中。。。。。。。。",
      kPopupsLine,
      kLeaveMapLine,
      "边境BOSS已击杀了。。。。。。。。。。，只能退出等下次刷新。。。。。。。",
      "击杀边境BOSS中",
      kPopupsLine};
  EXPECT_EQ(tail, want);
}

TEST(KillBorderBossTest, TravelsByTheBarUntilTheMapNameShows) {
  SceneFixture f(
      {Thing::Text("可击杀", 700, 600, "00ff00"), YellowNotice()},
      {Rule::OnClick({701, 601, 701, 601}, {}, {Thing::Text("冰", 950, 20, "ffffff")}, 500)});
  f.Run(Kill);
  const std::vector<std::string> logs = f.logs();
  ASSERT_GE(logs.size(), 10u);
  // The name shows 500 ms after the travel click, within its wait.
  TraceSteps w;
  w.Popups().Wait(500);
  w.Log("准备前往击杀边境BOSS").Popups().Click(700, 600).Wait(1000);
  w.Log("进入边境BOSS地图。。。。。。。。");
  const Trace head(f.trace().begin(), f.trace().begin() + w.trace().size());
  EXPECT_EQ(head, w.trace());
}

}  // namespace
}  // namespace qelvo::test
