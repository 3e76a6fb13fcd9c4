// Farming in the field the main quest recommends: walk there, farm with the game's auto-farm, and
// go back to the task list every 60 passes.
#pragma once

#include "script/script.h"

namespace qelvo {

// Walks to the recommended field and farms there until it hands back; a death sends the character
// to the field again.
void FieldFarming(Script& s);
// The farming passes in the field, then on as FieldFarming after a death.
void FieldFarmLoop(Script& s);

}  // namespace qelvo
