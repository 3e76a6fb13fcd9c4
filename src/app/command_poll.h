// The loop timer's poll of the controller's command file. The controller writes a command value
// into the instance's section of "zh.ini" (the section is the window caption); twice a second the
// instance reads the five keys afresh, carries out each command whose value is there and, for all
// but the destruction, writes the acknowledgement back. Commands are level-triggered: a value stays
// in force until it is acknowledged.
#pragma once

#include "app/main_window.h"
#include "app/run_control.h"
#include "ports/ports.h"

namespace qelvo {

// The loop timer's interval once start-up has ended.
inline constexpr int kLoopTimerMs = 500;

// One tick of the loop timer, on the user-interface thread. The checks run in a fixed order, all
// of them on every tick: hide, show, destroy, stop, start. Hide and show are acknowledged after
// the move, stop and start before the run is stopped or started; destruction is never
// acknowledged, so the value outlives the instance. Values are compared exactly. An
// acknowledgement that could not be written is tried again at the next ticks, without carrying the
// command out again, until it is written.
void OnLoopTimer(MainWindow& window, CommandPlatform& platform, RunControl& run);

}  // namespace qelvo
