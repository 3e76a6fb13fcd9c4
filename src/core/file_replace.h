// Putting a newly written file in the place of another in one step, so that a reader sees the old
// file or the new one, never a part of either. Each system does it its own way (rename on POSIX
// systems; ReplaceFileW, or MoveFileExW where nothing is there yet, on Windows, where a file that
// another program holds open cannot be replaced until it is closed).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace qelvo {

struct FileReplaced {
  bool replaced = false;
  // Another program held the file open for the whole wait.
  bool busy = false;
  // Why it was not replaced, for the log (Chinese, with the system's error number).
  std::string reason;
};

// Replaces `target` by `replacement`, a file beside it that nobody has open. Afterwards either
// `target` holds the replacement's bytes and `replacement` is gone, or `target` is as it was and
// the caller still owns `replacement`. A target that another program holds open is tried again,
// waiting a little longer each time, for at most `busy_wait_ms` in all.
FileReplaced ReplaceFileWith(const std::filesystem::path& target,
                             const std::filesystem::path& replacement, int busy_wait_ms);

// The system's own replace, which ReplaceFileWith calls unless a test has put another in its place.
FileReplaced SystemReplaceFileWith(const std::filesystem::path& target,
                                   const std::filesystem::path& replacement, int busy_wait_ms);

// For tests: every ReplaceFileWith goes through `replace` (which may fail, or call
// SystemReplaceFileWith) until it is reset with nullptr.
using FileReplacer =
    std::function<FileReplaced(const std::filesystem::path& target,
                               const std::filesystem::path& replacement, int busy_wait_ms)>;
void SetFileReplacer(FileReplacer replace);

}  // namespace qelvo
