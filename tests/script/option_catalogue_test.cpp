#include "script/option_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace qelvo {
namespace {

// Every test of this program that runs a routine fails when the routine asks for a key the
// catalogue lacks: a key misspelt in a routine, or a new option nobody listed.
void FailOnUnknownOption(std::string_view key) {
  ADD_FAILURE() << "a routine read the option \"" << key << "\", which the catalogue lacks";
}
const bool kHookSet = (SetUnknownOptionHook(FailOnUnknownOption), true);

TEST(OptionCatalogue, HoldsEachKeyOnceWithItsKindAndShape) {
  ASSERT_TRUE(kHookSet);
  std::set<std::string_view> keys;
  std::map<OptionKind, int> kinds;
  std::map<std::string_view, std::string_view> group_area;
  for (const OptionSpec& o : OptionCatalogue()) {
    EXPECT_TRUE(keys.insert(o.key).second) << o.key << " twice";
    ++kinds[o.kind];
    EXPECT_FALSE(o.area.empty()) << o.key;
    EXPECT_FALSE(o.description.empty()) << o.key;
    EXPECT_EQ(FindOption(o.key), &o);
    const std::string_view prefix = o.key.substr(0, o.key.find('_'));
    EXPECT_EQ(prefix, OptionKindName(o.kind)) << o.key;
    EXPECT_EQ(o.kind == OptionKind::kRadio, !o.group.empty()) << o.key;
    EXPECT_EQ(o.kind == OptionKind::kCombo, !o.values.empty()) << o.key;
    if (o.kind == OptionKind::kEdit) {
      EXPECT_LT(o.min, o.max) << o.key;
    }
    if (o.kind == OptionKind::kRadio) {
      // A radio group lies in one area and has at least two members.
      const auto it = group_area.emplace(o.group, o.area).first;
      EXPECT_EQ(it->second, o.area) << o.key;
    }
  }
  EXPECT_EQ(keys.size(), 164u);
  EXPECT_EQ(kinds[OptionKind::kCheckbox], 84);
  EXPECT_EQ(kinds[OptionKind::kRadio], 68);
  EXPECT_EQ(kinds[OptionKind::kCombo], 11);
  EXPECT_EQ(kinds[OptionKind::kEdit], 1);
  for (const auto& [group, area] : group_area) {
    int members = 0;
    for (const OptionSpec& o : OptionCatalogue()) members += o.group == group;
    EXPECT_GE(members, 2) << group;
  }
  EXPECT_EQ(FindOption("选择框_边境掌门师太 "), nullptr);
  EXPECT_EQ(FindOption("组合框_选择配置"), nullptr);  // a control of the window, not an option
}

// A key marked as read is named in the script's sources (the field-boss slots 2 to 11 are built
// from their common stem), and a key named there is in the catalogue.
TEST(OptionCatalogue, MatchesTheKeysTheScriptNames) {
  std::string sources;
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(QELVO_SOURCE_DIR "/src/script")) {
    if (!e.is_regular_file() || e.path().filename().string().starts_with("option_catalogue"))
      continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    sources += text.str();
  }
  for (const OptionSpec& o : OptionCatalogue()) {
    if (!o.read) continue;
    const bool slot = o.key.starts_with("组合框_野外BOSS") && o.key != "组合框_野外BOSS1";
    const std::string quoted =
        slot ? std::string("\"组合框_野外BOSS\"") : "\"" + std::string(o.key) + "\"";
    EXPECT_NE(sources.find(quoted), std::string::npos) << o.key;
  }
  for (const std::string_view prefix : {"\"选择框_", "\"单选框_", "\"组合框_", "\"编辑框_"}) {
    for (size_t at = sources.find(prefix); at != std::string::npos;
         at = sources.find(prefix, at + 1)) {
      const size_t end = sources.find('"', at + 1);
      const std::string key = sources.substr(at + 1, end - at - 1);
      if (key == "组合框_野外BOSS") continue;  // the stem of the slot keys
      EXPECT_NE(FindOption(key), nullptr) << key;
    }
  }
}

// An edit field holds a decimal number; anything else counts as 0, the same in every routine.
TEST(OptionCatalogue, AnEditFieldIsADecimalNumberOrZero) {
  const struct {
    std::string_view text;
    int64_t value;
  } cases[] = {{"2", 2},
               {"0", 0},
               {"", 0},
               {"1a", 0},
               {"a1", 0},
               {" 1", 0},
               {"1 ", 0},
               {"-3", -3},
               {"+2", 0},
               {"0x10", 0},
               {"1.5", 0},
               {"007", 7},
               {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(OptionNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace qelvo
