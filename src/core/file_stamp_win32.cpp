// File stamps on Windows: the volume serial number and file index are the file's identity; the
// size, the last write and the last change come from the same open handle. The handle asks for
// the attributes only and shares everything, so a writer or a rename at the same moment is never
// held up by it.
#include <windows.h>

#include "core/file_stamp.h"

namespace qelvo {
namespace {

// FILETIME counts 100 ns from 1601-01-01; the stamps count nanoseconds from 1970-01-01.
constexpr int64_t kEpochDifference100ns = 116444736000000000LL;
constexpr int64_t kFineGranularityNs = 100 * 1000000LL;
// FAT keeps whole seconds of write times, in steps of two.
constexpr int64_t kCoarseGranularityNs = 2 * 1000000000LL;

int64_t Ns(int64_t filetime) {
  return (filetime - kEpochDifference100ns) * 100;
}

int64_t Ns(const FILETIME& t) {
  return Ns(static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime));
}

}  // namespace

FileStamp StampFile(const std::filesystem::path& file) {
  FileStamp stamp;
  HANDLE h = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    stamp.settled = true;
    return stamp;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  const bool have_info = GetFileInformationByHandle(h, &info) != 0;
  const bool have_basic =
      have_info && GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0;
  CloseHandle(h);
  if (!have_info) {
    stamp.settled = true;
    return stamp;
  }
  FileVersion& v = stamp.version;
  v.exists = true;
  v.device = info.dwVolumeSerialNumber;
  v.id = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  v.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  v.modified_ns = Ns(info.ftLastWriteTime);
  // The change time (attributes and content) when the file system keeps one; else the write.
  v.changed_ns =
      have_basic && basic.ChangeTime.QuadPart != 0 ? Ns(basic.ChangeTime.QuadPart) : v.modified_ns;
  FILETIME now_ft;
  GetSystemTimeAsFileTime(&now_ft);
  const int64_t newest = v.changed_ns > v.modified_ns ? v.changed_ns : v.modified_ns;
  const int64_t granularity =
      v.modified_ns % 1000000000LL == 0 ? kCoarseGranularityNs : kFineGranularityNs;
  stamp.settled = Ns(now_ft) - newest > granularity;
  return stamp;
}

}  // namespace qelvo
