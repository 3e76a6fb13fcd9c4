#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace qelvo {
namespace {

struct Pair {
  const char* utf8;
  const char* gbk;
};

// Characters as code page 936 holds them on Windows, including the single byte 0x80 (the euro sign)
// and the extension characters whose trail bytes are ASCII letters and brackets.
const Pair kPairs[] = {
    {"", ""},
    {"abc=1 [x]", "abc=1 [x]"},
    {"运行配置", "\xd4\xcb\xd0\xd0\xc5\xe4\xd6\xc3"},
    {"选择框_飞鞋", "\xd1\xa1\xd4\xf1\xbf\xf2_\xb7\xc9\xd0\xac"},
    {"，！", "\xa3\xac\xa3\xa1"},
    {"丄乤",
     "\x81"
     "A"
     "\x81"
     "a"},
    {"慮", "\x91]"},
    {"€", "\x80"},
    {"a名b",
     "a\xc3\xfb"
     "b"},
};

TEST(Text, GbkAndUtf8ConvertBothWays) {
  for (const Pair& p : kPairs) {
    EXPECT_EQ(Utf8ToGbk(p.utf8), p.gbk) << p.utf8;
    EXPECT_EQ(GbkToUtf8(p.gbk), p.utf8) << p.utf8;
  }
}

TEST(Text, LongTextConvertsWhole) {
  // Longer than any single conversion buffer, with characters of one, two and three bytes.
  std::string utf8;
  for (int i = 0; i < 5000; ++i) utf8 += i % 3 == 0 ? "a" : i % 3 == 1 ? "名" : "，";
  const std::string gbk = Utf8ToGbk(utf8);
  EXPECT_EQ(gbk.size(), 1667u * 1 + 1667u * 2 + 1666u * 2);
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

TEST(Text, UnconvertibleInputIsMarkedAndTheRestKept) {
  const Pair to_gbk[] = {
      {"a\xF0\x9F\x98\x80"
       "b",
       "a?b"},  // an emoji: GBK cannot hold it
      {"a\xC3"
       "b",
       "a?b"},                  // a cut UTF-8 sequence does not swallow the next letter
      {"\xE5\x90", "?"},        // cut at the end
      {"\x80名", "?\xc3\xfb"},  // a stray continuation byte
  };
  for (const Pair& p : to_gbk) EXPECT_EQ(Utf8ToGbk(p.utf8), p.gbk) << p.gbk;

  const Pair to_utf8[] = {
      {"a\xEF\xBF\xBD", "a\xff"},          // not a GBK byte
      {"\xEF\xBF\xBD", "\x81"},            // a lead byte cut at the end
      {"\xEF\xBF\xBD x", "\x81 x"},        // a lead byte before a byte that cannot trail
      {"名\xEF\xBF\xBD", "\xc3\xfb\xc3"},  // a whole character, then a cut one
  };
  for (const Pair& p : to_utf8) EXPECT_EQ(GbkToUtf8(p.gbk), p.utf8) << p.utf8;
}

TEST(Text, EqualsAsciiNoCaseFoldsOnlyAsciiLetters) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Key", "kEY", true}, {"选择框_A", "选择框_a", true},
      {"k", "k ", false},   {"[", "{", false},
      {"@", "`", false},    {"Ä", "ä", false},
      {"", "", true},       {"a", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualsAsciiNoCase(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST(Text, TrimBlanksTakesSpacesAndTabsOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  a b \t", "a b"}, {"\t\t", ""}, {"", ""}, {"\r\na\r\n", "\r\na\r\n"}, {"　名　", "　名　"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qelvo
