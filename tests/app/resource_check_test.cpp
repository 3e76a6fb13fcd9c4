/*
 * Checks a resource folder against the manifest and follows the result to the user.
 * CheckResourceFolder counts what is missing, LogIncompleteResources turns that into one log line
 * and a list file, and WithoutListed filters later notices that would repeat the list. The tests
 * use a folder that does not exist and a hand-made result with nothing missing.
 */
#include "app/resource_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/scratch_dir.h"
#include "core/text.h"
#include "script/resource_manifest.h"

namespace qelvo {
namespace {

// A folder without the resources: one line with the counts and the list's path; the list holds a
// line for each missing thing, and our engine's per-picture lines for them are dropped.
TEST(ResourceCheck, AMissingFolderIsOneLineAndAListBesideTheProgram) {
  // The subfolder is never created, so the missing counts must equal the totals.
  test::ScratchDir dir;
  const ResourceFolderCheck check = CheckResourceFolder(dir.path() / kResourceFolderName);
  const int pictures = check.pictures, words = check.words;
  EXPECT_EQ(static_cast<size_t>(pictures + words), ResourceManifest().size());
  EXPECT_EQ(check.missing_pictures, pictures);
  EXPECT_EQ(check.missing_words, words);
  std::vector<std::string> lines;
  LogIncompleteResources(check, dir.path(), [&](std::string_view l) { lines.emplace_back(l); });
  const std::string list = (dir.path() / "缺少的资源.txt").string();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "资源目录 " + (dir.path() / "zrth").string() + " 不全：缺 " +
                          std::to_string(pictures) + "/" + std::to_string(pictures) + " 张图片、" +
                          std::to_string(words) + "/" + std::to_string(words) +
                          " 个字（字库 qelvo.txt 不存在），清单见 " + list +
                          "；缺的图片和字都找不到，脚本照常运行");
  std::ifstream in(list, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The list is GBK on disk with CR LF ends; it is converted so that it can be searched with UTF-8
  // literals.
  const std::string utf8 = GbkToUtf8(text.str());
  EXPECT_NE(utf8.find("缺少图片：边境击杀1.bmp（不存在）\r\n"), std::string::npos);
  EXPECT_NE(utf8.find("字库没有字：掌门师太\r\n"), std::string::npos);
  size_t count = 0;
  for (char c : utf8) count += c == '\n';
  // With 10 pictures and 5 words, for example, the list would have 16 lines: one each, plus one
  // for the dictionary file.
  EXPECT_EQ(count, static_cast<size_t>(pictures + words + 1));  // and the dictionary's line

  std::vector<std::string> said;
  // Only two of the four notices get through. A listed picture is silenced for "cannot be read"
  // but not for "cannot be used", since the list does not say that.
  auto notice = WithoutListed(std::make_shared<const ResourceFolderCheck>(check),
                              [&](std::string_view l) { said.emplace_back(l); });
  notice("图片无法读取：边境击杀1.bmp（不存在）");
  notice("字库无法读取：qelvo.txt（不存在）");
  notice("图片无法读取：别的.bmp（不存在）");  // not a picture of the list: still said
  notice("图片无法使用：边境击杀1.bmp（8 位）");
  EXPECT_EQ(said, (std::vector<std::string>{"图片无法读取：别的.bmp（不存在）",
                                            "图片无法使用：边境击杀1.bmp（8 位）"}));
}

// Only the total is set; the missing counts keep their defaults, and neither a log line nor a list
// file may appear.
TEST(ResourceCheck, ACompleteFolderSaysNothing) {
  test::ScratchDir dir;
  ResourceFolderCheck check;
  check.pictures = 3;
  std::vector<std::string> lines;
  LogIncompleteResources(check, dir.path(), [&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "缺少的资源.txt"));
}

}  // namespace
}  // namespace qelvo
