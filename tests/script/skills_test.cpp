// The skill bar: which keys and slots each pass uses, and the random pauses between skills, drawn
// from the run's seeded random source.
#include "script/guards/skills.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene_fixture.h"
#include "sim/cli_helper.h"

namespace qelvo::test {
namespace {

// OneSkill::skill indexes this list and the whole-pass test expects its order, so reordering it
// would pair options with the wrong keys and slots.
constexpr const char* kSkillOptions[] = {"选择框_技能1", "选择框_技能2", "选择框_技能3",
                                         "选择框_技能4", "选择框_技能5", "选择框_技能6",
                                         "选择框_技能7"};
constexpr const char* kSkillNine = "选择框_技能9";

TraceRecord Key(int64_t ms, const char* kind, int code) {
  return {ms, kind, std::to_string(code)};
}

// The trace without its times: what was pressed and clicked, in order.
std::vector<std::pair<std::string, std::string>> Steps(const Trace& trace) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const TraceRecord& r : trace) out.emplace_back(r.kind, r.detail);
  return out;
}

// The waits of `n` random pauses in a row.
std::vector<int64_t> Pauses(SceneFixture& f, int n) {
  std::vector<int64_t> out;
  for (int i = 0; i < n; ++i) {
    const int64_t before = f.elapsed();
    RandomPause(f.script());
    out.push_back(f.elapsed() - before);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The random pause

TEST(RandomPauseTest, WaitsTenToThirtyMillisecondsBothEndsIncluded) {
  SceneFixture f;
  // There are 21 possible values, so 3000 even draws all but surely hit each of them, and a
  // missing one points to a wrong range.
  const std::vector<int64_t> pauses = Pauses(f, 3000);
  const std::set<int64_t> seen(pauses.begin(), pauses.end());
  std::set<int64_t> all;
  for (int64_t ms = 10; ms <= 30; ++ms) all.insert(ms);
  // Comparing the sets checks both directions: a pause of 9 or 31 ms would add a value, and an
  // excluded end would leave out 10 or 30.
  EXPECT_EQ(seen, all);
}

TEST(RandomPauseTest, ASeedGivesTheSamePausesEveryTime) {
  auto seeded = [](uint32_t seed) {
    // A new fixture for each call starts afresh, and seeding comes before the first draw so that
    // all 50 pauses depend on it.
    SceneFixture f;
    f.script().random().seed(seed);
    return Pauses(f, 50);
  };
  EXPECT_EQ(seeded(7), seeded(7));
  EXPECT_NE(seeded(7), seeded(8));
}

TEST(RandomPauseTest, AScenarioWithASeedIsReproducible) {
  const std::string scenario = std::string(R"({"seed": 7, "options": {")") + kSkillOptions[0] +
                               R"(": "1", ")" + kSkillOptions[5] + R"(": "1", ")" + kSkillNine +
                               R"(": "1"}, "routine": "CastSkills"})";
  const auto first = testing::RunSim(scenario);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(testing::RunSim(scenario).out, first.out);
  // A command-line seed equal to the scenario's changes nothing, while the 8 below has to override
  // the scenario's 7 for the last check to hold.
  EXPECT_EQ(testing::RunSim(scenario, "--trace --seed 7").out, first.out);
  // Three skills, three pauses: another seed ends at another moment.
  EXPECT_NE(testing::RunSim(scenario, "--trace --seed 8").out, first.out);
}

// ---------------------------------------------------------------------------------------------
// One skill at a time

struct OneSkill {
  int skill;  // index into kSkillOptions
  int key;
  int x, y;  // where the click lands
};
constexpr OneSkill kOneSkill[] = {
    {0, 49, 214, 616}, {1, 50, 258, 616}, {2, 51, 297, 616}, {3, 52, 340, 616},
    {4, 53, 378, 616}, {5, 81, 216, 561}, {6, 87, 257, 561},
};

TEST(CastSkillsTest, EachSkillIsItsHotKeyThenAClickOnItsSlot) {
  for (const OneSkill& c : kOneSkill) {
    SCOPED_TRACE(kSkillOptions[c.skill]);
    SceneFixture f;
    f.SetOption(kSkillOptions[c.skill], "1");
    // The key is held for 50 ms and another 100 ms pass before the click starts at 150. A click
    // takes 230 ms and is recorded 120 ms into it, hence 270; the random pause begins at 380.
    const Trace want = {Key(0, "keydown", c.key), Key(50, "keyup", c.key), Clicked(270, c.x, c.y)};
    EXPECT_EQ(f.Run(CastSkills), want);
    // 50 + 100 + the click's 230, then the pause.
    EXPECT_GE(f.elapsed(), 390);
    EXPECT_LE(f.elapsed(), 410);
  }
}

TEST(ClickSkillBarTest, EachSkillIsOnlyAClickOnItsSlot) {
  for (void (*pass)(Script&) : {ClickSkillBar, ClickSkillBarWithBackQuote}) {
    for (const OneSkill& c : kOneSkill) {
      SCOPED_TRACE(kSkillOptions[c.skill]);
      SceneFixture f;
      f.SetOption(kSkillOptions[c.skill], "1");
      // No key comes first, so the click starts at 0 and is recorded at 120. It ends at 230, and a
      // pause of 10 to 30 ms gives the bounds 240 and 260.
      EXPECT_EQ(f.Run(pass), (Trace{Clicked(120, c.x, c.y)}));
      EXPECT_GE(f.elapsed(), 240);
      EXPECT_LE(f.elapsed(), 260);
    }
  }
}

