#include <windows.h>

#include "core/file_read.h"

namespace qelvo {

namespace {

FileRead Fault(FileFault fault, std::string reason) {
  return RefusedRead(fault, std::move(reason));
}

}  // namespace

FileRead ReadWholeFile(const std::filesystem::path& file, uint64_t limit) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a directory too, so it is told apart from a file we may not
  // read; the other writers of the file (the controller) may keep it open meanwhile.
  HANDLE h = CreateFileW(
      file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME) {
      return Fault(FileFault::kMissing, "不存在");
    }
    if (error == ERROR_ACCESS_DENIED) return Fault(FileFault::kUnreadable, "没有读取权限");
    if (error == ERROR_SHARING_VIOLATION) return Fault(FileFault::kUnreadable, "正被其他程序独占");
    return Fault(FileFault::kUnreadable, "无法打开");
  }
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{h};
  if (GetFileType(h) != FILE_TYPE_DISK) return Fault(FileFault::kNotAFile, "是设备，不是文件");
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return Fault(FileFault::kUnreadable, "无法读取");
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Fault(FileFault::kNotAFile, "是目录，不是文件");
  }
  const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > limit) return Fault(FileFault::kTooLarge, TooLargeReason(limit));
  FileRead r;
  r.bytes.reserve(static_cast<size_t>(size));
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      return Fault(FileFault::kUnreadable, "读取出错");
    }
    if (n == 0) break;
    if (r.bytes.size() + n > limit) {
      return Fault(FileFault::kTooLarge, TooLargeReason(limit));
    }
    r.bytes.append(buffer, n);
  }
  return r;
}

}  // namespace qelvo
