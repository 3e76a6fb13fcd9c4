#include "core/own_file.h"

#include <atomic>
#include <random>

namespace qelvo {

OwnFile::OwnFile(OwnFile&& other) noexcept : handle_(other.handle_), append_(other.append_) {
  other.handle_ = kNoHandle;
}

OwnFile& OwnFile::operator=(OwnFile&& other) noexcept {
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
  std::filesystem::path tmp = file;
  tmp += "." + std::to_string(salt) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
  return tmp;
}

}  // namespace qelvo
