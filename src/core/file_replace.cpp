#include "core/file_replace.h"

#include <mutex>

namespace qelvo {
namespace {

std::mutex replacer_mu;
FileReplacer replacer;

}  // namespace

FileReplaced ReplaceFileWith(const std::filesystem::path& target,
                             const std::filesystem::path& replacement) {
  FileReplacer replace;
  {
    std::lock_guard<std::mutex> lock(replacer_mu);
    replace = replacer;
  }
  if (replace) return replace(target, replacement);
  return SystemReplaceFileWith(target, replacement);
}

void SetFileReplacer(FileReplacer replace) {
  std::lock_guard<std::mutex> lock(replacer_mu);
  replacer = std::move(replace);
}

}  // namespace qelvo
