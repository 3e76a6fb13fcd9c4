/*
 * Implements OwnFile on POSIX descriptors. The constructor opens first and then checks what it
 * got; on failure the object stays closed, which is_open() shows. Read and Write repeat calls that
 * a signal interrupted.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/own_file.h"

namespace qelvo {

OwnFile::OwnFile(const std::filesystem::path& file, Mode mode) {
  // O_NOFOLLOW: a link at the name fails the open. O_NONBLOCK: a pipe under the name does not
  // wait for its other end; it is refused below.
  int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  switch (mode) {
    case Mode::kRead:
      flags |= O_RDONLY;
      break;
    case Mode::kAppend:
      flags |= O_WRONLY | O_APPEND | O_CREAT;
      break;
    case Mode::kCreateNew:
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      break;
    case Mode::kAppendNamedByUser:
      flags = (flags & ~O_NOFOLLOW) | O_WRONLY | O_APPEND | O_CREAT;
      break;
  }
  const int fd = ::open(file.c_str(), flags, 0666);
  if (fd < 0) return;
  // Asks about the descriptor, not the name, so the answer holds even if the name is replaced
  // after the open.
  struct stat st;
  if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && mode != Mode::kAppendNamedByUser) ||
      S_ISDIR(st.st_mode)) {
    ::close(fd);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle_ = fd;
}

int64_t OwnFile::Read(char* buffer, size_t size) {
  if (!is_open()) return -1;
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

bool OwnFile::Write(std::string_view bytes) {
  if (!is_open()) return false;
  // One call may take only part: if 3 of 10 bytes go out, the next call sends the other 7. Bytes
  // already written stay when a later call fails.
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool OwnFile::Close() {
  if (!is_open()) return true;
  const int fd = static_cast<int>(handle_);
  // Cleared before closing, so even after a failed close the destructor does not close that number
  // again.
  handle_ = kNoHandle;
  return ::close(fd) == 0;
}

}  // namespace qelvo
