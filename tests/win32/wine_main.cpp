// The Wine tests' runner: one world (X server and Wine prefix) for every test of the run.
#include <gtest/gtest.h>

#include "win32/wine_world.h"

namespace {

class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { qelvo::test::WineWorld::Make(); }
  void TearDown() override { qelvo::test::WineWorld::Unmake(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new WineEnvironment);
  return RUN_ALL_TESTS();
}
