// An exclusive lock between processes, held on a lock file of its own for as long as the object
// lives. Each platform supplies it (flock on POSIX systems, LockFileEx on Windows); the program
// and the controller take the same lock file around their writes of a shared file.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qelvo {

class FileLock {
 public:
  // Creates `lock_file` when it is missing and waits at most `wait_ms` for the lock.
  FileLock(const std::filesystem::path& lock_file, int wait_ms);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // The lock is held; false when the wait ran out or the lock file cannot be opened.
  bool locked() const { return locked_; }

 private:
  intptr_t handle_ = -1;
  bool locked_ = false;
};

}  // namespace qelvo
