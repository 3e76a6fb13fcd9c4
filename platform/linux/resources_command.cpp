/*
 * Lists the pictures and words the script searches for, or checks a folder against that list.
 * ResourcesCommand chooses by the verb and the exact number of arguments. The exit code is 0 for
 * success, 1 for an incomplete folder and 2 for a bad call or a path that is no directory.
 */
#include "resources_command.h"

#include <iostream>
#include <string>

#include "app/resource_check.h"
#include "core/file_read.h"
#include "script/resource_manifest.h"

namespace qelvo {
namespace {

void Usage(std::ostream& out) {
  out << "usage: qelvo-pilot resources list\n"
         "       qelvo-pilot resources check DIR [--dict FILE]\n"
         "  list: every template file and dictionary word the script searches, one a line:\n"
         "        kind (图片/文字), name, routines, regions, colours, similarities (tabs between)\n"
         "  check: what DIR (the zrth folder) lacks: missing or unusable pictures, words without\n"
         "         a glyph in FILE (default DIR/qelvo.txt); exit 1 when anything is missing\n";
}

int List() {
  for (const ResourceSpec& r : ResourceManifest()) {
    std::cout << (r.kind == ResourceKind::kPicture ? "图片" : "文字") << '\t' << r.name << '\t'
              << r.routines << '\t' << r.regions << '\t' << r.colors << '\t' << r.similarities
              << '\n';
  }
  return 0;
}

int Check(const std::string& dir, const std::string& dict) {
  const std::filesystem::path folder = PathFromUtf8(dir);
  // With an error code the test does not throw; a path that cannot be looked up counts as no
  // directory.
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::cerr << "resources check: " << dir << " 不是目录\n";
    return 2;
  }
  // An empty path passes on that no dictionary was named.
  const ResourceFolderCheck c =
      CheckResourceFolder(folder, dict.empty() ? std::filesystem::path() : PathFromUtf8(dict));
  for (const std::string& line : c.missing) std::cout << line << '\n';
  // The usable ones are found by subtraction: 40 pictures with 3 missing print as 37/40.
  std::cout << "图片 " << c.pictures - c.missing_pictures << "/" << c.pictures << " 可用，文字 "
            << c.words - c.missing_words << "/" << c.words << " 有字形"
            << (c.complete() ? "：齐全" : "：不全") << '\n';
  return c.complete() ? 0 : 1;
}

}  // namespace

int ResourcesCommand(int argc, char** argv) {
  // Without a verb the empty text matches no branch and ends in the error below.
  const std::string verb = argc >= 3 ? argv[2] : "";
  if (verb == "--help" || verb == "-h") {
    Usage(std::cout);
    return 0;
  }
  if (verb == "list" && argc == 3) return List();
  // Four arguments are "check DIR" and six add "--dict FILE"; five, a --dict without its file, is
  // refused.
  if (verb == "check" && (argc == 4 || (argc == 6 && std::string(argv[4]) == "--dict")))
    return Check(argv[3], argc == 6 ? argv[5] : "");
  std::cerr << "resources: expected list, or check DIR [--dict FILE] (qelvo-pilot resources "
               "--help)\n";
  return 2;
}

}  // namespace qelvo
