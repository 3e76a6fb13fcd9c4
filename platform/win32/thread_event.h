// An event object per thread, made at the thread's first use and closed when the thread ends:
// the thread's own wait (a run's stop, a plugin call's end) is woken through it.
#pragma once

#include <windows.h>

namespace qelvo {

// kManualReset: the event stays set until reset (a stop); else one wait takes it (a call's end).
template <bool kManualReset>
HANDLE ThreadEvent() {
  struct Event {
    HANDLE h = CreateEventW(nullptr, kManualReset ? TRUE : FALSE, FALSE, nullptr);
    ~Event() {
      if (h) CloseHandle(h);
    }
  };
  thread_local Event event;
  return event.h;
}

}  // namespace qelvo
