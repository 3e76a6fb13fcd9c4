// Option profiles. The controller lists the profiles in "pz.ini"; each profile is an ini file
// beside the program whose section "运行配置" holds the options. Every read looks at the selection
// and at the file, so a change of either counts at the next read; the file's path is built again
// only when the selection changed, and the file is parsed again only when it changed.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "core/ini_cache.h"
#include "script/script.h"

namespace qelvo {

// Reads "name" of section "qbpz" in "pz.ini" and adds each profile name to the selector, skipping
// empty parts and "1"; then selects the first item. An empty value leaves the selector as it is.
void FillProfileList(MainWindow& w);
// The refresh button: clears the selector, then FillProfileList.
void RefreshProfiles(MainWindow& w);

// The options of the profile selected in the window.
class ProfileOptions : public OptionSource {
 public:
  explicit ProfileOptions(MainWindow& w) : window_(w) {}
  std::string ReadOption(std::string_view key) override;
  // The file of the selected profile: run directory / (name + ".ini").
  std::filesystem::path ProfilePath() const;

 private:
  // A profile's file and the selector's change count it was last taken at. Kept, one per profile
  // file, for the reader's life, so a read that finds the selection unchanged takes no lock.
  struct Taken {
    std::atomic<uint64_t> selection{0};
    std::shared_ptr<IniFile> file;
  };

  MainWindow& window_;
  std::mutex mu_;  // for a change of selection
  std::atomic<Taken*> current_{nullptr};
  std::map<std::filesystem::path, std::unique_ptr<Taken>> taken_;  // mu_ held
};

}  // namespace qelvo
