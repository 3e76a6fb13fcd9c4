// The inner loop of every search: the first pixel of a row that lies within a colour range. It
// reads 8 pixels a step with AVX2 where the processor has it, 4 with SSE2, one otherwise.
#pragma once

#include <cstdint>

#include "vision/color_spec.h"

namespace qelvo::vision {

// Index of the first of `row[0..n)` within `range`, or -1.
int FirstInRange(const uint32_t* row, int n, const ColorRange& range);

// Which loop FirstInRange uses on this machine ("avx2", "sse2" or "plain"), for the benchmarks.
const char* ScanKind();

}  // namespace qelvo::vision
