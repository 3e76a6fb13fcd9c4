/*
 * Checks the resource manifest from two sides. A hook, installed while the test program's globals
 * are initialised, compares the searches of running scenes with the manifest's entries, and one
 * test checks the entries themselves. Regions and similarities are turned into text and looked up
 * as whole tokens, so their format must match the manifest's exactly. A mismatch fails whichever
 * test is running at that moment.
 */
#include "script/resource_manifest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "search_log.h"

namespace qelvo {
namespace {

// Compares whole tokens, so "1,2,3,4" is not found in a list that holds only "1,2,3,40". An empty
// list holds nothing, not even an empty token.
bool HasToken(std::string_view list, std::string_view token, char separator = ' ') {
  while (!list.empty()) {
    const size_t blank = list.find(separator);
    if (list.substr(0, blank) == token) return true;
    // Must come before the removal: npos + 1 wraps to 0, nothing would be removed and the loop
    // would never end.
    if (blank == std::string_view::npos) break;
    list.remove_prefix(blank + 1);
  }
  return false;
}

// Every search a test's scene makes names pictures and words of the manifest, with a region, a
// colour and a similarity it lists: a routine that searches something new, or somewhere new,
// fails until tools/make_manifest.py has run. (With QELVO_SEARCH_LOG set the searches are
// written down as well: that is how the manifest is made.)
void CheckSearch(std::string_view verb, Region r, std::string_view what, std::string_view color,
                 float similarity) {
  sim::LogSearch(verb, r, what, color, similarity);
  const ResourceKind kind = verb == "FindPic" ? ResourceKind::kPicture : ResourceKind::kWord;
  // Searches with other verbs are logged above but not checked.
  if (verb != "FindPic" && verb != "FindStrFast" && verb != "HasText") return;
  char region[64];
  std::snprintf(region, sizeof region, "%d,%d,%d,%d", r.x1, r.y1, r.x2, r.y2);
  char sim[8];
  // One decimal, so 0.9f, stored slightly below 0.9, still gives "0.9".
  std::snprintf(sim, sizeof sim, "%.1f", similarity);
  std::string_view rest = what;
  while (!rest.empty()) {
    const size_t bar = rest.find('|');
    std::string_view name = rest.substr(0, bar);
    rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // "a||b" yields an empty name between the bars.
    if (name.empty()) continue;
    const ResourceSpec* entry = FindResource(name, kind);
    std::string fault;
    if (entry == nullptr)
      fault = "is not in the manifest";
    else if (!HasToken(entry->regions, region))
      fault = "is searched in " + std::string(region) + ", which the manifest lacks";
    else if (!HasToken(entry->colors, color, ';'))
      fault = "is searched with " + std::string(color) + ", which the manifest lacks";
    else if (!HasToken(entry->similarities, sim))
      fault = "is searched at similarity " + std::string(sim) + ", which the manifest lacks";
    if (fault.empty()) continue;
    // Shared by all tests of the process: a repeated mismatch fails only the first test that meets
    // it.
    static std::mutex mu;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> lock(mu);
    const std::string line = std::string(verb) + " \"" + std::string(name) + "\" " + fault;
    if (told.insert(line).second) ADD_FAILURE() << line << " (run tools/make_manifest.py)";
  }
}
// The comma operator opens the log before the hook that writes to it is set.
const bool kChecking = (sim::OpenSearchLogFromEnvironment(), SetSearchHook(CheckSearch), true);

TEST(ResourceManifest, ListsEachPictureAndWordOnceWithWhereItIsSearched) {
  ASSERT_TRUE(kChecking);
  std::set<std::pair<int, std::string_view>> names;
  int pictures = 0;
  for (const ResourceSpec& r : ResourceManifest()) {
    EXPECT_TRUE(names.emplace(static_cast<int>(r.kind), r.name).second) << r.name;
    EXPECT_FALSE(r.routines.empty()) << r.name;
    EXPECT_FALSE(r.regions.empty()) << r.name;
    // Compares addresses, so the lookup must return the table's own entry.
    EXPECT_EQ(FindResource(r.name, r.kind), &r);
    pictures += r.kind == ResourceKind::kPicture;
  }
  EXPECT_GE(pictures, 232);
  EXPECT_NE(FindResource("边境击杀1.bmp", ResourceKind::kPicture), nullptr);
  EXPECT_NE(FindResource("掌门师太", ResourceKind::kWord), nullptr);
  EXPECT_EQ(FindResource("掌门师太", ResourceKind::kPicture), nullptr);
}

}  // namespace
}  // namespace qelvo
