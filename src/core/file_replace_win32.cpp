// ReplaceFileWith on Windows. ReplaceFileW puts the new file in the old one's place and keeps what
// the old one carried (its creation time, attributes and rights, which the controller may have
// set); where there is no old file yet, MoveFileExW. Neither works while another program holds the
// old file open without sharing its deletion (the controller's ini functions, another instance
// reading it, a virus scanner), so a sharing, access or lock violation is tried again, waiting a
// little longer each time, until the wait runs out.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "core/file_replace.h"

namespace qelvo {
namespace {

bool Busy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// One try: ERROR_SUCCESS or the error.
DWORD TryReplace(const wchar_t* target, const wchar_t* replacement) {
  if (ReplaceFileW(target, replacement, nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                   nullptr)) {
    return ERROR_SUCCESS;
  }
  DWORD error = GetLastError();
  // No file there yet; or, without a backup name, the old file is gone already and the new one is
  // still under its own name: a move finishes either.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
    if (MoveFileExW(replacement, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return ERROR_SUCCESS;
    error = GetLastError();
  }
  return error;
}

std::string Wait(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " 秒" : std::to_string(ms) + " 毫秒";
}

}  // namespace

FileReplaced SystemReplaceFileWith(const std::filesystem::path& target,
                                   const std::filesystem::path& replacement, int busy_wait_ms) {
  using Steady = std::chrono::steady_clock;
  FileReplaced r;
  const auto deadline = Steady::now() + std::chrono::milliseconds(busy_wait_ms);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const DWORD error = TryReplace(target.c_str(), replacement.c_str());
    if (error == ERROR_SUCCESS) {
      r.replaced = true;
      return r;
    }
    const std::string code = " (错误 " + std::to_string(error) + ")";
    if (!Busy(error)) {
      r.reason = "无法替换" + code;
      return r;
    }
    const auto now = Steady::now();
    if (now >= deadline) {
      r.busy = true;
      r.reason = "被其他程序占用或没有写入权限, 等待 " + Wait(busy_wait_ms) + "无果" + code;
      return r;
    }
    std::this_thread::sleep_for(std::min<Steady::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

}  // namespace qelvo
