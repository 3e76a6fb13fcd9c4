// The journal on disk: where it goes, which lines an activity leaves, and the few lines that give
// the day's longest stretch without input.
#include "app/journal_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/scratch_dir.h"

namespace qelvo {
namespace {

using Json = nlohmann::json;

// A text that does not parse fails the test through EXPECT_TRUE but still returns, because gtest's
// ASSERT macros cannot be used in a function that returns a value.
int64_t At(const char* text) {
  int64_t ms = 0;
  EXPECT_TRUE(ParseLocalTime(text, ms)) << text;
  return ms;
}

TEST(JournalPathTest, OneFilePerInstanceAndDayBesideTheInstancesLog) {
  const std::filesystem::path run = "/run";
  LocalTime t;
  t.year = 2026, t.month = 12, t.day = 4;
  // Instance names that would change the path if used as they are: a separator, the parent
  // directory, nothing at all. The check on the grandparent shows that each still gives exactly
  // one folder directly under /run/logs.
  for (const char* instance : {"一号", "a/b", "..", ""}) {
    const std::filesystem::path p = JournalPath(run, instance, t);
    EXPECT_EQ(p.string(), (InstanceLogDir(run, instance) / "2026-12-04.journal.jsonl").string());
    EXPECT_EQ(p.parent_path().parent_path().string(), "/run/logs") << instance;
  }
}

class JournalFileTest : public ::testing::Test {
 protected:
  JournalFileTest()
      : clock(At("2026-12-14 09:00:00")),
        journal(clock, "甲", [this](const LocalTime&) { return dir / "j.jsonl"; }) {}

  // Reads the file afresh while the journal is still alive, so an event has to be on disk by the
  // time its call returns. A line that is not whole JSON makes parse throw, which fails the test.
  std::vector<Json> Lines() {
    std::ifstream in(dir / "j.jsonl");
    std::vector<Json> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(Json::parse(line));
    return out;
  }
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const Json& j : Lines()) out.push_back(j["event"].get<std::string>());
    return out;
  }

  // The order of these members matters: `journal` is built from `clock`, and its path callback
  // reads `dir`, so both have to be constructed before it and destroyed after it.
  test::ScratchDir dir;
  VirtualClock clock;
  JournalFile journal;
};

TEST_F(JournalFileTest, EveryLineCarriesTimeInstanceAndEventFirst) {
  journal.RunStarted("scenario");
  clock.Advance(1234);
  journal.HandedBack();
  const std::vector<Json> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // nlohmann::json keeps object keys sorted, so dump() gives them alphabetically and shows the
  // content only, not the order in the file.
  EXPECT_EQ(lines[1].dump(),
            R"({"event":"handback","instance":"甲","t":"2026-12-14 09:00:01.234"})");
  // The order of the keys can only be seen in the raw text, so the first line is compared without
  // parsing it.
  std::ifstream in(dir / "j.jsonl");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(
      first,
      R"({"t":"2026-12-14 09:00:00.000","instance":"甲","event":"run_start","why":"scenario"})");
}

TEST_F(JournalFileTest, AnActivityThatDidNothingLeavesNoLinesAndOneThatActedKeepsItsStart) {
  journal.RunStarted("scenario");
  // A look at a task entry that finds nothing: no lines.
  journal.BeginActivity(ActivityKind::kTask, "日常任务", "");
  // Time passes inside the empty activity, so it is dropped for having done nothing, not for
  // having taken no time.
  clock.Advance(500);
  journal.EndActivity(Ending::kReturn);
  // A boss trip that clicks: its begin line carries the time it began.
  clock.Advance(1000);
  journal.BeginActivity(ActivityKind::kBoss, "掌门师太", "边境");
  clock.Advance(2000);
  journal.Input();
  clock.Advance(3000);
  journal.EndActivity(Ending::kHandBack);
  // A trip that hands back without a click is kept too.
  journal.BeginActivity(ActivityKind::kEvent, "魔教秘境", "");
  journal.EndActivity(Ending::kHandBack);
  // The quiet line is the stretch from the start of the run to the click, 500 + 1000 + 2000 = 3500
  // ms. It stands after the begin line, although that begin line was held back until the click.
  const std::vector<Json> lines = Lines();
  std::vector<std::string> events;
  for (const Json& j : lines) events.push_back(j["event"]);
  EXPECT_EQ(events,
            (std::vector<std::string>{"run_start", "begin", "quiet", "end", "begin", "end"}));
  // 500 + 1000 ms after 09:00:00, when BeginActivity was called; the click came at 09:00:03.500.
  EXPECT_EQ(lines[1]["t"], "2026-12-14 09:00:01.500");
  EXPECT_EQ(lines[1]["family"], "边境");
  EXPECT_EQ(lines[3]["how"], "handback");
  // Counted from the beginning of the trip, 2000 ms before the click plus 3000 ms after it.
  EXPECT_EQ(lines[3]["ms"], 5000);
  EXPECT_EQ(lines[5]["kind"], "event");
}

