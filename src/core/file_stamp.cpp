#include "core/file_stamp.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <time.h>
#else
#include <chrono>
#include <system_error>
#endif

namespace qelvo {

#if !defined(_WIN32)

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

#else

// Without the file's identity: the Windows program may stamp with the file index instead.
FileStamp StampFile(const std::filesystem::path& file) {
  FileStamp stamp;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  const auto written =
      ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(file, ec);
  if (ec) {
    stamp.settled = true;
    return stamp;
  }
  FileVersion& v = stamp.version;
  v.exists = true;
  v.size = static_cast<uint64_t>(size);
  v.modified_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
  v.changed_ns = v.modified_ns;
  // The resolution of the time is not known here: take the coarsest, two seconds.
  stamp.settled = std::filesystem::file_time_type::clock::now() - written > std::chrono::seconds(2);
  return stamp;
}

#endif

}  // namespace qelvo
