// Putting a newly written file in the place of another in one step, so that a reader sees the old
// file or the new one, never a part of either. Each system does it its own way: rename on POSIX
// systems; MoveFileExW on Windows, which fails while another program holds the old file open
// without sharing its deletion.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace qelvo {

struct FileReplaced {
  bool replaced = false;
  // Another program holds the file (or it may not be changed now): worth trying again shortly.
  bool busy = false;
  // Why it was not replaced, for the log (Chinese, with the system's error number).
  std::string reason;
};

// One try at replacing `target` by `replacement`, a file beside it that nobody has open.
// Afterwards either `target` holds the replacement's bytes and `replacement` is gone, or `target`
// is as it was and the caller still owns `replacement`.
FileReplaced ReplaceFileWith(const std::filesystem::path& target,
                             const std::filesystem::path& replacement);

// The system's own replace, which ReplaceFileWith calls unless a test has put another in its place.
FileReplaced SystemReplaceFileWith(const std::filesystem::path& target,
                                   const std::filesystem::path& replacement);

// For tests: every ReplaceFileWith goes through `replace` (which may fail, or call
// SystemReplaceFileWith) until it is reset with nullptr.
using FileReplacer = std::function<FileReplaced(const std::filesystem::path& target,
                                                const std::filesystem::path& replacement)>;
void SetFileReplacer(FileReplacer replace);

}  // namespace qelvo
