/*
 * Holds calendar arithmetic, text parsing and two kinds of clock to one shared scale, a count of
 * local milliseconds. The date tests send fields through FromLocalTime and back through
 * ToLocalTime, so a slip in either direction shows as a mismatch. The sleep tests pair a clock
 * with a StopToken, whose stop is final here: once requested, later sleeps throw and new wakers
 * are refused.
 */
#include "core/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

namespace qelvo {
namespace {

// Weekday counts from Sunday as 0, so 2026-12-13, a Sunday, carries 0 and 1970-01-01, a Thursday,
// carries 4.
struct DateCase {
  const char* text;
  int year, month, day, hour, minute, second;
  int weekday;
};

// The rows sit on edges of the calendar: both sides of the 1970 boundary, a leap day in 2000, and
// 1 March in 1900 and 2100, century years without a 29 February.
const DateCase kDates[] = {
    {"1970-01-01 00:00:00", 1970, 1, 1, 0, 0, 0, 4},
    {"1969-12-31 23:59:59", 1969, 12, 31, 23, 59, 59, 3},
    {"2000-02-29 12:00:00", 2000, 2, 29, 12, 0, 0, 2},
    {"1900-03-01 08:30:00", 1900, 3, 1, 8, 30, 0, 4},
    {"2024-12-31 23:59:59", 2024, 12, 31, 23, 59, 59, 2},
    {"2026-12-13 20:05:00", 2026, 12, 13, 20, 5, 0, 0},
    {"2100-03-01 00:00:01", 2100, 3, 1, 0, 0, 1, 1},
};

TEST(Clock, CalendarFieldsRoundTrip) {
  for (const DateCase& d : kDates) {
    const int64_t ms = FromLocalTime(d.year, d.month, d.day, d.hour, d.minute, d.second);
    // A parse that returned true without storing a result would leave this value and fail the
    // comparison below.
    int64_t parsed = -12345;
    ASSERT_TRUE(ParseLocalTime(d.text, parsed)) << d.text;
    EXPECT_EQ(parsed, ms) << d.text;
    // Any millisecond inside that second reads back as the same fields.
    for (int64_t extra : {0, 1, 999}) {
      const LocalTime t = ToLocalTime(ms + extra);
      EXPECT_EQ(t.year, d.year) << d.text;
      EXPECT_EQ(t.month, d.month) << d.text;
      EXPECT_EQ(t.day, d.day) << d.text;
      EXPECT_EQ(t.hour, d.hour) << d.text;
      EXPECT_EQ(t.minute, d.minute) << d.text;
      EXPECT_EQ(t.second, d.second) << d.text;
      EXPECT_EQ(t.weekday, d.weekday) << d.text;
    }
  }
}

TEST(Clock, ConsecutiveDaysKeepTheWeekdayCycle) {
  // Every day from 1999 to 2030 is the previous day plus one, weekday plus one.
  int64_t ms = FromLocalTime(1999, 1, 1, 12, 0, 0);
  LocalTime prev = ToLocalTime(ms);
  // 32 * 366 is 11712 steps while 1999 to 2030 hold 11688 days, so the walk covers the whole span
  // and ends on 25 January 2031.
  for (int i = 0; i < 32 * 366; ++i) {
    ms += 86400000;
    const LocalTime t = ToLocalTime(ms);
    EXPECT_EQ(t.weekday, (prev.weekday + 1) % 7);
    EXPECT_EQ(FromLocalTime(t.year, t.month, t.day, t.hour, t.minute, t.second), ms);
    // On the first of a month the previous day is 28 to 31, so the plus-one rule holds only inside
    // a month.
    if (t.day != 1) {
      ASSERT_EQ(t.day, prev.day + 1);
    }
    prev = t;
  }
}

TEST(Clock, ParseRejectsOtherShapesAndImpossibleDates) {
  const char* bad[] = {
      "",
      "2026-1-01 00:00:00",
      "2026-01-01T00:00:00",
      " 2026-01-01 00:00:00",
      "2026-01-01 00:00:00 ",
      "2026-01-01 00:00:0x",
      "2026/01/01 00:00:00",
      "2026-00-10 00:00:00",
      "2026-13-01 00:00:00",
      "2026-01-00 00:00:00",
      "2026-04-31 00:00:00",
      "2026-02-29 00:00:00",
      "1900-02-29 00:00:00",
      "2026-01-01 24:00:00",
      "2026-01-01 00:60:00",
      "2026-01-01 00:00:60",
      "-026-01-01 00:00:00",
  };
  for (const char* text : bad) {
    // A rejected text must leave the output alone, so 77 has to survive the call.
    int64_t ms = 77;
    EXPECT_FALSE(ParseLocalTime(text, ms)) << text;
    EXPECT_EQ(ms, 77) << text;
  }
  int64_t ms = 0;
  EXPECT_TRUE(ParseLocalTime("2024-02-29 23:59:59", ms));
  EXPECT_TRUE(ParseLocalTime("2000-02-29 00:00:00", ms));
}

TEST(Clock, ClockNumberIsHourTimesHundredPlusMinute) {
  const struct {
    int hour, minute, number;
  } cases[] = {{20, 5, 2005}, {0, 0, 0}, {0, 59, 59}, {9, 30, 930}, {23, 59, 2359}};
  for (const auto& c : cases) {
    // The 42 seconds must not round the minute up: 20:05:42 still gives 2005.
    LocalTime t = ToLocalTime(FromLocalTime(2026, 12, 13, c.hour, c.minute, 42));
    EXPECT_EQ(ClockNumber(t), c.number);
  }
}

TEST(Clock, WeekdayTextFollowsTheCalendar) {
  const char* names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  for (int d = 0; d < 7; ++d) EXPECT_EQ(WeekdayText(d), names[d]);
  // Numbers outside 0 to 6 wrap both ways. A plain % would not do for -1, since -1 % 7 is -1 in
  // C++.
  EXPECT_EQ(WeekdayText(7), "星期日");
  EXPECT_EQ(WeekdayText(-1), "星期六");
  EXPECT_EQ(WeekdayText(ToLocalTime(FromLocalTime(2026, 12, 13, 0, 0, 0)).weekday), "星期日");
}

TEST(VirtualClock, AdvancesOnlyWhenSleptOnAndStopsAtOnce) {
  VirtualClock clock(FromLocalTime(2026, 12, 13, 19, 59, 0));
  StopToken stop;
  clock.Sleep(60000, stop);
  clock.Sleep(500, stop);
  EXPECT_EQ(clock.ElapsedMs(), 60500);
  // 19:59:00 plus 60.5 seconds is 20:00:00.5, hence 2000. The stopped sleep below must add none of
  // its 1000 ms.
  EXPECT_EQ(ClockNumber(clock.Now()), 2000);
  stop.RequestStop();
  EXPECT_THROW(clock.Sleep(1000, stop), StopSignal);
  EXPECT_EQ(clock.ElapsedMs(), 60500);
}

TEST(RealClock, ReadsTheLocalWallClock) {
  RealClock clock;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const int64_t expected =
      FromLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  // The expected value drops the fraction of its second and was read slightly earlier, so up to a
  // second of difference is normal.
  EXPECT_NEAR(static_cast<double>(clock.NowLocalMs()), static_cast<double>(expected), 2000.0);
}

TEST(RealClock, SleepWakesAtOnceOnStop) {
  RealClock clock;
  StopToken stop;
  const auto start = std::chrono::steady_clock::now();
  clock.Sleep(30, stop);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.RequestStop();
  });
  const auto before = std::chrono::steady_clock::now();
  EXPECT_THROW(clock.Sleep(60000, stop), StopSignal);
  // The thread uses stop by reference and must be joined before the token goes out of scope.
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  // Once stopped, even a zero wait throws.
  EXPECT_THROW(clock.Sleep(0, stop), StopSignal);
}

TEST(StopToken, WakesARegisteredWaitOnceAndRefusesOneAfterTheStop) {
  // A platform's clock that waits on its own event registers how to wake it.
  StopToken stop;
  int woken = 0;
  ASSERT_TRUE(stop.SetWaker([&] { ++woken; }));
  stop.RequestStop();
  EXPECT_EQ(woken, 1);
  stop.ClearWaker();
  stop.RequestStop();
  EXPECT_EQ(woken, 1);
  // A wait that would start after the stop is refused, so it never sleeps.
  EXPECT_FALSE(stop.SetWaker([&] { ++woken; }));

  StopToken cleared;
  ASSERT_TRUE(cleared.SetWaker([&] { ++woken; }));
  cleared.ClearWaker();
  cleared.RequestStop();
  // Still 1 from the first token: a waker cleared before the stop is not called.
  EXPECT_EQ(woken, 1);
}

}  // namespace
}  // namespace qelvo
