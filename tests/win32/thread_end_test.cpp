// Threads of our Windows builds that have searched and waited end cleanly: what a thread keeps
// between searches, and its wait events, are given back without freeing anything twice. A run's
// worker is such a thread, and one that freed what it should not broke the heap at the run's end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "win32/wine_helpers.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WineThreads : public WineCase {};

// The heap's checks fill freed memory and say so when a block that is not one is given back: an
// end that frees the thread's storage before its contents shows as lines of the heap's warnings.
TEST_P(WineThreads, AThreadThatSearchedAndWaitedEndsWithoutFreeingAnythingTwice) {
  const fs::path out = world_->base() / ("thread-ends-" + GetParam().name + ".txt");
  const fs::path errors = world_->base() / ("thread-ends-" + GetParam().name + ".err");
  fs::remove(out);
  std::string command = "WINEDEBUG=warn+heap exec";
  for (const std::string& a : Tool({"thread-ends", WindowsPath(out), "20"}))
    command += " '" + a + "'";
  command += " 2>'" + errors.string() + "'";
  ASSERT_EQ(world_->Run({"/bin/sh", "-c", command}, 120s), 0) << ReadFile(out);
  EXPECT_EQ(ReadFile(out), "ended 20 found 80");
  std::istringstream lines(ReadFile(errors));
  int heap = 0;
  std::string first;
  for (std::string line; std::getline(lines, line);)
    if (line.find(":heap:") != std::string::npos && heap++ == 0) first = line;
  EXPECT_EQ(heap, 0) << "the heap's first word: " << first;
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineThreads, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
