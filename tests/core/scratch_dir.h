// A fresh directory for one test, and whole-file byte access for checking what lands on disk.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "core/ini_cache.h"

namespace qelvo::test {

// Owns its directory from construction to destruction, so files in it do not outlive the object's
// scope.
class ScratchDir {
 public:
  ScratchDir() {
    // Null when no test is running; the name is then "none".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    // Parameterised tests have "/" in their names, which would otherwise make nested directories.
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() /
            ("qelvo-" + name + "-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    // With an error code the removal does not throw on a file system error, which in a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would delete the directory while the other object still used it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes as another program would, without telling this one: an ini file's copy sees it only at
// its next look (within kIniRecheck).
inline void WriteBytesUnseen(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes a fixture: the next read of it sees these bytes, as it would once kIniRecheck has passed
// since another program wrote them.
inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ForgetCachedIniFile(file);
}

// Removes a fixture: the next read of it finds it gone.
inline void RemoveFile(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  ForgetCachedIniFile(file);
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qelvo::test
