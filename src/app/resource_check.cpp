/*
 * Compares a resource folder with the manifest and turns the gaps into text. CheckResourceFolder
 * collects the counts, the names and one line per gap; ReportIncompleteResources writes those
 * lines to a file and condenses them into one sentence, which LogIncompleteResources hands to a
 * log. WithoutListed then uses the same check result to drop later notices about gaps that
 * sentence has covered.
 */
#include "app/resource_check.h"

#include <fstream>
#include <set>

#include "core/file_read.h"
#include "core/text.h"
#include "script/resource_manifest.h"
#include "vision/bmp.h"
#include "vision/dictionary.h"

namespace qelvo {
namespace {

// In C++20 u8string() yields char8_t, which std::string does not take, so the bytes are copied
// across one by one.
std::string Utf8Of(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

// Why a template file cannot serve; empty when it can.
std::string PictureFault(const std::filesystem::path& file) {
  const FileRead read = ReadWholeFile(file);
  if (!read.ok()) return read.reason;
  const std::string& b = read.bytes;
  // The size is tested first: 30 bytes is the least that holds offsets 28 and 29, read next.
  if (b.size() < 30 || b[0] != 'B' || b[1] != 'M') return "不是 BMP 位图";
  // The depth is stored low byte first, so 0x18 0x00 gives 24. Without the unsigned casts a byte
  // from 0x80 up could turn negative and spoil the OR.
  const int bits = static_cast<uint8_t>(b[28]) | (static_cast<uint8_t>(b[29]) << 8);
  if (bits != 24 && bits != 32) return "是 " + std::to_string(bits) + " 位位图，要 24 或 32 位";
  // A good header can still precede pixels that do not decode, so the whole file is decoded and
  // only the error is kept.
  const vision::Decoded d =
      vision::DecodeBmp({reinterpret_cast<const uint8_t*>(b.data()), b.size()});
  if (!d.ok()) return d.error;
  return {};
}

}  // namespace

ResourceFolderCheck CheckResourceFolder(const std::filesystem::path& folder,
                                        std::filesystem::path dictionary) {
  if (dictionary.empty()) dictionary = folder / kDictionaryName;
  ResourceFolderCheck c;
  for (const ResourceSpec& r : ResourceManifest()) {
    if (r.kind != ResourceKind::kPicture) continue;
    ++c.pictures;
    const std::string fault = PictureFault(folder / PathFromUtf8(r.name));
    if (fault.empty()) continue;
    ++c.missing_pictures;
    // The name is stored as the manifest spells it, because WithoutListed looks up the name cut
    // from a notice here.
    c.missing_names.emplace(r.name);
    c.missing.push_back("缺少图片：" + std::string(r.name) + "（" + fault + "）");
  }
  std::set<std::string, std::less<>> glyphs;
  const FileRead dict = ReadWholeFile(dictionary);
  if (dict.ok()) {
    for (const vision::Glyph& g : vision::ParseDictionary(dict.bytes).glyphs) glyphs.insert(g.word);
  } else {
    // The glyph set stays empty in this case, so every word below counts as missing too: with 5
    // words, the list gets one line for the dictionary and 5 for the words.
    c.dictionary_fault = dict.reason;
    c.missing.push_back("字库无法读取：" + Utf8Of(dictionary) + "（" + dict.reason + "）");
  }
  for (const ResourceSpec& r : ResourceManifest()) {
    if (r.kind != ResourceKind::kWord) continue;
    ++c.words;
    if (glyphs.count(r.name)) continue;
    ++c.missing_words;
    c.missing.push_back("字库没有字：" + std::string(r.name));
  }
  return c;
}

std::string ReportIncompleteResources(const ResourceFolderCheck& check,
                                      const std::filesystem::path& folder,
                                      const std::filesystem::path& list_file) {
  if (check.complete()) return {};
  std::string list;
  for (const std::string& line : check.missing) list += line + "\r\n";
  bool written = false;
  {
    // Binary mode keeps Windows from turning "\r\n" into "\r\r\n"; trunc drops the list of an
    // earlier start.
    std::ofstream out(list_file, std::ios::binary | std::ios::trunc);
    out << Utf8ToGbk(list);  // read by the player beside the program, like the ini files
    // Flushing before the test brings out errors that buffering would hide until the file closes.
    // A failed open ends up false here as well.
    written = static_cast<bool>(out.flush());
  }
  std::string line = "资源目录 " + Utf8Of(folder) + " 不全：缺 " +
                     std::to_string(check.missing_pictures) + "/" + std::to_string(check.pictures) +
                     " 张图片、" + std::to_string(check.missing_words) + "/" +
                     std::to_string(check.words) + " 个字";
  if (!check.dictionary_fault.empty())
    line += "（字库 " + std::string(kDictionaryName) + " " + check.dictionary_fault + "）";
  line += written ? "，清单见 " + Utf8Of(list_file) : "，清单无法写到 " + Utf8Of(list_file);
  line += "；缺的图片和字都找不到，脚本照常运行";
  return line;
}

void LogIncompleteResources(const ResourceFolderCheck& check, const std::filesystem::path& run_dir,
                            const std::function<void(std::string_view)>& log) {
  const std::string line = ReportIncompleteResources(check, run_dir / kResourceFolderName,
                                                     run_dir / PathFromUtf8(kMissingListName));
  if (!line.empty()) log(line);
}

std::function<void(std::string_view)> WithoutListed(
    std::shared_ptr<const ResourceFolderCheck> check,
    std::function<void(std::string_view)> notice) {
  // The returned function owns a share of the check result, so it may outlive the caller's copy.
  return [check = std::move(check), notice = std::move(notice)](std::string_view line) {
    constexpr std::string_view kPicture = "图片无法读取：";
    constexpr std::string_view kDictionary = "字库无法读取：";
    if (line.starts_with(kPicture)) {
      std::string_view name = line.substr(kPicture.size());
      // The name ends at the full-width bracket before the reason: "a.bmp（不存在）" becomes "a.bmp".
      // Without a bracket, find gives npos and the whole rest is the name.
      name = name.substr(0, name.find("（"));
      if (check->missing_names.count(name)) return;
    }
    // A dictionary that was readable at the check and fails later still gets its notice.
    if (line.starts_with(kDictionary) && !check->dictionary_fault.empty()) return;
    if (notice) notice(line);
  };
}

}  // namespace qelvo
