#include <sys/stat.h>
#include <time.h>

#include "core/file_stamp.h"

namespace qelvo {

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
// Linux stamps writes from a clock that steps once per scheduler tick (at most 10 ms); a file
// system that keeps whole seconds only (its stamps end in zero nanoseconds) steps in two.
constexpr int64_t kFineGranularityNs = 100 * 1000000LL;
constexpr int64_t kCoarseGranularityNs = 2 * kNsPerSecond;

int64_t Ns(const struct timespec& t) {
  return int64_t{t.tv_sec} * kNsPerSecond + t.tv_nsec;
}

}  // namespace

FileStamp StampFile(const std::filesystem::path& file) {
  FileStamp stamp;
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) {
    stamp.settled = true;
    return stamp;
  }
  FileVersion& v = stamp.version;
  v.exists = true;
  v.device = static_cast<uint64_t>(st.st_dev);
  v.id = static_cast<uint64_t>(st.st_ino);
  v.size = static_cast<uint64_t>(st.st_size);
  v.modified_ns = Ns(st.st_mtim);
  v.changed_ns = Ns(st.st_ctim);
  // The change time is set by the system on every change of content or attributes and cannot be
  // set back by a writer, so it tells how recent the last change is.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t granularity = st.st_ctim.tv_nsec == 0 && st.st_mtim.tv_nsec == 0
                                  ? kCoarseGranularityNs
                                  : kFineGranularityNs;
  stamp.settled = Ns(now) - v.changed_ns > granularity;
  return stamp;
}

}  // namespace qelvo
