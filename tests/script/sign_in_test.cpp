// The welfare hall's four tabs against small simulated screens, with exact traces.
#include "script/tasks/sign_in.h"

#include <gtest/gtest.h>

#include <vector>

#include "trace_steps.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

Rule Removes(int x, int y, const char* id) {
  return Rule::OnClick({x, y, x, y}, {id});
}

TEST(SignInTest, ClaimsEveryTabTheHallOffers) {
  // Two red buttons on the level page, claimed one a second; the offline page's button stays lit
  // and is claimed once all the same.
  SceneFixture f(
      {Thing::Pic("打开福利大厅.bmp", 500, 40), Thing::Pic("打开签到.bmp", 200, 100),
       Thing::Pic("七日1.bmp", 200, 160), Thing::Pic("等级.bmp", 200, 220),
       Thing::Pic("离线1.bmp", 200, 280), Thing::Text("签到", 600, 400, "cd9d51"),
       Thing::Pic("累计.bmp", 600, 300), Thing::Text("级", 400, 300, "f6755c"),
       Thing::Pixel("7c0605", 800, 300, "red1"), Thing::Pixel("780706", 896, 610, "red2"),
       Thing::Text("经验", 500, 300, "00cc00"), Thing::Pixel("d93d09", 900, 550)},
      {Removes(811, 306, "red1"), Removes(907, 616, "red2")});
  TraceSteps w;
  w.Popups().Timed().Wait(500);
  w.Wait(500).Log("领取签到奖励").Click(210, 105).Wait(800);
  w.Popups().Timed().Wait(500).Log("签到中");
  w.Log("签到").Click(631, 362).Wait(1000).Click(841, 509).Wait(200).Popups();
  w.Wait(500).Log("领取七日奖励").Click(210, 165).Wait(800);
  w.Popups().Timed().Wait(500).Log("领取七日奖励");
  w.Log("领取七日奖励").Click(731, 523).Popups();
  w.Wait(500).Log("领取等级奖励").Click(210, 225).Wait(800);
  w.Popups().Timed().Wait(500).Log("等待领取等级奖励中");
  w.Wait(500).Log("领取等级奖励");
  w.Popups().Timed().Wait(1000).Log("领取等级奖励1").Click(810, 305).Wait(1000);
  w.Popups().Timed().Wait(1000).Log("领取等级奖励1").Click(906, 615).Wait(1000);
  w.Popups().Timed().Wait(1000);
  w.Wait(500).Log("领取等级奖励").Click(210, 285).Wait(800);
  w.Popups().Timed().Wait(500).Log("等待领取等级奖励中");
  w.Wait(300).Log("领取离线经验").Click(910, 555).Log("领取奖励完毕！！！");
  w.Wait(200).Click(930, 62);
  EXPECT_THROW(f.Run(SignIn), HandBackSignal);
  EXPECT_EQ(f.trace(), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(SignInTest, AHallWithoutTabsIsClosedAfterFourLooks) {
  // The hall at the top edge counts as open.
  SceneFixture f({Thing::Pic("打开福利大厅.bmp", 400, 0)});
  TraceSteps w;
  w.Popups().Timed().Wait(500).Wait(4 * 500).Wait(200).Click(930, 62);
  EXPECT_THROW(f.Run(SignIn), HandBackSignal);
  EXPECT_EQ(f.trace(), w.trace());
}

TEST(SignInTest, WaitsForTheHallAndEachPage) {
  // The hall shows from the third look; the sign-in button two looks after its tab is opened.
  Rule hall;
  hall.when = Rule::When::kElapsed;
  hall.moment = 2 * 1100 + 1;
  hall.add = {Thing::Pic("打开福利大厅.bmp", 500, 40)};
  SceneFixture f({Thing::Pic("打开签到1.bmp", 200, 100)},
                 {hall, Rule::OnClick({211, 106, 211, 106}, {},
                                      {Thing::Text("签到", 373, 481, "cd9d51")}, 2500)});
  TraceSteps w;
  w.Popups().Timed().Wait(500).Popups().Timed().Wait(500).Popups().Timed().Wait(500);
  w.Wait(500).Log("领取签到奖励").Click(210, 105).Wait(800);
  w.Popups().Timed().Wait(500).Log("签到中").Popups().Timed().Wait(500).Log("签到中");
  w.Log("签到").Click(631, 362).Wait(1000).Click(841, 509).Wait(200).Popups();
  w.Wait(3 * 500).Wait(200).Click(930, 62);
  EXPECT_THROW(f.Run(SignIn), HandBackSignal);
  EXPECT_EQ(f.trace(), w.trace());
}

}  // namespace
}  // namespace qelvo::test
