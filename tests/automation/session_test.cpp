// A run's session keeps the plugin object it took; what the table does to the slots must still
// reach the run at its next call.
#include <gtest/gtest.h>

#include <memory>

#include "automation/plugin_table.h"
#include "automation/primitives.h"
#include "core/clock.h"
#include "sim/sim_plugin.h"

namespace qelvo {
namespace {

struct SessionRig {
  VirtualClock clock{0};
  StopToken stop;
  PluginTable table;
  std::weak_ptr<Plugin> first;
  SessionRig() {
    auto p = std::make_shared<sim::SimPlugin>(clock, std::vector<sim::Thing>{});
    first = p;
    table.Add(std::move(p));
    table.Add(std::make_shared<sim::SimPlugin>(clock, std::vector<sim::Thing>{}));
  }
};

TEST(SessionTest, AnEmptiedSlotStopsTheRunAtItsNextCall) {
  struct Case {
    const char* what;
    void (*empty)(PluginTable&);
  };
  const Case cases[] = {
      {"its own slot released", [](PluginTable& t) { t.Release(1); }},
      {"every slot released", [](PluginTable& t) { t.Clear(); }},
  };
  for (const Case& c : cases) {
    SessionRig rig;
    Session s(rig.table, 1, rig.clock, rig.stop);
    EXPECT_EQ(FindColor(s, {0, 0, 10, 10}, "ffffff-000000").x, -1) << c.what;
    c.empty(rig.table);
    EXPECT_THROW(FindColor(s, {0, 0, 10, 10}, "ffffff-000000"), StopSignal) << c.what;
    // The session let go of the object: nothing else holds it now.
    EXPECT_TRUE(rig.first.expired()) << c.what;
    // A wait does not ask an empty slot for anything, nor does it stop.
    EXPECT_NO_THROW(Delay(s, 10)) << c.what;
  }
}

TEST(SessionTest, AnotherSlotReleasedLeavesTheRunItsObject) {
  SessionRig rig;
  Session s(rig.table, 1, rig.clock, rig.stop);
  EXPECT_EQ(FindColor(s, {0, 0, 10, 10}, "ffffff-000000").x, -1);
  rig.table.Release(2);
  EXPECT_EQ(FindColor(s, {0, 0, 10, 10}, "ffffff-000000").x, -1);
  EXPECT_FALSE(rig.first.expired());
}

TEST(SessionTest, AStopRequestEndsTheNextCallThoughTheObjectIsHeld) {
  SessionRig rig;
  Session s(rig.table, 1, rig.clock, rig.stop);
  EXPECT_EQ(FindColor(s, {0, 0, 10, 10}, "ffffff-000000").x, -1);
  rig.stop.RequestStop();
  EXPECT_THROW(FindColor(s, {0, 0, 10, 10}, "ffffff-000000"), StopSignal);
}

TEST(SessionTest, ASlotOutsideTheTableIsAnError) {
  SessionRig rig;
  Session s(rig.table, 3, rig.clock, rig.stop);
  EXPECT_THROW(FindColor(s, {0, 0, 10, 10}, "ffffff-000000"), std::out_of_range);
  EXPECT_NO_THROW(Delay(s, 10));
}

}  // namespace
}  // namespace qelvo
