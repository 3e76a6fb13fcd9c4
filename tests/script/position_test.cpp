// Reading the character's coordinates and waiting until they stop changing.
#include "script/guards/position.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nothing_timed.h"
#include "scene_fixture.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

// The reading is appended to these prefixes, so an unreadable position is logged as the bare
// prefix.
constexpr const char* kFirst = "当前坐标1：";
constexpr const char* kSecond = "当前坐标2：";

// The tag "pos" is what PosAt removes by; a coordinate text without it would stay on screen beside
// the new one.
Thing Pos(const std::string& text) {
  return Thing::Text(text, 1000, 15, "ffffff", "pos");
}

// At `ms` after the start the coordinates become `text` (or vanish when it is empty).
Rule PosAt(int64_t ms, const std::string& text) {
  // The old text goes in the same rule that adds the new one, so the two never show together.
  Rule r;
  r.when = Rule::When::kElapsed;
  r.moment = ms;
  r.remove = {"pos"};
  if (!text.empty()) r.add = {Pos(text)};
  return r;
}

TEST(ReadPositionTest, ReadsTheCoordinatesInAnyOfTheirShadesInsideTheirArea) {
  struct Case {
    Point at;
    const char* color;
    bool read;
  };
  // The last shades differ by one step of red: 6e7264 is read and 6d7264 is not. The area runs
  // from (977, 4) to (1040, 27) with its edges included; each of the last four points lies one
  // pixel outside.
  const Case cases[] = {
      {{1000, 15}, "ffffff", true},  {{1000, 15}, "fdfdfd", true},  {{1000, 15}, "f7f7f7", true},
      {{1000, 15}, "d4d4d4", true},  {{1000, 15}, "909486", true},  {{1000, 15}, "bdc0c1", true},
      {{1000, 15}, "f6f6f6", true},  {{1000, 15}, "e1e3e3", true},  {{1000, 15}, "b7b8b8", true},
      {{1000, 15}, "6e7264", true},  {{1000, 15}, "6d7264", false}, {{1000, 15}, "ff0000", false},
      {{977, 4}, "ffffff", true},    {{1040, 27}, "ffffff", true},  {{976, 15}, "ffffff", false},
      {{1041, 15}, "ffffff", false}, {{1000, 3}, "ffffff", false},  {{1000, 28}, "ffffff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.color) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    SceneFixture f({Thing::Text("123,45", c.at.x, c.at.y, c.color)});
    EXPECT_EQ(ReadPosition(f.script()), c.read ? "123,45" : "");
  }
}

// One row for each wait routine, so that every test of the pair runs both. `apart` is the time in
// ms between the two readings of a pair.
struct Wait {
  const char* name;
  void (*run)(Script&);
  int64_t apart;
  bool checks_events;  // CheckTimedEvents before each pair of readings
};
constexpr Wait kWaits[] = {{"WaitWhileMoving", WaitWhileMoving, 2500, true},
                           {"WaitUntilStill", WaitUntilStill, 1500, false}};

// The lines of the wait's event check starting `at`, and how long it takes.
Trace Check(const Wait& w, int64_t at) {
  // An empty trace adds nothing in Then, so the expected lines can be built the same way for both
  // waits.
  return w.checks_events ? NothingTimed(at) : Trace{};
}
int64_t CheckMs(const Wait& w) {
  return w.checks_events ? kNothingTimedMs : 0;
}

TEST(PositionWaitTest, TwoEqualReadingsEndTheWait) {
  for (const Wait& w : kWaits) {
    SCOPED_TRACE(w.name);
    const int64_t c = CheckMs(w);
    SceneFixture f({Pos("100,200")});
    // With c = 300 and 2500 apart the readings come at 300 and 2800 ms; without the check and 1500
    // apart, at 0 and 1500.
    const Trace want = Then(Check(w, 0), {Logged(c, std::string(kFirst) + "100,200"),
                                          Logged(c + w.apart, std::string(kSecond) + "100,200")});
    EXPECT_EQ(f.Run(w.run), want);
    EXPECT_EQ(f.elapsed(), c + w.apart);
  }
}

TEST(PositionWaitTest, AnEmptyReadingEndsTheWaitAsIfStill) {
  for (const Wait& w : kWaits) {
    SCOPED_TRACE(w.name);
    const int64_t c = CheckMs(w);
    {
      // Unreadable first: the second reading is still taken, then the wait ends.
      SceneFixture f({}, {PosAt(1000, "12,34")});
      const Trace want = Then(
          Check(w, 0), {Logged(c, kFirst), Logged(c + w.apart, std::string(kSecond) + "12,34")});
      EXPECT_EQ(f.Run(w.run), want);
      EXPECT_EQ(f.elapsed(), c + w.apart);
    }
    {
      SceneFixture f({Pos("12,34")}, {PosAt(1000, "")});
      const Trace want = Then(
          Check(w, 0), {Logged(c, std::string(kFirst) + "12,34"), Logged(c + w.apart, kSecond)});
      EXPECT_EQ(f.Run(w.run), want);
      EXPECT_EQ(f.elapsed(), c + w.apart);
    }
  }
}

TEST(PositionWaitTest, ReadingsThatDifferGoOnUntilTheCharacterStops) {
  for (const Wait& w : kWaits) {
    SCOPED_TRACE(w.name);
    // For WaitWhileMoving, a = 2500 and c = 300: readings at 300 and 2800, 3100 and 5600, 5900 and
    // 8400 ms, with the changes at 1000 and 3600. For WaitUntilStill, a = 1500 and c = 0: readings
    // at 0 and 1500, 1500 and 3000, 3000 and 4500, with the changes at 1000 and 2000.
    const int64_t a = w.apart, c = CheckMs(w);
    // The character walks during the first two pairs of readings and stands in the third.
    SceneFixture f({Pos("100,200")}, {PosAt(1000, "101,200"), PosAt(a + 2 * c + 500, "102,200")});
    const std::string k1 = kFirst, k2 = kSecond;
    Trace want = Check(w, 0);
    want = Then(want, {Logged(c, k1 + "100,200"), Logged(a + c, k2 + "101,200")});
    want = Then(want, Check(w, a + c));
    // This pair opens with the 101,200 that closed the last one. Equal readings in different pairs
    // do not end the wait; only the two of one pair are compared.
    want = Then(want, {Logged(a + 2 * c, k1 + "101,200"), Logged(2 * a + 2 * c, k2 + "102,200")});
    want = Then(want, Check(w, 2 * a + 2 * c));
    want =
        Then(want, {Logged(2 * a + 3 * c, k1 + "102,200"), Logged(3 * a + 3 * c, k2 + "102,200")});
    EXPECT_EQ(f.Run(w.run), want);
    EXPECT_EQ(f.elapsed(), 3 * a + 3 * c);
  }
}

TEST(PositionWaitTest, TheTextIsComparedAsAWhole) {
  // "12,34" and "12,340" differ, though one begins with the other.
  SceneFixture f({Pos("12,34")}, {PosAt(1000, "12,340")});
  // WaitUntilStill has no event check, so the four lines are two pairs: 12,34 then 12,340, and
  // 12,340 twice. That makes 2 x 1500 = 3000 ms.
  f.Run(WaitUntilStill);
  EXPECT_EQ(f.logs().size(), 4u);
  EXPECT_EQ(f.elapsed(), 3000);
}

}  // namespace
}  // namespace qelvo::test