// The clock never moves here, so no quiet line comes between the events. The first death shows
// that both open activities did something, which brings out their two begin lines. A second death
// counts only after a revival, and a repeated kill notice is dropped.
TEST_F(JournalFileTest, NestedActivitiesAreWrittenOuterFirstAndAStopEndsThemAll) {
  journal.RunStarted("start");
  journal.BeginActivity(ActivityKind::kTask, "讨伐", "");
  journal.BeginActivity(ActivityKind::kBoss, "蛛女", "世界");
  journal.Death();
  journal.Death();  // the same dialog seen again
  journal.Revived("复活点复活");
  journal.Death();
  journal.KillNoticeSeen("蛛女");
  journal.KillNoticeSeen("蛛女");  // still in the chat
  journal.RunStopped("stop");
  const std::vector<Json> lines = Lines();
  std::vector<std::string> events;
  for (const Json& j : lines) events.push_back(j["event"]);
  EXPECT_EQ(events, (std::vector<std::string>{"run_start", "begin", "begin", "death", "revive",
                                              "death", "kill", "end", "end", "run_stop"}));
  EXPECT_EQ(lines[1]["name"], "讨伐");
  // KillNoticeSeen is given just a name, yet the kill line carries the family too.
  EXPECT_EQ(lines[6]["family"], "世界");
  // RunStopped closes the inner activity before the outer one, the reverse of the begin lines.
  EXPECT_EQ(lines[7]["name"], "蛛女");
  EXPECT_EQ(lines[7]["how"], "stop");
  EXPECT_EQ(lines[8]["how"], "stop");
  EXPECT_EQ(lines[9]["why"], "stop");
}

TEST_F(JournalFileTest, QuietLinesGiveEachDaysLongestStretchCutAtMidnight) {
  // Advance takes a step, not a time, so the target has the present time taken off. This runs
  // before RunStarted because the first stretch is measured from the start of the run.
  clock.Advance(At("2026-12-14 23:00:00") - clock.NowLocalMs());
  journal.RunStarted("start");
  const struct {
    const char* at;
  } inputs[] = {{"2026-12-14 23:00:10"}, {"2026-12-14 23:00:15"}, {"2026-12-14 23:01:15"},
                {"2026-12-14 23:01:20"}, {"2026-12-15 00:00:30"}, {"2026-12-15 00:00:40"}};
  // The times have to be in ascending order, as each one is turned into a step forward from the
  // one before.
  for (const auto& i : inputs) {
    clock.Advance(At(i.at) - clock.NowLocalMs());
    journal.Input();
  }
  // No input follows, so it is the stop that closes this last stretch, from 00:00:40 to 00:02:40.
  clock.Advance(120000);
  journal.RunStopped("stop");
  std::vector<std::pair<std::string, int64_t>> quiet;
  for (const Json& j : Lines())
    if (j["event"] == "quiet") quiet.emplace_back(j["from"], j["ms"]);
  // 10 s, then 60 s on the 14th; the stretch over midnight gives 58:40 to the 14th and 30 s
  // to the 15th; 10 s is no record; the 2 minutes before the stop are.
  EXPECT_EQ(quiet,
            (std::vector<std::pair<std::string, int64_t>>{{"2026-12-14 23:00:00.000", 10000},
                                                          {"2026-12-14 23:00:15.000", 60000},
                                                          {"2026-12-14 23:01:20.000", 3520000},
                                                          {"2026-12-15 00:00:00.000", 30000},
                                                          {"2026-12-15 00:00:40.000", 120000}}));
}

