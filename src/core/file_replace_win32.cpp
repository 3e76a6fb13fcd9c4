// ReplaceFileWith on Windows. ReplaceFileW puts the new file in the old one's place and keeps what
// the old one carried (its creation time, attributes and rights, which the controller may have
// set); where there is no old file yet, MoveFileExW. Neither works while another program holds the
// old file open without sharing its deletion (the controller's ini functions, another instance
// reading it, a virus scanner): such a sharing, access or lock violation is told as busy, and the
// writer tries again shortly.
#include <windows.h>

#include <string>

#include "core/file_replace.h"

namespace qelvo {

FileReplaced SystemReplaceFileWith(const std::filesystem::path& target,
                                   const std::filesystem::path& replacement) {
  FileReplaced r;
  if (ReplaceFileW(target.c_str(), replacement.c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                   nullptr)) {
    r.replaced = true;
    return r;
  }
  DWORD error = GetLastError();
  // No file there yet; or, without a backup name, the old file is gone already and the new one is
  // still under its own name: a move finishes either.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
    if (MoveFileExW(replacement.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      r.replaced = true;
      return r;
    }
    error = GetLastError();
  }
  // ReplaceFileW tells an old file it could not remove as ERROR_UNABLE_TO_REMOVE_REPLACED.
  r.busy = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
  r.reason = std::string(r.busy ? "被其他程序占用或没有写入权限" : "无法替换") + " (错误 " +
             std::to_string(error) + ")";
  return r;
}

}  // namespace qelvo
