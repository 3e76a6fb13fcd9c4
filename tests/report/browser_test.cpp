// The report page in a real browser: headless Chromium opens the page of a simulated day, the
// timeline has a size, no script error shows, and a screenshot is taken. Skipped on a machine
// without Chromium (`./dev` installs it).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "core/scratch_dir.h"
#include "core/shell.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

using Ran = test::ShellRun;

Ran Shell(const std::string& cmd) {
  return test::RunShell(cmd);
}

std::string Quote(const fs::path& p) {
  return "'" + p.string() + "'";
}

std::string FindChromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    const Ran r = Shell(std::string("command -v ") + name + " 2>/dev/null");
    if (r.status == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
  }
  return {};
}

// The flags that work in a container without a display, a sandbox or a network.
std::string Chromium(const std::string& binary, const fs::path& profile) {
  return "timeout 120 " + binary +
         " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
         " --disable-background-networking --disable-component-update --disable-sync"
         " --hide-scrollbars --user-data-dir=" +
         Quote(profile);
}

TEST(ReportBrowserTest, TheDayPageRendersItsTimelineWithoutScriptErrors) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no chromium on this machine";
  test::ScratchDir dir;
  const fs::path journal = dir / "day.jsonl", page = dir / "day.html", shot = dir / "day.png";
  const std::string bin = QELVO_BINARY;
  ASSERT_EQ(Shell(bin + " sim --journal " + Quote(journal) +
                  " '" QELVO_SOURCE_DIR "/examples/day.json' >/dev/null")
                .status,
            0);
  ASSERT_EQ(
      Shell(bin + " report " + Quote(journal) + " --html " + Quote(page) + " >/dev/null").status,
      0);

  const std::string url = "file://" + page.string();
  const Ran dom = Shell(Chromium(chromium, dir / "profile1") +
                        " --virtual-time-budget=2000 --window-size=1366,900 --dump-dom '" + url +
                        "' 2>/dev/null");
  ASSERT_EQ(dom.status, 0) << dom.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dom.out, m, std::regex("data-timeline=\"(\\d+)x(\\d+)\"")))
      << dom.out.substr(0, 400);
  EXPECT_GT(std::stoi(m[1]), 600);
  EXPECT_GT(std::stoi(m[2]), 20);
  EXPECT_NE(dom.out.find("data-errors=\"\""), std::string::npos);
  EXPECT_NE(dom.out.find("class=\"band farming\""), std::string::npos);

  const Ran screenshot =
      Shell(Chromium(chromium, dir / "profile2") +
            " --enable-logging=stderr --v=0 --window-size=1366,900 --screenshot=" + Quote(shot) +
            " '" + url + "' 2>&1");
  ASSERT_EQ(screenshot.status, 0) << screenshot.out;
  EXPECT_EQ(screenshot.out.find("Uncaught"), std::string::npos) << screenshot.out;
  ASSERT_TRUE(fs::exists(shot)) << screenshot.out;
  EXPECT_GT(fs::file_size(shot), 10000u);
  // QELVO_KEEP_SCREENSHOT=path keeps the picture (the README's is made so).
  if (const char* keep = std::getenv("QELVO_KEEP_SCREENSHOT"))
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace qelvo
