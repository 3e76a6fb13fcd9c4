#include <windows.h>

#include "core/own_file.h"

namespace qelvo {

OwnFile::OwnFile(const std::filesystem::path& file, Mode mode) {
  // FILE_FLAG_OPEN_REPARSE_POINT: a symbolic link or junction at the name is opened itself, not
  // what it points to; it is refused below.
  DWORD access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case Mode::kRead:
      access |= GENERIC_READ;
      break;
    case Mode::kAppend:
      // Append rights alone: every write goes to the end of the file.
      access |= FILE_APPEND_DATA;
      disposition = OPEN_ALWAYS;
      break;
    case Mode::kCreateNew:
      access |= GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
    case Mode::kAppendNamedByUser:
      access |= FILE_APPEND_DATA;
      disposition = OPEN_ALWAYS;
      break;
  }
  const bool ours = mode != Mode::kAppendNamedByUser;
  HANDLE h = CreateFileW(
      file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      disposition, FILE_ATTRIBUTE_NORMAL | (ours ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  if (ours &&
      (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
       (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))) {
    CloseHandle(h);
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  // Only a file on disk has an end to write at; a device takes the writes as they come.
  append_ = mode == Mode::kAppend ||
            (mode == Mode::kAppendNamedByUser && GetFileType(h) == FILE_TYPE_DISK);
}

int64_t OwnFile::Read(char* buffer, size_t size) {
  if (!is_open()) return -1;
  DWORD n = 0;
  const DWORD want = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
  if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, want, &n, nullptr)) return -1;
  return n;
}

bool OwnFile::Write(std::string_view bytes) {
  if (!is_open()) return false;
  while (!bytes.empty()) {
    const DWORD want = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD n = 0;
    // At the end of the file, whatever the handle's position.
    OVERLAPPED at_end{};
    at_end.Offset = 0xFFFFFFFF;
    at_end.OffsetHigh = 0xFFFFFFFF;
    if (!::WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data(), want, &n,
                     append_ ? &at_end : nullptr) ||
        n == 0)
      return false;
    bytes.remove_prefix(n);
  }
  return true;
}

bool OwnFile::Close() {
  if (!is_open()) return true;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  handle_ = kNoHandle;
  return CloseHandle(h) != 0;
}

}  // namespace qelvo
