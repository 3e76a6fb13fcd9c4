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

void MarkPlain(const uint32_t* row, int n, const ColorRange& range, uint8_t* out) {
  for (int i = 0; i < n; ++i)
    if (range.Contains(row[i])) out[i] = 1;
}

#if QELVO_X86
// Eight mask bits to eight bytes of 0 or 1.
struct SpreadTable {
  uint64_t bytes[256];
  SpreadTable() {
    for (int m = 0; m < 256; ++m) {
      bytes[m] = 0;
      for (int k = 0; k < 8; ++k)
        if (m >> k & 1) bytes[m] |= uint64_t{1} << (8 * k);
    }
  }
};
const SpreadTable kSpread;

__attribute__((target("avx2"))) inline __m256i In8(const uint32_t* p, __m256i lo, __m256i hi) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(v, lo), v),
                          _mm256_cmpeq_epi8(_mm256_min_epu8(v, hi), v));
}

__attribute__((target("avx2"))) int BothAvx2(const uint32_t* a, const uint32_t* b, int n,
                                             const ColorRange& ra, const ColorRange& rb) {
  const __m256i alo = _mm256_set1_epi32(static_cast<int>(ra.lo));
  const __m256i ahi = _mm256_set1_epi32(static_cast<int>(ra.hi));
  const __m256i blo = _mm256_set1_epi32(static_cast<int>(rb.lo));
  const __m256i bhi = _mm256_set1_epi32(static_cast<int>(rb.hi));
  const __m256i ones = _mm256_set1_epi32(-1);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i in = _mm256_and_si256(In8(a + i, alo, ahi), In8(b + i, blo, bhi));
    const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(in, ones)));
    if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
  }
  const int tail = BothPlain(a + i, b + i, n - i, ra, rb);
  return tail < 0 ? -1 : i + tail;
}

__attribute__((target("avx2"))) void MarkAvx2(const uint32_t* row, int n, const ColorRange& r,
                                              uint8_t* out) {
  const __m256i lo = _mm256_set1_epi32(static_cast<int>(r.lo));
  const __m256i hi = _mm256_set1_epi32(static_cast<int>(r.hi));
  const __m256i ones = _mm256_set1_epi32(-1);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const int mask =
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(In8(row + i, lo, hi), ones)));
    if (mask == 0) continue;
    uint64_t have;
    std::memcpy(&have, out + i, 8);
    have |= kSpread.bytes[mask];
    std::memcpy(out + i, &have, 8);
  }
  MarkPlain(row + i, n - i, r, out + i);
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
  const __m256i ones = _mm256_set1_epi32(-1);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    const __m256i in = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(p, lo), p),
                                        _mm256_cmpeq_epi8(_mm256_min_epu8(p, hi), p));
    const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(in, ones)));
    if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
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
using MarkFn = void (*)(const uint32_t*, int, const ColorRange&, uint8_t*);
const MarkFn kMark = __builtin_cpu_supports("avx2") ? MarkAvx2 : MarkPlain;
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

void MarkInRange(const uint32_t* row, int n, const ColorRange& range, uint8_t* out) {
#if QELVO_X86
  kMark(row, n, range, out);
#else
  MarkPlain(row, n, range, out);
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
