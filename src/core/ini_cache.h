// A parsed copy of each ini file read, kept while the file stays as it was. Every read stamps the
// file (one stat, see core/file_stamp.h) and reads it again only when the stamp changed or the
// copy was taken too soon after a change to be trusted; a rewrite by another program is thus seen
// at the next read, even one of the same size within the same second. The answers to the keys
// asked are kept with the copy, so a read of an unchanged file costs the stamp and a lookup.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_stamp.h"

namespace qelvo {

class IniFile {
 public:
  explicit IniFile(std::filesystem::path file) : file_(std::move(file)) {}
  const std::filesystem::path& path() const { return file_; }

  // Reads as IniRead does (core/ini.h), from the copy when the file has not changed.
  std::string Read(std::string_view section, std::string_view key, std::string_view fallback = {});
  // Drops the copy: the next read reads the file again. Called after this program wrote it.
  void Forget();

 private:
  using Keys = std::map<std::string, std::optional<std::string>, std::less<>>;

  std::mutex mu_;
  const std::filesystem::path file_;
  bool loaded_ = false;
  FileStamp stamp_;   // of the file as it was read, taken before reading it
  std::string text_;  // its bytes (GBK); empty when missing or unreadable
  std::map<std::string, Keys, std::less<>> answers_;  // section -> key -> value, as asked
};

// The process's copy of `file`, made on first use. Holding the pointer saves the lookup by name.
std::shared_ptr<IniFile> CachedIniFile(const std::filesystem::path& file);
// This program has written `file`: its copy, if any, is read again at the next read.
void ForgetCachedIniFile(const std::filesystem::path& file);

}  // namespace qelvo
