/*
 * Hands an open handle from one OwnFile to another, leaving the source closed, and builds
 * temporary names from a per-process salt and a counter.
 */
#include "core/own_file.h"

#include <atomic>
#include <cstdio>
#include <random>

namespace qelvo {

OwnFile::OwnFile(OwnFile&& other) noexcept : handle_(other.handle_), append_(other.append_) {
  other.handle_ = kNoHandle;
}

OwnFile& OwnFile::operator=(OwnFile&& other) noexcept {
  // Without this test a self-move would close the handle and lose it.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    append_ = other.append_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

OwnFile::~OwnFile() {
  Close();
}

std::filesystem::path OwnTempName(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".%u-%u.tmp", salt, counter.fetch_add(1));
  std::filesystem::path tmp = file;
  tmp += suffix;
  return tmp;
}

}  // namespace qelvo
