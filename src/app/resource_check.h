// The check of a player's resource folder ("zrth") against the manifest of what the script
// searches: every template file there and readable as a 24- or 32-bit bitmap, every word with a
// glyph in the dictionary.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo {

// The resource folder beside the program, and the dictionary's file name in it.
inline constexpr const char* kResourceFolderName = "zrth";
inline constexpr const char* kDictionaryName = "qelvo.txt";
// The list of what is missing, written beside the program at start-up.
inline constexpr const char* kMissingListName = "缺少的资源.txt";

struct ResourceFolderCheck {
  int pictures = 0;                  // the manifest's pictures
  int words = 0;                     // the manifest's words
  std::vector<std::string> missing;  // "缺少图片：X.bmp（不存在）" and the like, in order
  int missing_pictures = 0;          // missing, unreadable or not a usable bitmap
  int missing_words = 0;             // no glyph in the dictionary
  std::string dictionary_fault;      // why the dictionary cannot be read; empty when it can
  std::set<std::string, std::less<>> missing_names;  // the pictures counted as missing
  bool complete() const { return missing.empty(); }
};

// Checks `folder` (the pictures) and `dictionary` (our glyph file; an empty path is the folder's
// kDictionaryName).
ResourceFolderCheck CheckResourceFolder(const std::filesystem::path& folder,
                                        std::filesystem::path dictionary = {});

// One line for the log when the folder is incomplete: the counts and where the list was written
// (the list holds one line per missing thing). Empty when the folder is complete. The list is
// written to `list_file`; when it cannot be written the line says so.
std::string ReportIncompleteResources(const ResourceFolderCheck& check,
                                      const std::filesystem::path& folder,
                                      const std::filesystem::path& list_file);

// At start-up: checks the run directory's resource folder; when it is incomplete, writes the list
// beside the program (kMissingListName) and says so in one line through `log`.
void LogIncompleteResources(const ResourceFolderCheck& check, const std::filesystem::path& run_dir,
                            const std::function<void(std::string_view)>& log);

// The notice of our engine, without the lines the start-up line has said already (a picture of the
// list that cannot be read, the dictionary that cannot be read): one line for a missing folder,
// not one per picture.
std::function<void(std::string_view)> WithoutListed(
    std::shared_ptr<const ResourceFolderCheck> check, std::function<void(std::string_view)> notice);

}  // namespace qelvo
