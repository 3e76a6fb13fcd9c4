#include "clock.h"

#include <windows.h>

#include "thread_event.h"

namespace qelvo {
namespace {

// Wake on any input: the mask of the original wait (every QS_ bit up to QS_HOTKEY).
constexpr DWORD kWakeMask = 255;

// Dispatches every message waiting in this thread's queue.
void DispatchPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Not ours to take: the thread's own loop ends on it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Waits on `due` (the timer, or none: then until `deadline` of GetTickCount64) and the stop event,
// serving the thread's messages; true when the stop ended it.
bool WaitServingMessages(HANDLE timer, HANDLE stop_event, ULONGLONG deadline) {
  HANDLE handles[2] = {stop_event, timer};
  const DWORD count = timer ? 2 : 1;
  for (;;) {
    DWORD timeout = INFINITE;
    if (!timer) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return false;
      timeout = static_cast<DWORD>(deadline - now);
    }
    const DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, timeout, kWakeMask);
    if (r == WAIT_OBJECT_0) return true;
    if (timer && r == WAIT_OBJECT_0 + 1) return false;
    if (r == WAIT_OBJECT_0 + count) {
      DispatchPending();
      continue;
    }
    if (r == WAIT_TIMEOUT) return false;
    // A failed wait must not spin: fall back to the plain wait of the remaining time.
    if (timer) return WaitForSingleObject(stop_event, 0) == WAIT_OBJECT_0;
    Sleep(1);
  }
}

}  // namespace

int64_t WinClock::NowLocalMs() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return FromLocalTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond) + t.wMilliseconds;
}

void WinClock::Sleep(int64_t ms, const StopToken& stop) {
  stop.ThrowIfStopped();
  if (ms <= 0) return;
  // This thread's event, set by a stop of the run whose wait this is.
  HANDLE stop_event = ThreadEvent<true>();
  ResetEvent(stop_event);
  if (!stop.SetWaker([stop_event] { SetEvent(stop_event); })) throw StopSignal{};

  // An unnamed auto-reset timer, set once to a relative due time in 100-nanosecond units.
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  if (timer) {
    LARGE_INTEGER due;
    due.QuadPart = -ms * 10000;
    if (!SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      CloseHandle(timer);
      timer = nullptr;
    }
  }
  // Without a timer the same wait is made with a time-out instead.
  const bool stopped =
      WaitServingMessages(timer, stop_event, GetTickCount64() + static_cast<ULONGLONG>(ms));
  if (timer) CloseHandle(timer);
  stop.ClearWaker();
  if (stopped) throw StopSignal{};
  stop.ThrowIfStopped();
}

}  // namespace qelvo