TEST_F(JournalFileTest, TheFileFollowsTheDay) {
  int asked = 0;
  // The callback gets the local date and names the file by its day, so one running journal has to
  // move from 14.jsonl to 15.jsonl by itself.
  JournalFile daily(clock, "乙", [&](const LocalTime& d) {
    ++asked;
    return dir / (std::to_string(d.day) + ".jsonl");
  });
  daily.RunStarted("start");
  clock.Advance(At("2026-12-15 00:00:01") - clock.NowLocalMs());
  daily.HandedBack();
  // Only the first line of each file is read, so the handback has to be the very first thing
  // written to the new day's file.
  std::ifstream a(dir / "14.jsonl"), b(dir / "15.jsonl");
  std::string la, lb;
  std::getline(a, la);
  std::getline(b, lb);
  EXPECT_NE(la.find("run_start"), std::string::npos);
  EXPECT_NE(lb.find("handback"), std::string::npos);
}

}  // namespace
}  // namespace qelvo

namespace qelvo {
namespace {

// The engine's cost: one line per clock hour of the run, the slowest of each hour its own, and
// the run's totals before its run_stop; an engine that counts nothing leaves no cost line.
TEST_F(JournalFileTest, TheEnginesCostIsWrittenPerHourAndPerRun) {
  // `next` holds what the engine has spent since it was last asked. The callback hands it over and
  // clears it, so no amount is counted twice.
  EngineCost next;
  journal.set_engine_cost([&next](EngineCost& c) {
    c = next;
    next = EngineCost{};
    return true;
  });
  clock.Advance(30 * 60 * 1000);  // 09:30
  journal.RunStarted("start");
  next = {10, 2, 800, 500, 100, 40};
  clock.Advance(10 * 60 * 1000);
  // The journal has to collect the cost at this input, since `next` is overwritten just below and
  // the first batch would otherwise be lost.
  journal.Input();  // 09:40
  // This batch is collected at 10:05 but still counts for the 9 o'clock hour: 10 + 5 = 15 searches
  // and 800 + 300 = 1100 us of capture, while the maximum stays the larger one, 500.
  next = {5, 1, 300, 300, 60, 20};
  clock.Advance(25 * 60 * 1000);
  journal.Input();  // 10:05: the 9 o'clock hour is written
  next = {1, 1, 50, 50, 7, 7};
  clock.Advance(60 * 1000);
  journal.RunStopped("stop");  // 10:06
  std::vector<Json> cost;
  for (const Json& j : Lines())
    if (j["event"] == "cost") cost.push_back(j);
  ASSERT_EQ(cost.size(), 3u);
  const Json want[] = {
      {{"scope", "hour"},
       {"from", "2026-12-14 09:30:00.000"},
       {"searches", 15},
       {"frames", 3},
       {"capture_us", 1100},
       {"capture_max_us", 500},
       {"search_us", 160},
       {"search_max_us", 40}},
      {{"scope", "hour"},
       {"from", "2026-12-14 10:00:00.000"},
       {"searches", 1},
       {"frames", 1},
       {"capture_us", 50},
       {"capture_max_us", 50},
       {"search_us", 7},
       {"search_max_us", 7}},
      {{"scope", "run"},
       {"from", "2026-12-14 09:30:00.000"},
       {"searches", 16},
       {"frames", 4},
       {"capture_us", 1150},
       {"capture_max_us", 500},
       {"search_us", 167},
       {"search_max_us", 40}},
  };
  // An hour's line is stamped when it is written, not when the hour ended: the first at the 10:05
  // input, the other two at the stop.
  const char* const times[] = {"2026-12-14 10:05:00.000", "2026-12-14 10:06:00.000",
                               "2026-12-14 10:06:00.000"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(cost[i]["t"], times[i]) << i;
    // With the three common fields taken out, whole objects are compared, so an extra field fails
    // as well as a wrong one.
    Json fields = cost[i];
    fields.erase("t");
    fields.erase("instance");
    fields.erase("event");
    EXPECT_EQ(fields, want[i]) << i;
  }
  EXPECT_EQ(Events().back(), "run_stop");

  // The simulator's plugin counts nothing.
  test::ScratchDir other;
  JournalFile quiet(clock, "乙", [&other](const LocalTime&) { return other / "j.jsonl"; });
  quiet.set_engine_cost([](EngineCost&) { return false; });
  quiet.RunStarted("start");
  // Two hours take the run over a change of hour, so both the hourly line and the run's totals had
  // their chance to be written.
  clock.Advance(2 * 3600 * 1000);
  quiet.Input();
  quiet.RunStopped("stop");
  std::ifstream in(other / "j.jsonl");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("cost"), std::string::npos);
}

}  // namespace
}  // namespace qelvo
