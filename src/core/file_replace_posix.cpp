// ReplaceFileWith on POSIX systems: rename, which replaces the name in one step whoever holds the
// old file open, so nothing here is worth trying again.
#include <stdio.h>

#include <cerrno>
#include <string>

#include "core/file_replace.h"

namespace qelvo {

FileReplaced SystemReplaceFileWith(const std::filesystem::path& target,
                                   const std::filesystem::path& replacement) {
  FileReplaced r;
  if (::rename(replacement.c_str(), target.c_str()) == 0) {
    r.replaced = true;
    return r;
  }
  const int error = errno;
  r.reason = (error == EACCES || error == EPERM ? "没有写入权限" : "无法替换") +
             std::string(" (错误 ") + std::to_string(error) + ")";
  return r;
}

}  // namespace qelvo
