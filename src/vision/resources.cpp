#include "vision/resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "vision/bmp.h"
#include "vision/dictionary.h"

namespace qelvo::vision {

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  // The path is UTF-8 on every system (a narrow path on Windows would be read in the ANSI code
  // page, and template names are Chinese).
  std::ifstream in(std::filesystem::path(
                       std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size())),
                   std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void Resources::SetPath(std::string directory) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '/';
  directory_ = std::move(directory);
}

void Resources::SetDict(int index, const std::string& file) {
  if (index != 0) return;
  dict_file_ = file;
  dict_loaded_ = false;
  dictionary_.clear();
}

std::string Resources::PathOf(const std::string& name) const {
  const bool absolute =
      (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
  return absolute ? name : directory_ + name;
}

void Resources::Say(const std::string& line) const {
  if (notice_) notice_(line);
}

const Template* Resources::Pic(const std::string& name) {
  auto it = pics_.find(name);
  if (it != pics_.end()) return it->second.get();
  std::unique_ptr<Template> t;
  std::string bytes;
  if (!ReadFileBytes(PathOf(name), bytes)) {
    Say("图片无法读取：" + name + "（missing or unreadable）");
  } else {
    Decoded d = DecodeBmp({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    if (!d.ok())
      Say("图片无法使用：" + name + "（" + d.error + "）");
    else
      t = std::make_unique<Template>(std::move(d.image));
  }
  return pics_.emplace(name, std::move(t)).first->second.get();
}

const std::vector<Glyph>& Resources::Dictionary() {
  if (dict_loaded_) return dictionary_;
  dict_loaded_ = true;
  if (dict_file_.empty()) return dictionary_;
  std::string bytes;
  if (!ReadFileBytes(PathOf(dict_file_), bytes)) {
    Say("字库无法读取：" + dict_file_ + "（missing or unreadable）");
    return dictionary_;
  }
  DictionaryText d = ParseDictionary(bytes);
  if (!d.faults.empty())
    Say("字库有 " + std::to_string(d.faults.size()) + " 行无法使用：" + dict_file_ + "（" +
        d.faults.front() + "）");
  dictionary_ = std::move(d.glyphs);
  return dictionary_;
}

void Resources::PutPic(const std::string& name, Image image) {
  pics_[name] = std::make_unique<Template>(std::move(image));
}

void Resources::PutDictionary(std::vector<Glyph> glyphs) {
  dictionary_ = std::move(glyphs);
  dict_loaded_ = true;
}

}  // namespace qelvo::vision
