// Files of the program's own folders: the logs, the journals and the watchdog's evidence. Anybody
// may put a link under a name we use there; a link is never followed, so nothing we write ever
// lands outside the folder, and nothing outside is read into it. Temporary files are made new
// under a name of their own, never opened when something is already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qelvo {

class OwnFile {
 public:
  enum class Mode {
    kRead,       // an existing regular file
    kAppend,     // a regular file, made when missing; every write goes to its end
    kCreateNew,  // a new file: fails when anything, a link included, has the name
    // A file a user named outside our folders, appended to as any program would: a link is
    // followed and a device or pipe taken ("/dev/stdout").
    kAppendNamedByUser,
  };

  OwnFile() = default;
  // Opens `file` without following a link (or another reparse point) at its name; a directory,
  // a device or a pipe under the name fails too (all but kAppendNamedByUser).
  OwnFile(const std::filesystem::path& file, Mode mode);
  ~OwnFile();
  OwnFile(OwnFile&& other) noexcept;
  OwnFile& operator=(OwnFile&& other) noexcept;
  OwnFile(const OwnFile&) = delete;
  OwnFile& operator=(const OwnFile&) = delete;

  bool is_open() const { return handle_ != kNoHandle; }
  // Up to `size` bytes into `buffer`: their count, 0 at the end, -1 on an error.
  int64_t Read(char* buffer, size_t size);
  // All of `bytes`, in one call to the system where it takes them so; false on an error.
  bool Write(std::string_view bytes);
  // Closes it; false when the system reported an error on the way.
  bool Close();

 private:
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
  bool append_ = false;
};

// A name for a temporary file beside `file` that no other writer, in this process or another,
// picks: `file` + "." + a number of this process and call + ".tmp".
std::filesystem::path OwnTempName(const std::filesystem::path& file);

}  // namespace qelvo
