// The option profiles as the controller keeps them: one GBK ini file per profile name listed in
// "pz.ini", options in section "运行配置", written one key at a time under the file's lock.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace qelvo::console {

inline constexpr const char* kProfileSection = "运行配置";

// The file of a listed profile; empty when `name` is not in the list of "pz.ini" or is no plain
// file name of the run directory.
std::filesystem::path ProfileFile(const std::filesystem::path& run_dir, std::string_view name);

// The values of the catalogue's options in the profile (missing keys left out).
std::map<std::string, std::string> ReadProfile(const std::filesystem::path& profile_file);

// Checks `values` against the catalogue (known keys; "0" or "1" for check boxes and radio
// buttons, at most one "1" per radio group; an index of the list for choice lists; a whole
// number in range for number fields) and writes them in the catalogue's order. Returns the
// reason in Chinese when nothing was written, empty on success.
std::string SaveProfile(const std::filesystem::path& profile_file,
                        const std::map<std::string, std::string>& values);

// Sets the profile "配置" of `instance` in the command file; the profile must be listed.
std::string AssignProfile(const std::filesystem::path& run_dir, std::string_view instance,
                          std::string_view profile);

}  // namespace qelvo::console
