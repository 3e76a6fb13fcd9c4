// The inner loop of every search: the first pixel of a row that lies within a colour range. It
// reads 8 pixels a step with AVX2 where the processor has it, 4 with SSE2, one otherwise.
#pragma once

#include <cstdint>

#include "vision/color_spec.h"

namespace qelvo::vision {

// Index of the first of `row[0..n)` within `range`, or -1.
int FirstInRange(const uint32_t* row, int n, const ColorRange& range);

// Index i of the first place where both a[i] lies within `ra` and b[i] within `rb`, or -1: two
// pixels of a template at once, so few false starts are left to check one by one.
int FirstInBoth(const uint32_t* a, const uint32_t* b, int n, const ColorRange& ra,
                const ColorRange& rb);

// One bit a pixel of `row[0..n)`: bit i % 64 of out[i / 64] is 1 where row[i] lies within any of
// `ranges[0..count)`. Writes (n + 63) / 64 words, the bits past n 0; true when any bit is 1.
bool MarkBits(const uint32_t* row, int n, const ColorRange* ranges, int count, uint64_t* out);

// Which loop FirstInRange uses on this machine ("avx2", "sse2" or "plain"), for the benchmarks.
const char* ScanKind();

}  // namespace qelvo::vision
