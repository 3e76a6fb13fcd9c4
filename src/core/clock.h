// Time of a run. Every wait of the script goes through the run's Clock: the real one sleeps, the
// virtual one of the simulator advances at once. Local time is kept as milliseconds counted as if
// the local wall clock were UTC, so a date's fields are read back without any time-zone rule.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace qelvo {

// Thrown to unwind a worker at once when its run is stopped. Not a std::exception on purpose:
// script code never catches it by accident.
struct StopSignal {};

// The stop request of one run. StopScript sets it; every wait and plugin call checks it.
class StopToken {
 public:
  void RequestStop();
  bool StopRequested() const { return stopped_.load(std::memory_order_acquire); }
  // Throws StopSignal when a stop was requested.
  void ThrowIfStopped() const {
    if (StopRequested()) throw StopSignal{};
  }
  // Sleeps up to `ms`, waking at once on a stop. Returns false when woken by the stop.
  bool SleepFor(int64_t ms) const;
  // A clock that waits on something else than this token (the Windows one waits on an event
  // together with the thread's messages) registers how to wake that wait; RequestStop calls it.
  // Returns false, registering nothing, when the stop was already requested.
  bool SetWaker(std::function<void()> wake) const;
  void ClearWaker() const;

 private:
  std::atomic<bool> stopped_{false};
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  mutable std::function<void()> waker_;
};

struct LocalTime {
  int year = 2026, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int weekday = 4;  // 0 = Sunday ... 6 = Saturday
};

// Local milliseconds (see above) <-> calendar fields.
LocalTime ToLocalTime(int64_t local_ms);
int64_t FromLocalTime(int year, int month, int day, int hour, int minute, int second);
// Parses "YYYY-MM-DD HH:MM:SS". Returns false on any other shape or an impossible date.
bool ParseLocalTime(const std::string& text, int64_t& local_ms);

class Clock {
 public:
  virtual ~Clock() = default;
  // The local time now, in local milliseconds.
  virtual int64_t NowLocalMs() = 0;
  // Waits `ms`; throws StopSignal at once when `stop` is set before or during the wait.
  virtual void Sleep(int64_t ms, const StopToken& stop) = 0;
  LocalTime Now() { return ToLocalTime(NowLocalMs()); }
};

// The machine's clock; sleeps without busy-waiting and wakes at once on stop.
class RealClock : public Clock {
 public:
  int64_t NowLocalMs() override;
  void Sleep(int64_t ms, const StopToken& stop) override;
};

// Advances only when slept on. Safe to read from other threads.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(int64_t start_local_ms) : start_(start_local_ms), now_(start_local_ms) {}
  int64_t NowLocalMs() override { return now_.load(); }
  void Sleep(int64_t ms, const StopToken& stop) override;
  int64_t ElapsedMs() const { return now_.load() - start_; }
  int64_t StartLocalMs() const { return start_; }
  void Advance(int64_t ms) { now_ += ms; }

 private:
  const int64_t start_;
  std::atomic<int64_t> now_;
};

// The local time as hour * 100 + minute: 20:05 is 2005.
int ClockNumber(const LocalTime& t);
// The weekday as the game's calendar writes it: "星期日" ... "星期六".
std::string WeekdayText(int weekday);

}  // namespace qelvo
