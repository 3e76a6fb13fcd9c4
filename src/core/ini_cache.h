// A parsed copy of each ini file read, kept while the file stays as it was. A read looks at the
// file (one stamp, see core/file_stamp.h) at most once every kIniRecheck of real time, per file,
// and reads it again only when the stamp changed or the copy was taken too soon after a change to
// be trusted; a rewrite by another program, even one of the same size within the same second, is
// thus seen within kIniRecheck. A write by this program drops the copy at once. The answers to the
// keys asked are kept with the copy, so most reads cost a lookup.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/file_stamp.h"

namespace qelvo {

// How long a copy is trusted without looking at the file: no controller can tell a change seen
// this soon from one seen at the next read.
inline constexpr std::chrono::milliseconds kIniRecheck{100};

class IniFile {
 public:
  explicit IniFile(std::filesystem::path file) : file_(std::move(file)) {}
  const std::filesystem::path& path() const { return file_; }

  // Reads as IniRead does (core/ini.h), from the copy when the file has not changed.
  std::string Read(std::string_view section, std::string_view key, std::string_view fallback = {});
  // Drops the copy: the next read reads the file again. Called after this program wrote it.
  void Forget();

 private:
  // Looked up by a string_view without making a string.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename V>
  using ByName = std::unordered_map<std::string, V, Hash, std::equal_to<>>;
  using Keys = ByName<std::optional<std::string>>;
  // The answer from the copy as it is (mu_ held).
  std::string Answer(std::string_view section, std::string_view key, std::string_view fallback);

  std::mutex mu_;
  const std::filesystem::path file_;
  bool loaded_ = false;
  std::chrono::steady_clock::time_point looked_;  // when the file was last stamped
  FileStamp stamp_;       // of the file as it was read, taken before reading it
  std::string text_;      // its bytes (GBK); empty when missing or unreadable
  ByName<Keys> answers_;  // section -> key -> value, as asked
};

// The process's copy of `file`, made on first use. Holding the pointer saves the lookup by name.
std::shared_ptr<IniFile> CachedIniFile(const std::filesystem::path& file);
// This program has written `file`: its copy, if any, is read again at the next read.
void ForgetCachedIniFile(const std::filesystem::path& file);

}  // namespace qelvo
