// File stamps on Windows: one GetFileAttributesExW, which opens nothing (a CreateFileW and two
// queries cost 0.3-0.8 ms under Wine against 4 us): the size and the last write. A rewrite in
// place moves the write time, and a file renamed over this one brings its own, so a rewrite of
// the same size is seen at the next look; a writer that sets the time back as well is not.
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
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
    stamp.settled = true;
    return stamp;
  }
  FileVersion& v = stamp.version;
  v.exists = true;
  v.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  v.modified_ns = Ns(data.ftLastWriteTime);
  // A file renamed over this one brings its own write time; the attributes hold no change time.
  v.changed_ns = v.modified_ns;
  // Folders and other kinds keep their attribute bits in the identity, so a file that becomes a
  // folder differs.
  v.id = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  FILETIME now_ft;
  GetSystemTimeAsFileTime(&now_ft);
  const int64_t granularity =
      v.modified_ns % 1000000000LL == 0 ? kCoarseGranularityNs : kFineGranularityNs;
  stamp.settled = Ns(now_ft) - v.modified_ns > granularity;
  return stamp;
}

}  // namespace qelvo
