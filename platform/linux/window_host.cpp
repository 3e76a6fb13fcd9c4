/*
 * Writes a headless window's changes and log as lines, and runs its user-interface loop on a
 * condition variable. Other threads hand work over through PostToUi; each pass of Loop takes one
 * task or one due tick, then reports what changed in the window and carries out a requested
 * destruction. Log text goes to standard output, while changes, messages and navigations go to
 * standard error. The task queue, the last reported state and the output each have their own
 * mutex.
 */
#include "window_host.h"

#include <algorithm>
#include <chrono>

#include "web/game_window.h"

namespace qelvo {
namespace {

using Steady = std::chrono::steady_clock;

using control_names::kStartButton;

// The primary display of the headless instance.
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

}  // namespace

void Output::Write(FILE* f, std::string_view line) {
  std::lock_guard<std::mutex> lock(mu_);
  std::fwrite(line.data(), 1, line.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

void PrintAppend(Output& out, std::string_view text, bool raw) {
  std::string line =
      raw ? std::string(text) : MainWindow::LogLine(ToLocalTime(StampClock::last()), text);
  // Write adds the final line break itself, so one closing break is cut here: "a\r\nb\r\n" is
  // handed on as "a\nb".
  if (line.ends_with("\r\n")) line.resize(line.size() - 2);
  // A raw text may hold line breaks of its own.
  for (size_t at = line.find("\r\n"); at != std::string::npos; at = line.find("\r\n", at))
    line.erase(at, 1);
  out.Out(line);
}

void ChangeReport::Check() {
  // Held from the reading to the storing of the state, so two threads cannot both report the same
  // change.
  std::lock_guard<std::mutex> lock(mu_);
  const State now = Read();
  if (now.caption != last_.caption) out_.Err("caption\t" + now.caption);
  if (now.left != last_.left || now.top != last_.top)
    out_.Err("position\t" + std::to_string(now.left) + "," + std::to_string(now.top));
  for (int which = 1; which <= 2; ++which)
    if (now.browser[which] != last_.browser[which])
      out_.Err(std::string("visible\t") + kBrowserNames[which] + "\t" +
               (now.browser[which] ? "1" : "0"));
  if (now.start_enabled != last_.start_enabled)
    out_.Err(std::string("enabled\t") + kStartButton + "\t" + (now.start_enabled ? "1" : "0"));
  last_ = now;
}

ChangeReport::State ChangeReport::Read() const {
  State s;
  s.caption = window_.caption();
  s.left = window_.left();
  s.top = window_.top();
  for (int which = 1; which <= 2; ++which)
    s.browser[which] = window_.IsVisible(kBrowserNames[which]);
  s.start_enabled = window_.IsEnabled(kStartButton);
  return s;
}

bool WindowHost::BrowserVisible(int which) {
  return (which == 1 || which == 2) && window_.IsVisible(kBrowserNames[which]);
}

int64_t WindowHost::BrowserHandle(int which) {
  return which == 1 || which == 2 ? kBrowserHandles[which] : 0;
}

void WindowHost::CleanUpPage(int64_t browser) {
  qelvo::CleanUpPage(page_, page_, browser);
}

void WindowHost::ShowMessage(const std::string& text, const std::string& caption) {
  // Changes not yet reported go out first, so they stand before the message on standard error.
  report_.Check();
  out_.Err("message\t" + caption + "\t" + text);
}

void WindowHost::PostToUi(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    tasks_.push_back(std::move(fn));
  }
  cv_.notify_one();
}

void WindowHost::Navigate(int which, const std::string& url) {
  out_.Err("navigate\t" + std::to_string(which) + "\t" + url);
}

int WindowHost::ScreenWidth() {
  return kScreenWidth;
}

int WindowHost::ScreenHeight() {
  return kScreenHeight;
}

int WindowHost::Loop(const std::function<void()>& tick, const std::function<void()>& destroy) {
  int interval = 0;
  Steady::time_point next{};
  while (!exiting_) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mu_);
      auto posted = [this] { return !tasks_.empty(); };
      if (interval > 0) {
        cv_.wait_until(lock, next, posted);
      } else {
        cv_.wait(lock, posted);
      }
      if (!tasks_.empty()) {
        // Taken out under the lock but run after its release, so a task may call PostToUi without
        // a deadlock.
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
    }
    if (task) {
      task();
    } else if (interval > 0 && Steady::now() >= next) {
      // Like a window timer, a late tick is not made up for.
      next = std::max(next + std::chrono::milliseconds(interval), Steady::now());
      // With an interval of 1000 ms, a tick due at 5000 but reached at 7300 sets next to 7300: one
      // more tick is due at once, and those of 6000 and 7000 are not replayed.
      tick();
    }
    report_.Check();
    // The destruction asked for during a tick happens after it.
    if (destroy_requested_) {
      // Cleared before the call, so a request made while destroy() runs is kept for the next pass.
      destroy_requested_ = false;
      destroy();
      report_.Check();
    }
    // A changed interval counts from now, not from the last tick; at 0 the loop waits for tasks
    // alone.
    if (const int now = window_.timer_interval(); now != interval) {
      interval = now;
      next = Steady::now() + std::chrono::milliseconds(interval);
    }
  }
  return exit_code_;
}

}  // namespace qelvo
