/*
 * Carries a stop request to sleeping threads and converts between local milliseconds and calendar
 * fields. A stop token's mutex orders the flag, the waker and the condition variable, so a request
 * wakes a sleeper at once. The real clock sleeps on that token and turns an early wake into
 * StopSignal, while the virtual one just adds to its counter. Date parsing and the real clock's
 * reading both end in the same calendar arithmetic.
 */
#include "core/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace qelvo {

void StopToken::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under the mutex although atomic: otherwise a sleeper could test the flag, miss the
    // notify and then block for its full time.
    stopped_.store(true, std::memory_order_release);
    if (waker_) waker_();
  }
  cv_.notify_all();
}

bool StopToken::SetWaker(std::function<void()> wake) const {
  std::lock_guard<std::mutex> lock(mu_);
  // Tested under the lock RequestStop takes, so either the stop is seen here or RequestStop finds
  // the new waker.
  if (StopRequested()) return false;
  waker_ = std::move(wake);
  return true;
}

void StopToken::ClearWaker() const {
  std::lock_guard<std::mutex> lock(mu_);
  waker_ = nullptr;
}

bool StopToken::SleepFor(int64_t ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return StopRequested(); });
}

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969, era
  // 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

int64_t FloorDiv(int64_t a, int64_t b) {
  // Rounds down where plain division rounds toward zero: -1 by 1000 gives -1, not 0.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

LocalTime ToLocalTime(int64_t local_ms) {
  LocalTime t;
  int64_t secs = FloorDiv(local_ms, 1000);
  int64_t days = FloorDiv(secs, 86400);
  // Stays within 0 to 86399 even before 1970: -1 ms is day -1 with rest 86399, or 23:59:59.
  int64_t rest = secs - days * 86400;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  return t;
}

int64_t FromLocalTime(int year, int month, int day, int hour, int minute, int second) {
  int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return ((days * 86400) + hour * 3600 + minute * 60 + second) * 1000;
}

bool ParseLocalTime(const std::string& text, int64_t& local_ms) {
  int y, mo, d, h, mi, s;
  char tail;
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return false;
  // sscanf alone would accept signs and blanks inside the number fields.
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
    if (text[i] < '0' || text[i] > '9') return false;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return false;
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[mo - 1] + (mo == 2 && leap ? 1 : 0)) return false;
  local_ms = FromLocalTime(y, mo, d, h, mi, s);
  return true;
}

int64_t RealClock::NowLocalMs() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t tt = system_clock::to_time_t(now);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &tt);
#else
  localtime_r(&tt, &tm);
#endif
  int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return FromLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                       tm.tm_sec) +
         ms;
}

void RealClock::Sleep(int64_t ms, const StopToken& stop) {
  stop.ThrowIfStopped();
  // SleepFor returns false only when the stop ended the wait.
  if (ms > 0 && !stop.SleepFor(ms)) throw StopSignal{};
  stop.ThrowIfStopped();
}

void VirtualClock::Sleep(int64_t ms, const StopToken& stop) {
  stop.ThrowIfStopped();
  if (ms > 0) now_ += ms;
}

int ClockNumber(const LocalTime& t) {
  // Values sort by time of day, but their differences are not minutes: 2100 - 2059 is 41.
  return t.hour * 100 + t.minute;
}

std::string WeekdayText(int weekday) {
  static const char* const kNames[] = {"星期日", "星期一", "星期二", "星期三",
                                       "星期四", "星期五", "星期六"};
  // The second modulo keeps negative input in range: -1 gives 6.
  return kNames[((weekday % 7) + 7) % 7];
}

}  // namespace qelvo
