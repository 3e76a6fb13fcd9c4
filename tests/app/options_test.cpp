/*
 * Writes pz.ini and profile files into a scratch folder and checks how the window's profile
 * selector and the options read from them follow those files. FillProfileList and RefreshProfiles
 * turn the name list of pz.ini into selector items; ProfileOptions then takes the selected item as
 * the name of the .ini file to read. File contents are GBK, while file names, selector items and
 * the keys passed to ReadOption are UTF-8, so the byte escapes differ between the two.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scratch_dir.h"
#include "core/text.h"

namespace qelvo {
namespace {

using test::ScratchDir;
using test::WriteBytes;

// GBK bytes of the section of every profile, 运行配置.
#define GBK_RUN_CONFIG "\xd4\xcb\xd0\xd0\xc5\xe4\xd6\xc3"

std::vector<std::string> Items(const MainWindow& w) {
  std::vector<std::string> items;
  for (int i = 0; i < w.ComboCount(); ++i) items.push_back(w.ComboItem(i));
  return items;
}

// "pz.ini" as the controller writes it: GBK, CR LF.
void WritePz(const ScratchDir& dir, const std::string& names_gbk) {
  // The names go in raw, so quotes, doubled bars and blanks reach the code under test exactly as a
  // case spells them.
  WriteBytes(dir / "pz.ini", "[qbpz]\r\n\xb5\xb1\xc7\xb0\xb4\xb0\xbf\xda=w1\r\nname=" + names_gbk +
                                 "\r\n");  // 当前窗口=w1
}

// Member order matters: window is built from dir and clock, so both must be declared before it.
class Options : public ::testing::Test {
 protected:
  ScratchDir dir;
  VirtualClock clock{FromLocalTime(2026, 12, 13, 20, 0, 0)};
  MainWindow window{dir.path(), clock};
};

// Empty pieces and pieces equal to "1" are dropped, as are repeats of these. In "11|甲 1| 1" the
// whole piece is compared without trimming, so " 1" survives with its blank.
TEST_F(Options, FillSplitsTheNamesAndSelectsTheFirst) {
  const struct {
    const char* names_gbk;
    std::vector<std::string> items;
  } cases[] = {
      {"1|\xc3\xfb\xd7\xd6|", {"名字"}},           // 1|名字|
      {"\xbc\xd7|\xd2\xd2", {"甲", "乙"}},         // 甲|乙
      {"1||1|\xbc\xd7||", {"甲"}},                 // 1||1|甲||
      {"11|\xbc\xd7 1| 1", {"11", "甲 1", " 1"}},  // 11|甲 1| 1: only "1" is skipped
      {"\"\xbc\xd7|\xd2\xd2\"", {"甲", "乙"}},     // quoted as a whole
  };
  for (const auto& c : cases) {
    WritePz(dir, c.names_gbk);
    // One window serves the whole table, so each case starts from an empty selector.
    window.ComboClear();
    FillProfileList(window);
    EXPECT_EQ(Items(window), c.items) << GbkToUtf8(c.names_gbk);
    EXPECT_EQ(window.ComboSelected(), 0);
  }
}

// An empty value, a blank one and an absent file must have the same effect: items and selection
// stay untouched.
TEST_F(Options, FillWithNothingToAddLeavesTheSelectorAsItIs) {
  const char* const kNothing[] = {"", "   ", nullptr};  // nullptr: no pz.ini at all
  for (const char* names : kNothing) {
    if (names)
      WritePz(dir, names);
    else
      test::RemoveFile(dir / "pz.ini");
    window.ComboClear();
    window.ComboAdd("旧");
    window.ComboAdd("旧二");
    // The second item is selected because a fill that wrongly reset the selection to 0 would
    // otherwise go unnoticed.
    window.ComboSelect(1);
    FillProfileList(window);
    EXPECT_EQ(Items(window), (std::vector<std::string>{"旧", "旧二"}));
    EXPECT_EQ(window.ComboSelected(), 1);
  }
  // Only placeholders: nothing is added and nothing can be selected.
  WritePz(dir, "1|1|");
  window.ComboClear();
  FillProfileList(window);
  EXPECT_EQ(window.ComboCount(), 0);
  EXPECT_EQ(window.ComboSelected(), -1);
}

TEST_F(Options, RefreshStartsOverFromTheFile) {
  WritePz(dir, "\xbc\xd7|\xd2\xd2");  // 甲|乙
  FillProfileList(window);
  window.ComboSelect(1);
  WritePz(dir, "\xd2\xd2|\xbc\xd7|\xc3\xfb\xd7\xd6");  // 乙|甲|名字
  RefreshProfiles(window);
  EXPECT_EQ(Items(window), (std::vector<std::string>{"乙", "甲", "名字"}));
  EXPECT_EQ(window.ComboSelected(), 0);

  // Here an empty list does empty the selector, whereas FillProfileList alone would have kept the
  // old items.
  WritePz(dir, "");
  RefreshProfiles(window);
  EXPECT_EQ(window.ComboCount(), 0);
  EXPECT_EQ(window.ComboSelected(), -1);
  EXPECT_EQ(window.SelectedProfile(), "");
}

// Blanks around an unquoted value are trimmed, so "d= 1 " reads "1" and is on; quotes keep them,
// so b reads " 1" and is off. Key "A" finds "a", as case is ignored.
TEST_F(Options, OnlyExactlyOneIsOn) {
  WriteBytes(dir / "\xe7\x94\xb2.ini",  // 甲.ini
             "[" GBK_RUN_CONFIG
             "]\r\n"
             "a=1\r\n"
             "b=\" 1\"\r\n"
             "c=\"1 \"\r\n"
             "d= 1 \r\n"
             "e=0\r\n"
             "f=\r\n"
             "g=11\r\n"
             "h=\"1\"\r\n"
             "\xbd\xf0\xb1\xd2=\xca\xc7\r\n");  // 金币=是
  window.ComboAdd("甲");
  window.ComboSelect(0);
  ProfileOptions options(window);
  const struct {
    const char* key;
    const char* value;
    bool on;
  } cases[] = {
      {"a", "1", true},  {"b", " 1", false},    {"c", "1 ", false},     {"d", "1", true},
      {"e", "0", false}, {"f", "", false},      {"g", "11", false},     {"h", "1", true},
      {"A", "1", true},  {"金币", "是", false}, {"missing", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(options.ReadOption(c.key), c.value) << c.key;
    EXPECT_EQ(options.IsOn(c.key), c.on) << c.key;
  }
}

TEST_F(Options, MissingProfileFileTurnsEverythingOff) {
  // No item selected names the file ".ini"; a name without a file is just as empty.
  WriteBytes(dir / "\xe7\x94\xb2.ini", "[" GBK_RUN_CONFIG "]\r\na=1\r\n");  // 甲.ini
  // 甲.ini holds a=1 but is not selected, so a true result would mean that options were read from
  // the wrong profile.
  ProfileOptions options(window);
  EXPECT_EQ(options.ProfilePath(), dir.path() / ".ini");
  EXPECT_FALSE(options.IsOn("a"));
  window.ComboAdd("乙");
  window.ComboSelect(0);
  EXPECT_EQ(options.ProfilePath(), dir.path() / "乙.ini");
  EXPECT_EQ(options.ReadOption("a"), "");
  EXPECT_FALSE(options.IsOn("a"));
}

// One ProfileOptions object lives through a change of selection, a rewrite and a removal of the
// file; a value cached at any of these points would fail the next check.
TEST_F(Options, EveryReadSeesTheSelectionAndTheFileAsTheyAreNow) {
  WriteBytes(dir / "\xe7\x94\xb2.ini", "[" GBK_RUN_CONFIG "]\r\na=1\r\n");  // 甲.ini
  WriteBytes(dir / "\xe4\xb9\x99.ini", "[" GBK_RUN_CONFIG "]\r\na=0\r\n");  // 乙.ini
  window.ComboAdd("甲");
  window.ComboAdd("乙");
  window.ComboSelect(0);
  ProfileOptions options(window);
  EXPECT_TRUE(options.IsOn("a"));
  window.ComboSelect(1);
  EXPECT_FALSE(options.IsOn("a"));
  // The controller rewrites the profile in force.
  WriteBytes(dir / "\xe4\xb9\x99.ini", "[" GBK_RUN_CONFIG "]\r\na=1\r\n");
  EXPECT_TRUE(options.IsOn("a"));
  test::RemoveFile(dir / "\xe4\xb9\x99.ini");
  EXPECT_FALSE(options.IsOn("a"));
}

}  // namespace
}  // namespace qelvo
