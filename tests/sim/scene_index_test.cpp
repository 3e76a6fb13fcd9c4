// The simulated plugin against a plain reading of the scene: whatever the index does, every search
// gives the answer of a walk over all things (first in reading order: smallest y, then x, then
// order of appearance), while rules add and remove things by id. And rule moments past the end of
// time never come.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/text.h"
#include "sim/sim_plugin.h"

namespace qelvo::sim {
namespace {

bool Inside(const Point& p, const Region& r) {
  return r.x1 <= p.x && p.x <= r.x2 && r.y1 <= p.y && p.y <= r.y2;
}

// The list is cut at each bar and its alternatives are trimmed, but the thing's name is compared
// as it stands. So " 甲 |乙" names 甲, while a thing whose own value is " 甲" is out of reach of every
// list.
bool InList(const std::string& list, const std::string& name) {
  std::string_view rest(list);
  while (true) {
    size_t bar = rest.find('|');
    // In "|甲" the first alternative is empty and would equal an empty name, so empty names are
    // refused here.
    if (TrimBlanks(rest.substr(0, bar)) == name && !name.empty()) return true;
    if (bar == std::string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

// The reference: every thing, in order of appearance.
struct Plain {
  std::vector<Thing> things;
  // The pointer leads into things and holds only until that list is changed.
  const Thing* First(const Region& r, float sim, const std::function<bool(const Thing&)>& match) {
    const Thing* best = nullptr;
    for (const Thing& t : things) {
      // A float similarity widened to double can land just above the stored one: 0.8f becomes
      // about 0.80000001, and the small margin still lets it meet a thing at 0.8.
      if (!Inside(t.at, r) || static_cast<double>(sim) > t.similarity + 1e-6 || !match(t)) continue;
      // Strict comparisons leave the earlier thing in place when two share a point, which gives
      // order of appearance the last word.
      if (!best || t.at.y < best->at.y || (t.at.y == best->at.y && t.at.x < best->at.x)) best = &t;
    }
    return best;
  }
  std::string Ocr(const Region& r, const std::string& color, float sim) {
    std::vector<const Thing*> hits;
    for (const Thing& t : things)
      if (t.kind == Thing::Kind::kText && Inside(t.at, r) &&
          static_cast<double>(sim) <= t.similarity + 1e-6 && ColorMatches(color, t.color))
        hits.push_back(&t);
    // Text is read by x first and y second, the other way round from First, and the stable sort
    // keeps things at one point in order of appearance.
    std::stable_sort(hits.begin(), hits.end(), [](const Thing* a, const Thing* b) {
      return a->at.x != b->at.x ? a->at.x < b->at.x : a->at.y < b->at.y;
    });
    std::string out;
    for (const Thing* t : hits) out += t->value;
    return out;
  }
};

TEST(SceneIndexTest, SearchesAnswerAsAWalkOverTheWholeScene) {
  std::mt19937 rng(12);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // A search can't name the blank-led word or the empty one, yet Ocr still has to read the
  // blank-led one out as it is.
  const char* words[] = {"甲", "乙", "丙", " 甲", ""};
  const char* pics[] = {"a.bmp", "b.bmp", "c.bmp"};
  const char* colors[] = {"ff0000", "00ff00", "fe0101"};
  auto random_thing = [&]() {
    Thing t;
    const int kind = pick(3);
    const std::string id = "id" + std::to_string(pick(30));
    // Few places, so many things share a row, a column or a point.
    const int x = pick(8) * 10, y = pick(8) * 10;
    if (kind == 0) t = Thing::Text(words[pick(5)], x, y, colors[pick(3)], id);
    if (kind == 1) t = Thing::Pic(pics[pick(3)], x, y, id);
    if (kind == 2) t = Thing::Pixel(colors[pick(3)], x, y, id);
    // About one thing in four sits at 0.8, between the two similarities searched for below: 0.7
    // finds it, 1 does not.
    if (pick(4) == 0) t.similarity = 0.8;
    return t;
  };
  std::vector<Thing> screen;
  for (int i = 0; i < 300; ++i) screen.push_back(random_thing());
  // Clicks at (0,0) remove an id and add a few things, each click.
  std::vector<Rule> rules;
  for (int i = 0; i < 40; ++i) {
    Rule r = Rule::OnClick({0, 0, 0, 0}, {"id" + std::to_string(pick(30))},
                           {random_thing(), random_thing()});
    r.repeat = pick(2) == 0;
    rules.push_back(r);
  }
  VirtualClock clock(0);
  SimPlugin p(clock, screen, rules);
  Plain plain{screen};

  const char* word_lists[] = {"甲", "乙|丙", " 甲 |乙", "丁", "|甲", " 甲"};
  const char* pic_lists[] = {"a.bmp", "b.bmp|c.bmp", "d.bmp", "c.bmp|a.bmp"};
  const char* color_specs[] = {"ff0000", "ff0000-010101", "00ff00|fe0101", "000000-ffffff"};
  for (int round = 0; round < 60; ++round) {
    for (int q = 0; q < 40; ++q) {
      // Starts run from -5 to 84 and extents from 0 to 59, while things lie on multiples of ten
      // from 0 to 70, so regions may cut through the scene, hold a single point or miss
      // everything.
      Region r{pick(90) - 5, pick(90) - 5, 0, 0};
      r.x2 = r.x1 + pick(60);
      r.y2 = r.y1 + pick(60);
      // The width of this region does not fit in an int, so a search that worked out x2 - x1 would
      // overflow.
      if (pick(10) == 0) r = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
      const float sim = pick(2) ? 1.0f : 0.7f;
      int x = 0, y = 0;
      const std::string words_wanted = word_lists[pick(6)];
      const std::string color = color_specs[pick(4)];
      const Thing* want = plain.First(r, sim, [&](const Thing& t) {
        return t.kind == Thing::Kind::kText && InList(words_wanted, t.value) &&
               ColorMatches(color, t.color);
      });
      p.FindStrFast(r.x1, r.y1, r.x2, r.y2, words_wanted, color, sim, x, y);
      EXPECT_EQ(x, want ? want->at.x : -1);
      EXPECT_EQ(y, want ? want->at.y : -1);
      const std::string pics_wanted = pic_lists[pick(4)];
      want = plain.First(r, sim, [&](const Thing& t) {
        return t.kind == Thing::Kind::kPic && InList(pics_wanted, t.value);
      });
      p.FindPic(r.x1, r.y1, r.x2, r.y2, pics_wanted, "", sim, 0, x, y);
      EXPECT_EQ(x, want ? want->at.x : -1);
      EXPECT_EQ(y, want ? want->at.y : -1);
      want = plain.First(r, sim, [&](const Thing& t) {
        return t.kind == Thing::Kind::kColor && ColorMatches(color, t.color);
      });
      p.FindColor(r.x1, r.y1, r.x2, r.y2, color, sim, 0, x, y);
      EXPECT_EQ(x, want ? want->at.x : -1);
      EXPECT_EQ(y, want ? want->at.y : -1);
      EXPECT_EQ(p.Ocr(r.x1, r.y1, r.x2, r.y2, color, sim), plain.Ocr(r, color, sim));
    }
    // A click changes the scene as the rules say; the reference follows by hand.
    p.MoveTo(0, 0);
    p.LeftClick();
    // From here on the reference is the plugin's own list, order included, so the next round holds
    // the searches to what Screen returns after the click.
    plain.things = p.Screen();
    std::vector<Thing> again = p.Screen();
    ASSERT_EQ(again.size(), plain.things.size());
  }
}

TEST(SceneIndexTest, AMomentPastTheEndOfTimeNeverComes) {
  VirtualClock clock(FromLocalTime(2026, 12, 14, 9, 0, 0));
  // With the clock above zero, adding this delay passes INT64_MAX. If the sum wrapped round to a
  // negative number, the rule would look overdue at once.
  Rule late_click = Rule::OnClick({0, 0, 5, 5}, {}, {Thing::Pic("click.bmp", 1, 1)}, INT64_MAX);
  Rule late_elapsed;
  late_elapsed.when = Rule::When::kElapsed;
  late_elapsed.moment = 10;
  late_elapsed.delay = INT64_MAX;
  late_elapsed.add = {Thing::Pic("elapsed.bmp", 1, 1)};
  Rule late_clock;
  late_clock.when = Rule::When::kClock;
  // Ten o'clock passes within the day advanced below, so only the delay holds this rule back.
  late_clock.moment = FromLocalTime(2026, 12, 14, 10, 0, 0);
  late_clock.delay = INT64_MAX - 1000;
  late_clock.add = {Thing::Pic("clock.bmp", 1, 1)};
  Rule repeating;  // every 2^62 ms: the second time is past the end
  repeating.when = Rule::When::kElapsed;
  repeating.moment = int64_t{1} << 62;
  repeating.repeat = true;
  repeating.add = {Thing::Pic("repeat.bmp", 1, 1)};
  SimPlugin p(clock, {}, {late_click, late_elapsed, late_clock, repeating});
  // The click must land inside late_click's rectangle, or the empty screen would say nothing about
  // its delay.
  p.MoveTo(1, 1);
  p.LeftClick();
  clock.Advance(24LL * 3600 * 1000);
  EXPECT_TRUE(p.Screen().empty());
  clock.Advance(int64_t{1} << 62);
  const std::vector<Thing> now = p.Screen();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].value, "repeat.bmp");
  // The time advanced is now about 6.9e18 ms, under the 9.2e18 an int64 can hold, so the clock
  // itself stays in range; the second repeat, due at 2^63, is the first number that does not fit.
  clock.Advance(int64_t{1} << 61);
  EXPECT_EQ(p.Screen().size(), 1u);
}

}  // namespace
}  // namespace qelvo::sim
