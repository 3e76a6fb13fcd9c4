// FileLock on Windows: LockFileEx on the whole lock file, tried again every few milliseconds until
// the wait runs out. The lock belongs to the handle, so two threads of one process that each open
// the lock file exclude each other as two processes do; a controller takes the same lock with
// LockFileEx on the same file.
#include <windows.h>

#include <chrono>
#include <thread>

#include "core/file_lock.h"

namespace qelvo {

FileLock::FileLock(const std::filesystem::path& lock_file, int wait_ms) {
  HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<intptr_t>(h);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (true) {
    OVERLAPPED at{};  // from byte 0
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &at)) {
      locked_ = true;
      return;
    }
    // Held elsewhere: ERROR_LOCK_VIOLATION (ERROR_IO_PENDING on a handle opened for overlapped
    // use).
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

FileLock::~FileLock() {
  if (handle_ == -1) return;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (locked_) {
    OVERLAPPED at{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
  }
  CloseHandle(h);
}

}  // namespace qelvo
