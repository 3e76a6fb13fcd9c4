#include "core/file_read.h"

#include <string_view>

namespace qelvo {

namespace {

std::string SizeText(uint64_t limit, const char* bytes_word) {
  if (limit >= (1u << 20) && limit % (1u << 20) == 0) return std::to_string(limit >> 20) + " MiB";
  return std::to_string(limit) + bytes_word;
}

}  // namespace

FileRead RefusedRead(FileFault fault, std::string reason) {
  FileRead r;
  r.fault = fault;
  r.reason = std::move(reason);
  return r;
}

std::string TooLargeReason(uint64_t limit) {
  return "超过 " + SizeText(limit, " 字节") + " 的大小限制";
}

std::string FileFaultInEnglish(FileFault fault, uint64_t limit) {
  switch (fault) {
    case FileFault::kNone:
      return "read";
    case FileFault::kNotAFile:
      return "not a regular file";
    case FileFault::kTooLarge:
      return "larger than " + SizeText(limit, " bytes");
    case FileFault::kMissing:
    case FileFault::kUnreadable:
      break;
  }
  return "cannot be read";
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

}  // namespace qelvo
