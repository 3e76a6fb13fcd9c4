// An event object per thread, made at the thread's first use and closed when the thread ends:
// the thread's own wait (a run's stop, a plugin call's end) is woken through it.
#pragma once

#include <windows.h>

namespace qelvo {

// Closes a thread's event as the thread ends.
inline VOID NTAPI CloseThreadEvent(PVOID event) {
  if (event) CloseHandle(event);
}

// kManualReset: the event stays set until reset (a stop); else one wait takes it (a call's end).
//
// The handle lives in a fiber-local slot whose callback closes it, not in a thread_local object
// with a destructor: the runtime of our Windows builds can free a thread's thread_local storage
// before such a destructor runs, which would then close whatever handle the freed memory held.
template <bool kManualReset>
HANDLE ThreadEvent() {
  static const DWORD slot = FlsAlloc(CloseThreadEvent);
  if (slot == FLS_OUT_OF_INDEXES) {
    // No slot to be had: an event of the thread's own all the same, kept until the process ends.
    thread_local HANDLE kept = CreateEventW(nullptr, kManualReset ? TRUE : FALSE, FALSE, nullptr);
    return kept;
  }
  HANDLE event = FlsGetValue(slot);
  if (!event) {
    event = CreateEventW(nullptr, kManualReset ? TRUE : FALSE, FALSE, nullptr);
    if (event && !FlsSetValue(slot, event)) {
      CloseHandle(event);
      return nullptr;
    }
  }
  return event;
}

}  // namespace qelvo
