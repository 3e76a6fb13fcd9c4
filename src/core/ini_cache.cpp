#include "core/ini_cache.h"

#include <iterator>
#include <unordered_map>

#include "core/file_read.h"
#include "core/ini.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

// Files read by one program are few (the settings, "pz.ini", "zh.ini", the profiles); past this
// many copies, those nobody holds are dropped.
constexpr size_t kMaxCopies = 64;

// The file's bytes; empty when it is missing or is refused (core/file_read.h): such a file reads as
// one without any key.
std::string ReadAll(const fs::path& file) {
  return ReadWholeFile(file, kIniSizeLimit).bytes;
}

struct Registry {
  std::mutex mu;
  std::unordered_map<fs::path::string_type, std::shared_ptr<IniFile>> files;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every static reader
  return *registry;
}

}  // namespace

std::string IniFile::Read(std::string_view section, std::string_view key,
                          std::string_view fallback) {
  std::lock_guard<std::mutex> lock(mu_);
  // Stamped before the read, so a write between the two leaves an old stamp beside new text and
  // leads to another read.
  const FileStamp now = StampFile(file_);
  // A copy taken while the file could still change unseen is not trusted: read again.
  if (!loaded_ || !stamp_.settled || !(now.version == stamp_.version)) {
    text_ = now.version.exists ? ReadAll(file_) : std::string();
    stamp_ = now;
    answers_.clear();
    loaded_ = true;
  }
  auto sec = answers_.find(section);
  if (sec == answers_.end()) sec = answers_.emplace(std::string(section), Keys{}).first;
  auto found = sec->second.find(key);
  if (found == sec->second.end())
    found = sec->second.emplace(std::string(key), IniFindInText(text_, section, key)).first;
  // A missing key is kept as an empty optional, not as the fallback, so callers with different
  // fallbacks share the entry.
  return found->second ? *found->second : std::string(fallback);
}

void IniFile::Forget() {
  std::lock_guard<std::mutex> lock(mu_);
  loaded_ = false;
  text_.clear();
  answers_.clear();
}

std::shared_ptr<IniFile> CachedIniFile(const fs::path& file) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.files.find(file.native());
  if (it != r.files.end()) return it->second;
  if (r.files.size() >= kMaxCopies) {
    // A count of 1 is the table's own pointer; no new holder can appear meanwhile, since copies
    // are handed out under this mutex.
    for (auto i = r.files.begin(); i != r.files.end();)
      i = i->second.use_count() == 1 ? r.files.erase(i) : std::next(i);
  }
  auto copy = std::make_shared<IniFile>(file);
  r.files.emplace(file.native(), copy);
  return copy;
}

void ForgetCachedIniFile(const fs::path& file) {
  std::shared_ptr<IniFile> copy;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.files.find(file.native());
    if (it == r.files.end()) return;
    // This pointer keeps the copy alive once the table is unlocked, as Forget may have to wait for
    // a Read in progress.
    copy = it->second;
  }
  copy->Forget();
}

}  // namespace qelvo
