// What a run did, as the journal keeps it: activities begun and ended, deaths and revivals, kill
// notices, pop-ups closed and hand-backs. Only a few places of the script write here (the task
// list, the scheduler, the boss checks, the revival routines); the application fills the journal
// in and adds the run's start and stop. A run without a journal writes nothing.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "core/clock.h"

namespace qelvo {

enum class ActivityKind { kTask, kBoss, kEvent, kFarming };

// How an activity ended: it handed back to the task list, returned to its caller, or the run was
// stopped under it.
enum class Ending { kHandBack, kReturn, kStop };

class Journal {
 public:
  virtual ~Journal() = default;
  // `family` is the boss family of a boss trip; empty otherwise.
  virtual void BeginActivity(ActivityKind kind, std::string_view name, std::string_view family) = 0;
  // Ends the innermost activity begun and not yet ended.
  virtual void EndActivity(Ending how) = 0;
  virtual void HandedBack() = 0;
  virtual void PopupClosed(std::string_view name) = 0;
  // A revival routine saw the death dialog.
  virtual void Death() = 0;
  // A revive button was pressed: "on the spot" or "revival point".
  virtual void Revived(std::string_view how) = 0;
  virtual void KillNoticeSeen(std::string_view boss) = 0;
};

}  // namespace qelvo
