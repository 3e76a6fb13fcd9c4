/*
 * Files are read on first request, not when the path or dictionary name is set. Pic caches by name
 * and Dictionary behind a flag, and both remember failures, so a bad file is reported once.
 * GlyphsOf answers from a word index of pointers into the glyph vector, which must be rebuilt or
 * cleared whenever that vector changes.
 */
#include "vision/resources.h"

#include "core/file_read.h"
#include "vision/bmp.h"
#include "vision/dictionary.h"

namespace qelvo::vision {

void Resources::SetPath(std::string directory) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '/';
  directory_ = std::move(directory);
}

void Resources::SetDict(int index, const std::string& file) {
  if (index != 0) return;
  dict_file_ = file;
  dict_loaded_ = false;
  // Glyphs and index are cleared together, as the index points into the glyphs.
  dictionary_.clear();
  by_word_.clear();
}

std::string Resources::PathOf(std::string_view name) const {
  // A leading slash or a colon in second place, as in "C:", keeps the directory from being put in
  // front.
  const bool absolute =
      (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
  return absolute ? std::string(name) : directory_ + std::string(name);
}

void Resources::Say(const std::string& line) const {
  if (notice_) notice_(line);
}

const Template* Resources::Pic(std::string_view name) {
  auto it = pics_.find(name);
  // The cache goes by the name as given, so a later SetPath affects only names not yet met.
  if (it != pics_.end()) return it->second.get();
  std::unique_ptr<Template> t;
  // The path is UTF-8 on every system (template names are Chinese).
  const FileRead file = ReadWholeFile(PathFromUtf8(PathOf(name)));
  if (!file.ok()) {
    Say("图片无法读取：" + std::string(name) + "（" + file.reason + "）");
  } else {
    const std::string& bytes = file.bytes;
    Decoded d = DecodeBmp({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    if (!d.ok())
      Say("图片无法使用：" + std::string(name) + "（" + d.error + "）");
    else
      t = std::make_unique<Template>(std::move(d.image));
  }
  // A null is stored too, which keeps a bad file from being read and reported again.
  return pics_.emplace(name, std::move(t)).first->second.get();
}

const std::vector<Glyph>& Resources::Dictionary() {
  if (dict_loaded_) return dictionary_;
  // Set before the read, so a failure is not tried again until SetDict resets it.
  dict_loaded_ = true;
  if (dict_file_.empty()) return dictionary_;
  const FileRead file = ReadWholeFile(PathFromUtf8(PathOf(dict_file_)));
  if (!file.ok()) {
    Say("字库无法读取：" + dict_file_ + "（" + file.reason + "）");
    return dictionary_;
  }
  DictionaryText d = ParseDictionary(file.bytes);
  if (!d.faults.empty())
    Say("字库有 " + std::to_string(d.faults.size()) + " 行无法使用：" + dict_file_ + "（" +
        d.faults.front() + "）");
  dictionary_ = std::move(d.glyphs);
  // After the move, so that the pointers lead to the glyphs in their final place.
  IndexWords();
  return dictionary_;
}

void Resources::IndexWords() {
  by_word_.clear();
  for (const Glyph& g : dictionary_) by_word_[g.word].push_back(&g);
}

void Resources::GlyphsOf(std::string_view words, std::vector<const Glyph*>& out) {
  out.clear();
  // Called for its loading alone; it fills the index used below. The pointers handed out last
  // until SetDict or PutDictionary changes the glyphs.
  Dictionary();
  ForEachEntry(words, [&](std::string_view w) {
    auto it = by_word_.find(w);
    if (it != by_word_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  });
}

void Resources::PutPic(const std::string& name, Image image) {
  // Frees the template it replaces, so a pointer Pic gave earlier for this name must not be used
  // afterwards.
  pics_[name] = std::make_unique<Template>(std::move(image));
}

void Resources::PutDictionary(std::vector<Glyph> glyphs) {
  dictionary_ = std::move(glyphs);
  // Marks the glyphs as loaded, or the next Dictionary call would go on to the file.
  dict_loaded_ = true;
  IndexWords();
}

}  // namespace qelvo::vision
