#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_read.h"

namespace qelvo {

namespace {

FileRead Fault(FileFault fault, std::string reason) {
  return RefusedRead(fault, std::move(reason));
}

FileRead NotAFile(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return Fault(FileFault::kNotAFile, "是目录，不是文件");
  if (S_ISFIFO(st.st_mode)) return Fault(FileFault::kNotAFile, "是管道，不是文件");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    return Fault(FileFault::kNotAFile, "是设备，不是文件");
  return Fault(FileFault::kNotAFile, "不是普通文件");
}

}  // namespace

FileRead ReadWholeFile(const std::filesystem::path& file, uint64_t limit) {
  // O_NONBLOCK: a named pipe opens at once even with no writer; a regular file ignores it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Fault(FileFault::kMissing, "不存在");
    if (errno == EACCES || errno == EPERM) return Fault(FileFault::kUnreadable, "没有读取权限");
    return Fault(FileFault::kUnreadable, "无法打开");
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fault(FileFault::kUnreadable, "无法读取");
  if (!S_ISREG(st.st_mode)) return NotAFile(st);
  if (static_cast<uint64_t>(st.st_size) > limit) {
    return Fault(FileFault::kTooLarge, TooLargeReason(limit));
  }
  FileRead r;
  r.bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fault(FileFault::kUnreadable, "读取出错");
    }
    if (n == 0) break;
    if (r.bytes.size() + static_cast<uint64_t>(n) > limit) {
      return Fault(FileFault::kTooLarge, TooLargeReason(limit));
    }
    r.bytes.append(buffer, static_cast<size_t>(n));
  }
  return r;
}

}  // namespace qelvo
