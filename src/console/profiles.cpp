#include "console/profiles.h"

#include <algorithm>
#include <set>

#include "app/log_folder.h"
#include "console/fleet.h"
#include "core/file_read.h"
#include "core/ini.h"
#include "script/option_catalogue.h"

namespace qelvo::console {
namespace {

bool WholeNumber(const std::string& v, int& out) {
  if (v.empty() || v.size() > 9) return false;
  size_t i = v[0] == '-' ? 1 : 0;
  if (i == v.size()) return false;
  for (size_t k = i; k < v.size(); ++k)
    if (v[k] < '0' || v[k] > '9') return false;
  out = std::stoi(v);
  return true;
}

bool Listed(const std::filesystem::path& run_dir, std::string_view profile) {
  const std::vector<std::string> list = ListProfiles(run_dir);
  return std::find(list.begin(), list.end(), profile) != list.end();
}

}  // namespace

std::filesystem::path ProfileFile(const std::filesystem::path& run_dir, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || SafeFileName(name) != name ||
      name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return {};
  if (!Listed(run_dir, name)) return {};
  return run_dir / PathFromUtf8(std::string(name) + ".ini");
}

std::map<std::string, std::string> ReadProfile(const std::filesystem::path& profile_file) {
  std::map<std::string, std::string> out;
  const FileRead r = ReadWholeFile(profile_file, kIniSizeLimit);
  if (!r.ok()) return out;
  for (const OptionSpec& o : OptionCatalogue()) {
    std::optional<std::string> v = IniFindInText(r.bytes, kProfileSection, o.key);
    if (v) out[std::string(o.key)] = std::move(*v);
  }
  return out;
}

std::string SaveProfile(const std::filesystem::path& profile_file,
                        const std::map<std::string, std::string>& values) {
  std::set<std::string> groups_on;
  for (const auto& [key, value] : values) {
    const OptionSpec* o = FindOption(key);
    if (!o) return "没有这个选项：" + key;
    int n = 0;
    switch (o->kind) {
      case OptionKind::kCheckbox:
      case OptionKind::kRadio:
        if (value != "0" && value != "1") return key + " 只能是 0 或 1";
        if (o->kind == OptionKind::kRadio && value == "1" &&
            !groups_on.insert(std::string(o->group)).second)
          return "单选组 " + std::string(o->group) + " 只能选一个";
        break;
      case OptionKind::kCombo:
        if (!WholeNumber(value, n) || n < 0 || n >= static_cast<int>(o->values.size()))
          return key + " 不是列表中的一项";
        break;
      case OptionKind::kEdit:
        if (!WholeNumber(value, n) || n < o->min || n > o->max)
          return key + " 应是 " + std::to_string(o->min) + " 到 " + std::to_string(o->max) +
                 " 的整数";
        break;
    }
  }
  for (const OptionSpec& o : OptionCatalogue()) {
    const auto it = values.find(std::string(o.key));
    if (it == values.end()) continue;
    if (!IniWrite(profile_file, kProfileSection, o.key, it->second)) return "写入配置文件失败";
  }
  return {};
}

std::string AssignProfile(const std::filesystem::path& run_dir, std::string_view instance,
                          std::string_view profile) {
  if (!Listed(run_dir, profile)) return "配置列表中没有 " + std::string(profile);
  if (instance.empty() || !IniSectionNameUsable(instance)) return "窗口名不可用";
  if (!IniWrite(run_dir / "zh.ini", instance, "配置", profile)) return "写入 zh.ini 失败";
  return {};
}

}  // namespace qelvo::console
