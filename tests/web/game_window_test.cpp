/*
 * Checks the depth-first search for a browser's rendering window and the clean-up script that is
 * run in the window found. Window trees are flat lists of rows in FakeTree, which the search walks
 * by class name, first child and next sibling. A table of trees drives the search cases, and the
 * handles FakeTree noted show how far a search went. RecordingHost keeps each script call in place
 * of a browser, so the target window and the text can be compared. The last test takes the script
 * apart line by line.
 */
#include "web/game_window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qelvo {
namespace {

const char* const kIe = "Internet Explorer_Server";

// A window tree written as a list of (handle, parent, class) in the system's order of children.
class FakeTree : public WindowTree {
 public:
  struct Row {
    int64_t hwnd, parent;
    std::string cls;
  };
  explicit FakeTree(std::vector<Row> rows) : rows_(std::move(rows)) {}

  // Notes each handle before looking it up, so unknown ones are recorded too; they give an empty
  // name, which matches no class.
  std::string ClassName(int64_t hwnd) override {
    asked.push_back(hwnd);
    for (const Row& r : rows_)
      if (r.hwnd == hwnd) return r.cls;
    return {};
  }
  int64_t FirstChild(int64_t hwnd) override {
    for (const Row& r : rows_)
      if (r.parent == hwnd) return r.hwnd;
    return 0;
  }
  // First passes the window's own row, then returns the next row with the same parent, skipping
  // rows of other branches in between. With rows 2, 5 and 3 under parents 1, 1 and 2, window 2
  // gives 5 and window 5 gives 0.
  int64_t NextSibling(int64_t hwnd) override {
    int64_t parent = -1;
    bool after = false;
    for (const Row& r : rows_) {
      if (r.hwnd == hwnd) {
        parent = r.parent;
        after = true;
      } else if (after && r.parent == parent) {
        return r.hwnd;
      }
    }
    return 0;
  }
  std::vector<int64_t> asked;

 private:
  std::vector<Row> rows_;
};

struct FindCase {
  const char* name;
  std::vector<FakeTree::Row> tree;  // the search starts at window 1
  // 0 when no window in the tree has the class.
  int64_t found;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const FindCase& c, std::ostream* os) {
  *os << c.name;
}

const FindCase kFindCases[] = {
    {"TheWindowItself", {{1, 0, kIe}}, 1},
    {"FirstChildAtTheFirstLevel", {{1, 0, "AtlAxWin"}, {2, 1, kIe}, {3, 1, kIe}}, 2},
    {"ThreeLevelsDeep",
     {{1, 0, "AtlAxWin"}, {2, 1, "Shell Embedding"}, {3, 2, "Shell DocObject View"}, {4, 3, kIe}},
     4},
    // Depth-first: the first child's whole subtree is searched before its next sibling.
    {"DeepInTheFirstBranchBeforeALaterSibling",
     {{1, 0, "AtlAxWin"}, {2, 1, "Shell Embedding"}, {5, 1, kIe}, {3, 2, "View"}, {4, 3, kIe}},
     4},
    {"SiblingsInTheSystemsOrder",
     {{1, 0, "AtlAxWin"}, {7, 1, "Other"}, {3, 1, kIe}, {2, 1, kIe}},
     3},
    // Class names compare exactly.
    {"CaseAndBlanksCount",
     {{1, 0, "AtlAxWin"},
      {2, 1, "internet explorer_server"},
      {3, 1, "Internet Explorer_Server "},
      {4, 1, "Internet Explorer_Serve"}},
     0},
    {"NoneBelow", {{1, 0, "AtlAxWin"}, {2, 1, "Shell Embedding"}}, 0},
};

class FindIeServerWindowTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindIeServerWindowTest, FindsTheFirstRenderingWindowDepthFirst) {
  FakeTree tree(GetParam().tree);
  EXPECT_EQ(FindIeServerWindow(tree, 1), GetParam().found);
}

// The case names become part of the test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Trees, FindIeServerWindowTest, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindIeServerWindowTest, StopsAtTheFirstMatchWithoutLookingFurther) {
  FakeTree tree({{1, 0, "AtlAxWin"}, {2, 1, kIe}, {3, 1, "Later"}, {4, 3, kIe}});
  EXPECT_EQ(FindIeServerWindow(tree, 1), 2);
  // Windows 3 and 4 come after the match in search order, so every handle asked about must be
  // below 3.
  for (int64_t hwnd : tree.asked) EXPECT_LT(hwnd, 3) << "looked at window " << hwnd;
}

class RecordingHost : public PageScriptHost {
 public:
  void RunPageScript(int64_t ie_server, const std::string& script) override {
    runs.push_back({ie_server, script});
  }
  std::vector<std::pair<int64_t, std::string>> runs;
};

TEST(PageCleanupTest, RunsTheScriptInTheRenderingWindowOrInWindowZero) {
  FakeTree tree({{10, 0, "AtlAxWin"}, {11, 10, "Shell Embedding"}, {12, 11, kIe}, {20, 0, "X"}});
  RecordingHost host;
  CleanUpPage(tree, host, 10);
  // A browser without a rendering window still gets the call, with window 0: nothing changes.
  CleanUpPage(tree, host, 20);
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.runs[0].first, 12);
  EXPECT_EQ(host.runs[1].first, 0);
  EXPECT_EQ(host.runs[0].second, PageCleanupScript());
  EXPECT_EQ(host.runs[1].second, PageCleanupScript());
}

TEST(PageCleanupTest, ScriptIsFourLinesJoinedByCrLfWithNoneAfterTheLast) {
  const std::string& script = PageCleanupScript();
  std::vector<std::string> lines;
  size_t start = 0;
  // Each round cuts one line and moves past the two characters of its CR LF.
  for (size_t at; (at = script.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(script.substr(start, at - start));
  // Takes what follows the last CR LF. A break at the very end would add an empty fifth piece here
  // and fail the count.
  lines.push_back(script.substr(start));
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.empty());
    // Catches a lone CR or LF, which the split above leaves inside a line.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  }
  // What each line does to the page.
  EXPECT_NE(lines[0].find("className==\"bar-box\""), std::string::npos);
  EXPECT_NE(lines[0].find("break;"), std::string::npos);
  EXPECT_NE(lines[1].find("\"padding-top: 0px\""), std::string::npos);
  EXPECT_NE(lines[2].find("side.style.width=1084+\"px\";"), std::string::npos);
  EXPECT_NE(lines[3].find("side.style.height=650+\"px\";"), std::string::npos);
}

}  // namespace
}  // namespace qelvo
