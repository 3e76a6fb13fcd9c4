// Farming in the recommended field.
#pragma once

#include "script/script.h"

namespace qelvo {

// Farms in the field until it hands back.
void FieldFarming(Script& s);

}  // namespace qelvo
