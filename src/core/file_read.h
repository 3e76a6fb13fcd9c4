// The one reader of whole files the program takes from outside: templates, dictionaries,
// screenshots, journals, scenarios and ini files. A player's folder can hold anything under a
// name we expect (a directory, a device, a named pipe, a huge file), and none of those may stop
// or stall the program: they are refused with a reason a player can read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qelvo {

// Size limits: ini files are small text; pictures, dictionaries and journals are larger.
inline constexpr uint64_t kFileSizeLimit = 64ull << 20;
inline constexpr uint64_t kIniSizeLimit = 16ull << 20;

enum class FileFault {
  kNone,
  kMissing,     // no such file
  kNotAFile,    // a directory, a device, a named pipe, a socket
  kTooLarge,    // over the limit
  kUnreadable,  // no right to read it, or a read error
};

struct FileRead {
  FileFault fault = FileFault::kNone;
  std::string bytes;   // the whole file, when fault is kNone
  std::string reason;  // in Chinese, for the log: "不存在", "是目录", "超过 64 MiB" ...
  bool ok() const { return fault == FileFault::kNone; }
};

// Reads all of `file`, at most `limit` bytes. It is opened without blocking (a named pipe with no
// writer does not wait), checked to be a regular file after opening, and read until its end; a
// file that grows past the limit while it is read is refused too.
FileRead ReadWholeFile(const std::filesystem::path& file, uint64_t limit = kFileSizeLimit);

// The same fault in the English of the command-line tools' messages: "cannot be read", "not a
// regular file", "larger than 64 MiB".
std::string FileFaultInEnglish(FileFault fault, uint64_t limit);

// For the readers of each system: a refusal with its reason, and the reason of a file over
// `limit` ("超过 64 MiB 的大小限制", or bytes under one MiB).
FileRead RefusedRead(FileFault fault, std::string reason);
std::string TooLargeReason(uint64_t limit);

// A UTF-8 path, as every path of the program is inside (a narrow path on Windows would be read in
// the ANSI code page, and our file names are Chinese).
std::filesystem::path PathFromUtf8(std::string_view utf8);

}  // namespace qelvo
