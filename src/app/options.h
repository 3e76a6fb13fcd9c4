// Option profiles. The controller lists the profiles in "pz.ini"; each profile is an ini file
// beside the program whose section "运行配置" holds the options. Options are read from the file
// at every call, so a change of the file or of the selected profile counts at the next read.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/main_window.h"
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
  MainWindow& window_;
};

}  // namespace qelvo
