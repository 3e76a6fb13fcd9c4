// The free worship against a small simulated screen, with an exact trace.
#include "script/tasks/worship.h"

#include <gtest/gtest.h>

#include "trace_steps.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

TEST(WorshipTest, ClicksTheEntryUntilTheButtonShowsThenWorshipsOnce) {
  // The panel takes 1.5 s to show its button: the entry is clicked on two looks.
  SceneFixture f(
      {Thing::Text("膜拜", 1000, 231, "00ff00")},
      {Rule::OnClick({1011, 237, 1011, 237}, {}, {Thing::Text("膜拜", 600, 250, "fafaf3")}, 1500),
       Rule::OnClick({611, 256, 611, 256}, {}, {Thing::Text("膜拜", 389, 289, "00ff00")}, 600)});
  TraceSteps w;
  w.Popups().Timed().Wait(500).Log("膜拜任务").Click(1010, 236);
  w.Popups().Timed().Wait(500).Log("膜拜任务").Click(1010, 236);
  w.Popups().Timed().Wait(500).Log("膜拜任务111").Click(610, 255);
  w.Popups().Timed().Wait(500);
  w.Log("膜拜任务").Click(362, 493).Log("完成免费膜拜任务").Click(831, 108);
  EXPECT_EQ(f.Run(RunWorship), w.trace());
  EXPECT_EQ(f.elapsed(), w.now());
}

TEST(WorshipTest, WithoutTheEntryItOnlyWaitsForTheButton) {
  SceneFixture f({Thing::Text("膜拜", 1000, 231, "ffeebb")}, {});
  f.limit_ms = 5000;
  EXPECT_THROW(f.Run(RunWorship), StopSignal);
  EXPECT_TRUE(f.clicks().empty());
}

}  // namespace
}  // namespace qelvo::test
