// ReplaceFileWith on Windows: MoveFileExW over the old file, one rename in the file system, so a
// reader finds the old file or the new one at every moment. ReplaceFileW would keep the old file's
// creation time and rights, but it takes the old file away before it moves the new one in (its
// documented failures leave "the replaced file no longer exists"; under Wine a reader finds no
// file in between), and a controller writing at that moment starts the file anew without every
// other value. The rename fails while another program holds the old file open without sharing
// its deletion (the controller's ini functions, another instance reading it, a virus scanner):
// such a sharing, access or lock violation is told as busy, and the writer tries again shortly.
#include <windows.h>

#include <string>

#include "core/file_replace.h"

namespace qelvo {

FileReplaced SystemReplaceFileWith(const std::filesystem::path& target,
                                   const std::filesystem::path& replacement) {
  FileReplaced r;
  if (MoveFileExW(replacement.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    r.replaced = true;
    return r;
  }
  const DWORD error = GetLastError();
  r.busy = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
  r.reason = std::string(r.busy ? "被其他程序占用或没有写入权限" : "无法替换") + " (错误 " +
             std::to_string(error) + ")";
  return r;
}

}  // namespace qelvo
