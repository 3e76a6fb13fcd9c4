/*
 * Drives the simulated plugin through small scenes laid out by hand and checks where its searches
 * land, what text it reads and when click, key and clock rules change the scene. Time stands on a
 * virtual clock and moves only when a test advances it, so delays can be checked to the
 * millisecond. Input calls come first and a search follows, because a rule's effect is seen
 * through what the next search finds. Str and Pic pack the two out-parameters into one Hit, where
 * -1 means nothing was found.
 */
#include "sim/sim_plugin.h"

#include <gtest/gtest.h>

namespace qelvo::sim {
namespace {

struct Hit {
  int x, y;
};

Hit Str(SimPlugin& p, Region r, const std::string& text, const std::string& color,
        float sim = 1.0f) {
  // Starting from 0,0 tells a search that wrote nothing apart from a miss, which writes -1.
  Hit h{};
  p.FindStrFast(r.x1, r.y1, r.x2, r.y2, text, color, sim, h.x, h.y);
  return h;
}

Hit Pic(SimPlugin& p, Region r, const std::string& pics, float sim = 1.0f) {
  Hit h{};
  p.FindPic(r.x1, r.y1, r.x2, r.y2, pics, "222222", sim, 0, h.x, h.y);
  return h;
}

TEST(SimPluginTest, ColorSpecsFollowThePluginRules) {
  // The part after the dash is how far each channel may be off on its own: fdfefc is 2, 1 and 3
  // below ffffff and passes at 03, while the fb in fbffff is 4 below and fails although green and
  // blue are exact.
  struct Case {
    const char* wanted;
    const char* color;
    bool matches;
  } cases[] = {
      {"ffffff-030303", "fdfefc", true},
      {"ffffff-030303", "fbffff", false},
      {"ffffff-000000", "ffffff", true},
      {"00cc00-000000|cc3333-000000", "cc3333", true},
      {"ffffff-000000||996633-000000", "996633", true},
      {"ffffff-000000||996633-000000", "000000", false},  // the empty alternative matches nothing
      {" ffffff-000000", "ffffff", true},  // blanks around an alternative are ignored
      {"", "ffffff", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColorMatches(c.wanted, c.color), c.matches) << c.wanted << " " << c.color;
}

TEST(SimPluginTest, RegionsAreInclusiveAndTheFirstInReadingOrderWins) {
  VirtualClock clock(0);
  SimPlugin p(clock,
              {Thing::Text("死亡", 500, 300, "996633"), Thing::Text("复活", 400, 300, "996633"),
               Thing::Text("死亡", 900, 100, "996633"), Thing::Pic("任务.bmp", 870, 200)});
  // The thing at 900,100 sits on the region's corner and still counts, and row 100 beats row 300
  // although its x is the largest.
  Hit h = Str(p, {400, 100, 900, 300}, "死亡|复活", "996633-000000");
  EXPECT_EQ(h.x, 900);
  EXPECT_EQ(h.y, 100);
  h = Str(p, {400, 101, 900, 300}, "死亡|复活", "996633-000000");
  EXPECT_EQ(h.x, 400);  // same row: smallest x
  h = Str(p, {401, 101, 499, 299}, "死亡|复活", "996633-000000");
  EXPECT_EQ(h.x, -1);
  EXPECT_EQ(h.y, -1);
  h = Pic(p, {870, 200, 870, 200}, "a.bmp|任务.bmp");
  EXPECT_EQ(h.x, 870);
  // Picture names are compared whole, so the name without its ending finds nothing.
  h = Pic(p, {0, 0, 2000, 2000}, "任务");
  EXPECT_EQ(h.x, -1);
}

TEST(SimPluginTest, SimilarityBelowOneIsFoundOnlyByLooserSearches) {
  VirtualClock clock(0);
  Thing t = Thing::Text("黄金挂", 800, 300, "b3ac9a");
  t.similarity = 0.9;
  SimPlugin p(clock, {t});
  EXPECT_EQ(Str(p, {755, 54, 1025, 634}, "黄金挂", "b3ac9a-030303", 0.9f).x, 800);
  EXPECT_EQ(Str(p, {755, 54, 1025, 634}, "黄金挂", "b3ac9a-030303", 1.0f).x, -1);
}

TEST(SimPluginTest, OcrReadsLeftToRight) {
  VirtualClock clock(0);
  // The scene lists 45 first, but it lies at x 1000, to the right of the piece at 980; the one at
  // 990 drops out for its colour.
  SimPlugin p(clock, {Thing::Text("45", 1000, 10, "ffffff"), Thing::Text("123,", 980, 10, "ffffff"),
                      Thing::Text("x", 990, 10, "00ff00")});
  EXPECT_EQ(p.Ocr(900, 0, 1100, 50, "ffffff-000000", 1.0f), "123,45");
}

TEST(SimPluginTest, RulesAddAndRemoveAtTheirMoment) {
  VirtualClock clock(FromLocalTime(2026, 12, 13, 20, 5, 0));
  std::vector<std::string> records;
  Rule click = Rule::OnClick({880, 240, 920, 260}, {"dead"});
  Rule delayed = Rule::OnClick({0, 0, 10, 10}, {}, {Thing::Pic("a.bmp", 5, 5, "a")}, 500);
  Rule key;
  key.when = Rule::When::kKey;
  key.key = 65;
  key.add = {Thing::Pic("自动挂机中.bmp", 300, 120)};
  Rule at_clock;
  at_clock.when = Rule::When::kClock;
  at_clock.moment = FromLocalTime(2026, 12, 13, 20, 10, 0);
  at_clock.add = {Thing::Text("活动结束", 700, 150, "00ff00")};
  SimPlugin p(clock, {Thing::Text("死亡", 400, 200, "996633", "dead")},
              {click, delayed, key, at_clock},
              [&](const std::string& k, const std::string& d) { records.push_back(k + " " + d); });

  p.MoveTo(878, 238);
  p.MoveR(1, 1);
  p.LeftClick();  // at 879,239: outside the rectangle
  EXPECT_EQ(Str(p, {0, 0, 2000, 2000}, "死亡", "996633-000000").x, 400);
  p.MoveR(1, 1);
  p.LeftClick();  // at 880,240: inside; seen by the very next call
  EXPECT_EQ(Str(p, {0, 0, 2000, 2000}, "死亡", "996633-000000").x, -1);

  p.MoveTo(1, 1);
  p.LeftClick();
  EXPECT_EQ(Pic(p, {0, 0, 10, 10}, "a.bmp").x, -1);
  clock.Advance(499);
  EXPECT_EQ(Pic(p, {0, 0, 10, 10}, "a.bmp").x, -1);
  // The delay counts from the click: 499 ms are too few, and the 500th is already enough.
  clock.Advance(1);
  EXPECT_EQ(Pic(p, {0, 0, 10, 10}, "a.bmp").x, 5);

  p.KeyDown(65);
  EXPECT_EQ(Pic(p, {0, 0, 2000, 2000}, "自动挂机中.bmp").x, 300);

  EXPECT_EQ(Str(p, {0, 0, 2000, 2000}, "活动结束", "00ff00-000000").x, -1);
  // The clock stood at 20:05:00.5, so five minutes carry it just past 20:10.
  clock.Advance(5 * 60 * 1000);
  EXPECT_EQ(Str(p, {0, 0, 2000, 2000}, "活动结束", "00ff00-000000").x, 700);

  // The click at 879,239 met no rule and is recorded all the same; moves, searches and rules that
  // fire leave no record.
  EXPECT_EQ(records, (std::vector<std::string>{"click 879,239", "click 880,240", "click 1,1",
                                               "keydown 65"}));
}

TEST(SimPluginTest, ARuleFiresOnceUnlessItRepeats) {
  VirtualClock clock(0);
  Rule once = Rule::OnClick({0, 0, 5, 5}, {}, {Thing::Pic("once.bmp", 1, 1)});
  Rule again = Rule::OnClick({0, 0, 5, 5}, {}, {Thing::Pic("again.bmp", 2, 2)});
  again.repeat = true;
  SimPlugin p(clock, {}, {once, again});
  // No MoveTo comes first, so this relies on the pointer starting out inside the rectangle.
  for (int i = 0; i < 3; ++i) p.LeftClick();
  int once_count = 0, again_count = 0;
  for (const Thing& t : p.Screen()) {
    once_count += t.value == "once.bmp";
    again_count += t.value == "again.bmp";
  }
  EXPECT_EQ(once_count, 1);
  EXPECT_EQ(again_count, 3);
}

}  // namespace
}  // namespace qelvo::sim
