#include "vision/scan.h"

#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QELVO_X86 1
#include <immintrin.h>
#endif

namespace qelvo::vision {
namespace {

int FirstPlain(const uint32_t* row, int n, const ColorRange& range) {
  for (int i = 0; i < n; ++i)
    if (range.Contains(row[i])) return i;
  return -1;
}

int BothPlain(const uint32_t* a, const uint32_t* b, int n, const ColorRange& ra,
              const ColorRange& rb) {
  for (int i = 0; i < n; ++i)
    if (ra.Contains(a[i]) && rb.Contains(b[i])) return i;
  return -1;
}

bool MarkBitsPlain(const uint32_t* row, int n, const ColorRange* ranges, int count, uint64_t* out) {
  uint64_t any = 0;
  for (int i = 0; i < n; i += 64) {
    uint64_t word = 0;
    const int m = n - i < 64 ? n - i : 64;
    for (int k = 0; k < m; ++k)
      for (int r = 0; r < count; ++r)
        if (ranges[r].Contains(row[i + k])) {
          word |= uint64_t{1} << k;
          break;
        }
    out[i / 64] = word;
    any |= word;
  }
  return any != 0;
}

#if QELVO_X86
// The bytes of eight pixels that lie outside lo..hi: all 0 for a pixel within the range. The alpha
// byte of lo is 0 and of hi 255, so it never counts.
__attribute__((target("avx2"))) inline __m256i Outside8(const uint32_t* p, __m256i lo, __m256i hi) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_or_si256(_mm256_subs_epu8(v, hi), _mm256_subs_epu8(lo, v));
}

// One bit a pixel of eight pixels whose outside bytes are `out`: 1 where all four are 0.
__attribute__((target("avx2"))) inline unsigned Within8(__m256i out) {
  return static_cast<unsigned>(
      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(out, _mm256_setzero_si256()))));
}

// One bit a pixel of 32 pixels, 1 where its lane of a, b, c, d (eight pixels each, in order) is 0.
__attribute__((target("avx2"))) inline uint32_t Zero32(__m256i a, __m256i b, __m256i c, __m256i d) {
  // Signed saturation keeps every lane that is not 0 so, from 32 bits down to 8.
  const __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
  // The packs work within each 128-bit half: put the groups of four pixels back in order.
  const __m256i ordered =
      _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(ordered, _mm256_setzero_si256())));
}

// The outside bytes of eight positions for two pixels at once: 0 where both lie in their ranges.
__attribute__((target("avx2"))) inline __m256i OutsideBoth(const uint32_t* a, const uint32_t* b,
                                                           __m256i alo, __m256i ahi, __m256i blo,
                                                           __m256i bhi) {
  return _mm256_or_si256(Outside8(a, alo, ahi), Outside8(b, blo, bhi));
}

__attribute__((target("avx2"))) int BothAvx2(const uint32_t* a, const uint32_t* b, int n,
                                             const ColorRange& ra, const ColorRange& rb) {
  const __m256i alo = _mm256_set1_epi32(static_cast<int>(ra.lo));
  const __m256i ahi = _mm256_set1_epi32(static_cast<int>(ra.hi));
  const __m256i blo = _mm256_set1_epi32(static_cast<int>(rb.lo));
  const __m256i bhi = _mm256_set1_epi32(static_cast<int>(rb.hi));
  int i = 0;
  // Sixteen places a step. The first pixel alone first: a template's colour is mostly either
  // nowhere near the screen's or all over it, so b is read only where a is met.
  for (; i + 16 <= n; i += 16) {
    const __m256i oa = Outside8(a + i, alo, ahi), oa8 = Outside8(a + i + 8, alo, ahi);
    if (Within8(_mm256_min_epu32(oa, oa8)) == 0) continue;
    const unsigned mask = Within8(_mm256_or_si256(oa, Outside8(b + i, blo, bhi))) |
                          Within8(_mm256_or_si256(oa8, Outside8(b + i + 8, blo, bhi))) << 8;
    if (mask != 0) return i + __builtin_ctz(mask);
  }
  for (; i + 8 <= n; i += 8) {
    const unsigned mask = Within8(OutsideBoth(a + i, b + i, alo, ahi, blo, bhi));
    if (mask != 0) return i + __builtin_ctz(mask);
  }
  if (i < n && n >= 8) {
    // The eight places that end the run: those before i are known not to match.
    const unsigned mask = Within8(OutsideBoth(a + n - 8, b + n - 8, alo, ahi, blo, bhi));
    return mask != 0 ? n - 8 + __builtin_ctz(mask) : -1;
  }
  const int tail = BothPlain(a + i, b + i, n - i, ra, rb);
  return tail < 0 ? -1 : i + tail;
}

// The outside bytes of eight pixels for the nearest of the ranges: 0 in the lanes of the pixels
// that lie within one of them.
template <int K>
__attribute__((target("avx2"))) inline __m256i OutsideAll(const uint32_t* p, const __m256i* lo,
                                                          const __m256i* hi, int count) {
  __m256i o = Outside8(p, lo[0], hi[0]);
  for (int r = 1; r < (K > 0 ? K : count); ++r) o = _mm256_min_epu32(o, Outside8(p, lo[r], hi[r]));
  return o;
}

