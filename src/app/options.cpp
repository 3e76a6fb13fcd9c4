#include "app/options.h"

#include "core/ini.h"

namespace qelvo {
namespace {

// A UTF-8 file name as a path; a plain std::string would be taken in the system's code page on
// Windows.
std::filesystem::path Utf8Path(std::string_view name) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

}  // namespace

void FillProfileList(MainWindow& w) {
  const std::string names = IniRead(w.run_dir() / "pz.ini", "qbpz", "name");
  if (names.empty()) return;
  std::string_view rest = names;
  while (true) {
    const size_t bar = rest.find('|');
    const std::string_view part = rest.substr(0, bar);
    // The controller writes "1" as a placeholder among the names.
    if (!part.empty() && part != "1") w.ComboAdd(part);
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  w.ComboSelect(0);
}

void RefreshProfiles(MainWindow& w) {
  w.ComboClear();
  FillProfileList(w);
}

std::filesystem::path ProfileOptions::ProfilePath() const {
  return window_.run_dir() / Utf8Path(window_.SelectedProfile() + ".ini");
}

std::string ProfileOptions::ReadOption(std::string_view key) {
  // The controller may rewrite the file or the user may pick another profile during a run: both
  // are looked at on every read. The count first: a change after it is seen at the next read.
  const uint64_t selection = window_.selection_changes();
  Taken* taken = current_.load(std::memory_order_acquire);
  // A profile's entry holds the count of the selection that last chose it: equal, it is that
  // selection's file.
  if (!taken || taken->selection.load(std::memory_order_acquire) != selection) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::filesystem::path path = ProfilePath();
    std::unique_ptr<Taken>& slot = taken_[path];
    if (!slot) {
      slot = std::make_unique<Taken>();
      slot->file = CachedIniFile(path);
    }
    slot->selection.store(selection, std::memory_order_release);
    current_.store(slot.get(), std::memory_order_release);
    taken = slot.get();
  }
  return taken->file->Read("运行配置", key);
}

}  // namespace qelvo
