// The report of journals: time per activity counted once for the innermost one, the counts, the
// day split at midnight, and a page that stands alone.
#include "report/report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace qelvo::report {
namespace {

// One journal line, ending in a newline so that calls can be joined with + into a whole journal.
// The arguments go in unescaped: rest is raw JSON members without a leading comma, and a quote or
// backslash in instance would break the line.
std::string L(const char* t, const char* instance, const char* rest) {
  return std::string("{\"t\":\"") + t + "\",\"instance\":\"" + instance + "\"," + rest + "}\n";
}

// Gives each string to the same Builder as a stream of its own and finishes only after the last
// one, so an activity begun in one journal can be ended by another.
Report Build(const std::vector<std::string>& journals) {
  Builder b;
  for (const std::string& j : journals) {
    std::istringstream in(j);
    b.Read(in);
  }
  return b.Finish();
}

// One morning of instance 甲: a ring task interrupted by a border boss trip with a death and a
// kill, then farming until a stop.
const std::string kMorning =
    L("2026-12-14 09:00:00.000", "甲", R"("event":"run_start","why":"start")") +
    L("2026-12-14 09:01:00.000", "甲", R"("event":"begin","kind":"task","name":"日常任务")") +
    L("2026-12-14 09:03:00.000", "甲",
      R"("event":"begin","kind":"boss","name":"掌门师太","family":"边境")") +
    L("2026-12-14 09:04:00.000", "甲", R"("event":"death")") +
    L("2026-12-14 09:04:10.000", "甲", R"("event":"revive","how":"复活点复活")") +
    L("2026-12-14 09:05:00.000", "甲", R"("event":"kill","boss":"掌门师太","family":"边境")") +
    L("2026-12-14 09:06:00.000", "甲",
      R"("event":"end","kind":"boss","name":"掌门师太","family":"边境","how":"handback","ms":180000)") +
    L("2026-12-14 09:06:00.000", "甲",
      R"("event":"end","kind":"task","name":"日常任务","how":"handback","ms":300000)") +
    L("2026-12-14 09:06:00.000", "甲", R"("event":"handback")") +
    L("2026-12-14 09:06:30.000", "甲", R"("event":"popup","name":"背包.bmp")") +
    L("2026-12-14 09:07:00.000", "甲", R"("event":"begin","kind":"farming","name":"野外挂机")") +
    L("2026-12-14 09:20:00.000", "甲",
      R"("event":"quiet","from":"2026-12-14 09:08:00.000","ms":720000)") +
    L("2026-12-14 09:30:00.000", "甲",
      R"("event":"end","kind":"farming","name":"野外挂机","how":"stop","ms":1380000)") +
    L("2026-12-14 09:30:00.000", "甲", R"("event":"run_stop","why":"stop")");

TEST(ReportTest, TimeGoesToTheInnermostActivityAndCountsAreTaken) {
  const Report r = Build({kMorning});
  ASSERT_EQ(r.days.size(), 1u);
  const Day& d = r.days[0];
  EXPECT_EQ(d.instance, "甲");
  EXPECT_EQ(d.date, "2026-12-14");
  // The four times below add up to the run: 2 + 2 + 3 + 23 = 30 minutes. The list gets the minutes
  // with nothing open, 09:00 to 09:01 and 09:06 to 09:07. The task gets only 09:01 to 09:03,
  // though its end record says 300000 ms, because the boss trip inside it takes the other three
  // minutes.
  EXPECT_EQ(d.run_ms, 30 * 60 * 1000);
  EXPECT_EQ(d.activity_ms.at("任务列表"), (60 + 60) * 1000);
  EXPECT_EQ(d.activity_ms.at("任务·日常任务"), 120 * 1000);
  EXPECT_EQ(d.activity_ms.at("首领·边境·掌门师太"), 180 * 1000);
  EXPECT_EQ(d.activity_ms.at("挂机·野外挂机"), 23 * 60 * 1000);
  EXPECT_EQ(d.tasks_done, 1);
  EXPECT_EQ(d.kills_by_family, (std::map<std::string, int>{{"边境", 1}}));
  EXPECT_EQ(d.deaths, 1);
  EXPECT_EQ(d.popups_closed, 1);
  EXPECT_EQ(d.hand_backs, 1);
  EXPECT_EQ(d.stops, 1);
  EXPECT_EQ(d.longest_quiet_ms, 720000);
  // The stretch is dated by its own "from", not by the 09:20 at which the record was written.
  EXPECT_EQ(d.longest_quiet_from, "09:08:00");
  // Bands in order, the task's band split by the trip.
  std::vector<std::string> bands;
  for (const Band& b : d.bands) bands.push_back(b.label);
  // The trip and the task end at the same 09:06:00.000, so no time is left back in the task and no
  // second task band follows the trip.
  EXPECT_EQ(bands, (std::vector<std::string>{"任务列表", "任务·日常任务", "首领·边境·掌门师太",
                                             "任务列表", "挂机·野外挂机"}));
  // Of all the records only the death and the kill leave a mark; the revive, the popup and the
  // quiet stretch do not.
  ASSERT_EQ(d.marks.size(), 2u);
  EXPECT_EQ(d.marks[0].kind, "death");
  EXPECT_EQ(d.marks[1].kind, "kill");
}

TEST(ReportTest, DaysSplitAtMidnightInstancesApartFilesInAnyOrderAndJunkSkipped) {
  const std::string late =
      L("2026-12-14 23:30:00.000", "乙", R"("event":"run_start","why":"button")") +
      L("2026-12-14 23:40:00.000", "乙", R"("event":"begin","kind":"event","name":"魔教秘境")");
  const std::string next =
      L("2026-12-15 00:20:00.000", "乙",
        R"("event":"watchdog","action":"handback","evidence":"evidence/x","within_hour":1)") +
      L("2026-12-15 00:20:00.000", "乙",
        R"("event":"end","kind":"event","name":"魔教秘境","how":"handback","ms":2400000)") +
      "not json\n{\"t\":\"yesterday\",\"event\":\"death\"}\n" +
      L("2026-12-15 00:30:00.000", "乙", R"("event":"run_stop","why":"returned")");
  // The event's end is read before its begin, which stands in the last journal, so records have to
  // be matched by time and not by reading order.
  const Report r = Build({next, kMorning, late});
  ASSERT_EQ(r.days.size(), 3u);
  EXPECT_EQ(r.bad_lines, 2);
  const Day& d14 = r.days[0];  // 乙 sorts before 甲
  const Day& d15 = r.days[1];
  EXPECT_EQ(d14.instance + d14.date, "乙2026-12-14");
  // The event lasts from 23:40 to 00:20, and its 40 minutes are cut into 20 on each side of
  // midnight. Joining it counts on the 14th, where it began.
  EXPECT_EQ(d14.activity_ms.at("活动·魔教秘境"), 20 * 60 * 1000);
  EXPECT_EQ(d14.events_joined, 1);
  EXPECT_EQ(d15.activity_ms.at("活动·魔教秘境"), 20 * 60 * 1000);
  EXPECT_EQ(d15.activity_ms.at("任务列表"), 10 * 60 * 1000);
  EXPECT_EQ(d15.watchdog_actions, 1);
  // This run stops with "returned"; the morning's run, which stops with "stop", counts as one.
  EXPECT_EQ(d15.stops, 0);
  // The event was still open at midnight, so the first band of the 15th starts at the very
  // beginning of the day, not at its first record.
  EXPECT_EQ(d15.bands.front().from, 0);
}

// Lines of events the report does not know are skipped as if absent: a failed sign-in written an
// hour before its run starts (or on a day without any run), a newer program's event mid-run.
TEST(ReportTest, EventsItDoesNotKnowChangeNothing) {
  const std::string before =
      L("2026-12-13 07:00:00.000", "甲",
        R"("event":"signin_failed","outcome":"rejected","why":"no answer")") +
      L("2026-12-14 08:00:00.000", "甲",
        R"("event":"signin_failed","outcome":"refused","why":"no host set")");
  const std::string mid = L("2026-12-14 09:02:00.000", "甲", R"("event":"weather","sky":"rain")");
  const Report plain = Build({kMorning});
  const Report r = Build({before, kMorning, mid});
  EXPECT_EQ(r.bad_lines, 0);
  ASSERT_EQ(r.days.size(), 1u);
  const Day& d = r.days[0];
  EXPECT_EQ(d.date, "2026-12-14");
  EXPECT_EQ(d.run_ms, plain.days[0].run_ms);
  EXPECT_EQ(d.activity_ms, plain.days[0].activity_ms);
  EXPECT_EQ(d.bands.size(), plain.days[0].bands.size());
  EXPECT_EQ(d.tasks_done, 1);
  EXPECT_EQ(d.deaths, 1);
}

// A run whose journal ends without its stop line (the program was killed) and goes on years
// later: the silence is no run time, and no day is made for the days between.
TEST(ReportTest, ASilenceOfDaysIsNoRunTime) {
  const Report r =
      Build({L("2026-12-14 23:00:00.000", "甲", R"("event":"run_start","why":"start")") +
             L("2026-12-15 01:00:00.000", "甲", R"("event":"handback")") +
             L("9121-12-13 09:00:00.000", "甲", R"("event":"handback")")});
  ASSERT_EQ(r.days.size(), 3u);
  EXPECT_EQ(r.days[0].run_ms, 3600 * 1000);
  EXPECT_EQ(r.days[1].run_ms, 3600 * 1000);
  EXPECT_EQ(r.days[2].run_ms, 0);
}

TEST(ReportTest, ThePageStandsAloneAndEscapesNames) {
  const Report r = Build(
      {kMorning + L("2026-12-14 10:00:00.000", "<b>&x", R"("event":"run_start","why":"start")") +
       L("2026-12-14 10:00:05.000", "<b>&x", R"("event":"handback")")});
  std::ostringstream page;
  WriteHtml(r, page);
  const std::string html = page.str();
  // The second instance's run has no run_stop, yet it gets a day and a timeline of its own.
  EXPECT_NE(html.find("id=\"timeline-0\""), std::string::npos);
  EXPECT_NE(html.find("id=\"timeline-1\""), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;&amp;x"), std::string::npos);
  EXPECT_EQ(html.find("<b>&x"), std::string::npos);
  // Nothing is fetched: no outside address, no linked file.
  EXPECT_EQ(html.find("http"), std::string::npos);
  EXPECT_EQ(html.find(" src="), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  std::ostringstream text;
  WriteText(r, text);
  // The text shows the same 30 minutes of run and 720000 ms of quiet as hours, minutes and
  // seconds.
  EXPECT_NE(text.str().find("甲  2026-12-14  运行 0:30:00"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("最长无点击无按键 0:12:00（09:08:00 起）"), std::string::npos);
}

// Our engine's cost: the hour lines add up per day (the run's line repeats them and is not added
// again), each hour keeps its own slowest; the text and the page show them, and a day without
// them shows nothing of it.
TEST(ReportTest, TheEnginesCostIsSummedPerDayAndHour) {
  const char* kHour9 =
      R"("event":"cost","scope":"hour","from":"2026-12-14 09:30:00.000","searches":4800,)"
      R"("frames":200,"capture_us":900000,"capture_max_us":9000,"search_us":350000,)"
      R"("search_max_us":800)";
  const char* kHour10 =
      R"("event":"cost","scope":"hour","from":"2026-12-14 10:00:00.000","searches":1200,)"
      R"("frames":50,"capture_us":100000,"capture_max_us":12000,"search_us":50000,)"
      R"("search_max_us":300)";
  const char* kRun =
      R"("event":"cost","scope":"run","from":"2026-12-14 09:30:00.000","searches":6000,)"
      R"("frames":250,"capture_us":1000000,"capture_max_us":12000,"search_us":400000,)"
      R"("search_max_us":800)";
  const std::string journal =
      L("2026-12-14 09:30:00.000", "甲", R"("event":"run_start","why":"start")") +
      L("2026-12-14 10:00:05.000", "甲", kHour9) + L("2026-12-14 10:20:00.000", "甲", kHour10) +
      L("2026-12-14 10:20:00.000", "甲", kRun) +
      L("2026-12-14 10:20:00.000", "甲", R"("event":"run_stop","why":"stop")");
  const Report r = Build({journal, kMorning});
  ASSERT_EQ(r.days.size(), 1u);
  const Day& d = r.days[0];
  EXPECT_EQ(d.cost.searches, 6000);
  EXPECT_EQ(d.cost.frames, 250);
  EXPECT_EQ(d.cost.capture_us, 1000000);
  EXPECT_EQ(d.cost.capture_max_us, 12000);
  EXPECT_EQ(d.cost.search_us, 400000);
  EXPECT_EQ(d.cost.search_max_us, 800);
  EXPECT_EQ(d.cost_by_hour[9].searches, 4800);
  EXPECT_EQ(d.cost_by_hour[9].capture_max_us, 9000);
  EXPECT_EQ(d.cost_by_hour[10].frames, 50);
  EXPECT_TRUE(d.cost_by_hour[11].empty());

  std::ostringstream text;
  WriteText(r, text);
  EXPECT_NE(text.str().find("识别 搜索 6000 次  截图 250 帧  截图用时 1000.0 毫秒（最慢 12.0）  "
                            "搜索用时 400.0 毫秒（最慢 0.8）"),
            std::string::npos)
      << text.str();
  std::ostringstream page;
  WriteHtml(r, page);
  EXPECT_NE(page.str().find("09:00:00–10:00:00  识别 搜索 4800 次"), std::string::npos);
  EXPECT_NE(page.str().find("搜索 6000 · 帧 250 · 1400.0 毫秒"), std::string::npos);

  std::ostringstream plain_text, plain_page;
  const Report plain = Build({kMorning});
  WriteText(plain, plain_text);
  WriteHtml(plain, plain_page);
  EXPECT_EQ(plain_text.str().find("识别"), std::string::npos);
  EXPECT_EQ(plain_page.str().find("class=\"cost"), std::string::npos);
}

}  // namespace
}  // namespace qelvo::report