// K ranges known when compiled (1 or 2, the usual word colours), or 0 for `count` of them.
template <int K>
__attribute__((target("avx2"))) bool MarkBitsAvx2(const uint32_t* row, int n,
                                                  const ColorRange* ranges, int count,
                                                  uint64_t* out) {
  constexpr int kMost = 16;
  const int c = K > 0 ? K : count;
  __m256i lo[kMost], hi[kMost];
  for (int r = 0; r < c; ++r) {
    lo[r] = _mm256_set1_epi32(static_cast<int>(ranges[r].lo));
    hi[r] = _mm256_set1_epi32(static_cast<int>(ranges[r].hi));
  }
  uint64_t any = 0;
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    const uint32_t* p = row + i;
    const uint64_t low = Zero32(OutsideAll<K>(p, lo, hi, c), OutsideAll<K>(p + 8, lo, hi, c),
                                OutsideAll<K>(p + 16, lo, hi, c), OutsideAll<K>(p + 24, lo, hi, c));
    const uint64_t high =
        Zero32(OutsideAll<K>(p + 32, lo, hi, c), OutsideAll<K>(p + 40, lo, hi, c),
               OutsideAll<K>(p + 48, lo, hi, c), OutsideAll<K>(p + 56, lo, hi, c));
    out[i >> 6] = low | high << 32;
    any |= out[i >> 6];
  }
  if (i == n) return any != 0;
  uint64_t word = 0;
  for (; i + 8 <= n; i += 8)
    word |= uint64_t{Within8(OutsideAll<K>(row + i, lo, hi, c))} << (i & 63);
  if (i < n && n >= 8) {
    // The last few pixels: the eight that end the row, less those already marked.
    word |= uint64_t{Within8(OutsideAll<K>(row + n - 8, lo, hi, c)) >> (8 - (n - i))} << (i & 63);
    i = n;
  }
  for (; i < n; ++i)
    for (int r = 0; r < c; ++r)
      if (ranges[r].Contains(row[i])) {
        word |= uint64_t{1} << (i & 63);
        break;
      }
  out[n >> 6] = word;
  return (any | word) != 0;
}

bool MarkBitsAvx2Any(const uint32_t* row, int n, const ColorRange* ranges, int count,
                     uint64_t* out) {
  switch (count) {
    case 1:
      return MarkBitsAvx2<1>(row, n, ranges, count, out);
    case 2:
      return MarkBitsAvx2<2>(row, n, ranges, count, out);
    default:
      return count <= 16 ? MarkBitsAvx2<0>(row, n, ranges, count, out)
                         : MarkBitsPlain(row, n, ranges, count, out);
  }
}

// Byte-wise lo <= p <= hi through unsigned max/min; a pixel is in when all its four bytes are.
__attribute__((target("sse2"))) int FirstSse2(const uint32_t* row, int n, const ColorRange& r) {
  const __m128i lo = _mm_set1_epi32(static_cast<int>(r.lo));
  const __m128i hi = _mm_set1_epi32(static_cast<int>(r.hi));
  const __m128i ones = _mm_set1_epi32(-1);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i in = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(p, lo), p),
                                     _mm_cmpeq_epi8(_mm_min_epu8(p, hi), p));
    const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(in, ones)));
    if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
  }
  const int tail = FirstPlain(row + i, n - i, r);
  return tail < 0 ? -1 : i + tail;
}

__attribute__((target("avx2"))) int FirstAvx2(const uint32_t* row, int n, const ColorRange& r) {
  const __m256i lo = _mm256_set1_epi32(static_cast<int>(r.lo));
  const __m256i hi = _mm256_set1_epi32(static_cast<int>(r.hi));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const unsigned mask = Within8(Outside8(row + i, lo, hi));
    if (mask != 0) return i + __builtin_ctz(mask);
  }
  const int tail = FirstSse2(row + i, n - i, r);
  return tail < 0 ? -1 : i + tail;
}

using ScanFn = int (*)(const uint32_t*, int, const ColorRange&);
using BothFn = int (*)(const uint32_t*, const uint32_t*, int, const ColorRange&, const ColorRange&);

ScanFn Choose() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return FirstAvx2;
  if (__builtin_cpu_supports("sse2")) return FirstSse2;
  return FirstPlain;
}

const ScanFn kScan = Choose();
const BothFn kBoth = __builtin_cpu_supports("avx2") ? BothAvx2 : BothPlain;
using MarkFn = bool (*)(const uint32_t*, int, const ColorRange*, int, uint64_t*);
const MarkFn kMark = __builtin_cpu_supports("avx2") ? MarkBitsAvx2Any : MarkBitsPlain;
#endif

}  // namespace

int FirstInRange(const uint32_t* row, int n, const ColorRange& range) {
#if QELVO_X86
  return kScan(row, n, range);
#else
  return FirstPlain(row, n, range);
#endif
}

int FirstInBoth(const uint32_t* a, const uint32_t* b, int n, const ColorRange& ra,
                const ColorRange& rb) {
#if QELVO_X86
  return kBoth(a, b, n, ra, rb);
#else
  return BothPlain(a, b, n, ra, rb);
#endif
}

bool MarkBits(const uint32_t* row, int n, const ColorRange* ranges, int count, uint64_t* out) {
  if (count <= 0) {
    for (int i = 0; i < n; i += 64) out[i / 64] = 0;
    return false;
  }
#if QELVO_X86
  return kMark(row, n, ranges, count, out);
#else
  return MarkBitsPlain(row, n, ranges, count, out);
#endif
}

const char* ScanKind() {
#if QELVO_X86
  return kScan == FirstAvx2 ? "avx2" : kScan == FirstSse2 ? "sse2" : "plain";
#else
  return "plain";
#endif
}

}  // namespace qelvo::vision