TEST(SkillNineTest, HasNoSlotOnlyKeys) {
  struct Case {
    const char* pass;
    void (*run)(Script&);
    Trace want;
    // Time used up before the random pause: 150 is the 50 ms hold plus the 100 ms after it, while
    // the single key record costs no time.
    int64_t before_pause;
  };
  const Case cases[] = {
      {"CastSkills",
       CastSkills,
       {Key(0, "keydown", 192), Key(50, "keyup", 192), Key(150, "key", 229)},
       150},
      {"ClickSkillBar", ClickSkillBar, {Key(0, "key", 229)}, 0},
      {"ClickSkillBarWithBackQuote",
       ClickSkillBarWithBackQuote,
       {Key(0, "keydown", 192), Key(50, "keyup", 192), Key(150, "key", 229)},
       150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    SceneFixture f;
    f.SetOption(kSkillNine, "1");
    EXPECT_EQ(f.Run(c.run), c.want);
    EXPECT_GE(f.elapsed(), c.before_pause + 10);
    EXPECT_LE(f.elapsed(), c.before_pause + 30);
  }
}

// ---------------------------------------------------------------------------------------------
// Whole passes

TEST(SkillPassTest, NothingEnabledMeansNoKeyNoClickNoWait) {
  // Only "1" is on, and there is no eighth skill.
  std::string eighth = kSkillOptions[0];
  // The name ends in an ASCII digit, so changing its last byte is enough, even though the
  // characters before it take several bytes each.
  eighth.back() = '8';
  for (void (*pass)(Script&) : {CastSkills, ClickSkillBar, ClickSkillBarWithBackQuote}) {
    SceneFixture f;
    for (const char* option : kSkillOptions) f.SetOption(option, "true");
    f.SetOption(kSkillNine, "0");
    f.SetOption(eighth, "1");
    EXPECT_EQ(f.Run(pass), Trace{});
    // A pause belongs to a skill that was used; one drawn for a disabled skill would already move
    // the clock by at least 10 ms.
    EXPECT_EQ(f.elapsed(), 0);
  }
}

TEST(SkillPassTest, AllEnabledGoInTableOrderSkillNineLast) {
  using Steps_ = std::vector<std::pair<std::string, std::string>>;
  const Steps_ slots = {{"click", "214,616"}, {"click", "258,616"}, {"click", "297,616"},
                        {"click", "340,616"}, {"click", "378,616"}, {"click", "216,561"},
                        {"click", "257,561"}};
  Steps_ cast;
  const int keys[] = {49, 50, 51, 52, 53, 81, 87};
  for (size_t i = 0; i < slots.size(); ++i) {
    cast.emplace_back("keydown", std::to_string(keys[i]));
    cast.emplace_back("keyup", std::to_string(keys[i]));
    cast.push_back(slots[i]);
  }
  const Steps_ back_quote = {{"keydown", "192"}, {"keyup", "192"}, {"key", "229"}};
  cast.insert(cast.end(), back_quote.begin(), back_quote.end());
  Steps_ bar = slots;
  bar.emplace_back("key", "229");
  Steps_ event_bar = slots;
  event_bar.insert(event_bar.end(), back_quote.begin(), back_quote.end());

  struct Case {
    void (*pass)(Script&);
    const Steps_& want;
    int64_t fixed;  // the pass's waits without its eight pauses
  };
  // Each cast skill costs 50 + 100 + 230 = 380 ms, each clicked one 230. For CastSkills that makes
  // 7 * 380 + 150 = 2810, and eight pauses put the end between 2890 and 3050.
  const Case cases[] = {{CastSkills, cast, 7 * 380 + 150},
                        {ClickSkillBar, bar, 7 * 230},
                        {ClickSkillBarWithBackQuote, event_bar, 7 * 230 + 150}};
  for (const Case& c : cases) {
    SceneFixture f;
    for (const char* option : kSkillOptions) f.SetOption(option, "1");
    f.SetOption(kSkillNine, "1");
    // Times are left out of the comparison because each random pause shifts every step after it.
    EXPECT_EQ(Steps(f.Run(c.pass)), c.want);
    EXPECT_GE(f.elapsed(), c.fixed + 8 * 10);
    EXPECT_LE(f.elapsed(), c.fixed + 8 * 30);
  }
}

TEST(SkillPassTest, OptionsAreReadOnEveryPass) {
  SceneFixture f;
  f.SetOption(kSkillOptions[2], "1");
  f.Run(ClickSkillBar);
  f.SetOption(kSkillOptions[2], "0");
  f.SetOption(kSkillOptions[4], "1");
  f.Run(ClickSkillBar);
  // Clicks of both runs add up in the one fixture. The second run adds a single click, which shows
  // that the option turned off was read again as well as the one turned on.
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"297,616", "378,616"}));
}

}  // namespace
}  // namespace qelvo::test
