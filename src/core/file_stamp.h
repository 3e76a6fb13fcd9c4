// What tells one version of a file from the next without opening it: its identity, size and the
// times of its last change. A reader that keeps a copy of a file compares stamps to know whether
// its copy is still the file.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qelvo {

struct FileVersion {
  bool exists = false;
  // The file's identity: device and inode on Linux (on Windows none: a look opens nothing, see
  // file_stamp_win32.cpp), so a file replaced by another of the same size and time still differs.
  uint64_t device = 0, id = 0;
  uint64_t size = 0;
  // Last write and last change of the file, in nanoseconds since the epoch.
  int64_t modified_ns = 0, changed_ns = 0;
  bool operator==(const FileVersion&) const = default;
};

struct FileStamp {
  FileVersion version;
  // The last change lies far enough in the past that any later change must show in the stamp.
  // A file changed within the timestamp granularity of its file system could change again with
  // the same stamp, so a copy read from an unsettled file is read again at the next look.
  bool settled = false;
};

// Stamps `file` (one stat, no open). A missing or unreachable file gives exists = false, settled.
FileStamp StampFile(const std::filesystem::path& file);

}  // namespace qelvo
