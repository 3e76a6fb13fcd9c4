// The template bitmaps and the dictionary of a run, each read once and kept. A file that is
// missing, broken or no file at all (a directory, a pipe, a huge file: core/file_read.h) is said
// once through `notice`, with the reason, and then simply matches nothing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vision/search.h"

namespace qelvo::vision {

class Resources {
 public:
  using Notice = std::function<void(std::string_view)>;
  explicit Resources(Notice notice = {}) : notice_(std::move(notice)) {}

  // The directory file names are taken from (kept as given; a "\" or "/" is added when missing).
  void SetPath(std::string directory);
  // Dictionary 0 serves the text searches; other indexes are accepted and not used.
  void SetDict(int index, const std::string& file);

  // The template of `name`, or null when it cannot be read.
  const Template* Pic(std::string_view name);
  const std::vector<Glyph>& Dictionary();
  // The glyphs of the words of the list `words` ("a|b"), in order, each word with every glyph the
  // dictionary has for it in file order, into `out` (cleared first).
  void GlyphsOf(std::string_view words, std::vector<const Glyph*>& out);

  // For pictures and glyphs made in memory (the pixel simulation, the benchmarks, tests).
  void PutPic(const std::string& name, Image image);
  void PutDictionary(std::vector<Glyph> glyphs);

 private:
  std::string PathOf(std::string_view name) const;
  void IndexWords();
  void Say(const std::string& line) const;

  Notice notice_;
  std::string directory_;
  std::string dict_file_;
  bool dict_loaded_ = false;
  std::vector<Glyph> dictionary_;
  // The dictionary's glyphs by word, made with the dictionary.
  std::map<std::string, std::vector<const Glyph*>, std::less<>> by_word_;
  std::map<std::string, std::unique_ptr<Template>, std::less<>> pics_;  // null: unusable
};

}  // namespace qelvo::vision
