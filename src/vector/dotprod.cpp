// Float32 dot product with a fixed summation structure: its bits depend on the length and on the
// alignment of the two arrays.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "vector/zvqs.h"

namespace {

// One product; the arrays may be off float boundaries.
inline float prod(const float* a, const float* b, int i) {
  float x, y;
  std::memcpy(&x, a + i, sizeof x);
  std::memcpy(&y, b + i, sizeof y);
  return x * y;
}

// Four 4-lane accumulators as two 8-lane registers: acc01 = (acc0 | acc1), acc23 = (acc2 | acc3).
struct Accumulators {
  __m256 acc01 = _mm256_setzero_ps();
  __m256 acc23 = _mm256_setzero_ps();
};

// Element e of each 16-element block goes to lane e % 4 of accumulator e / 4.
inline void addBlocks(Accumulators& acc, const float* a, const float* b, int& i, int len) {
  __m256 s01 = acc.acc01, s23 = acc.acc23;
  for (; i + 16 <= len; i += 16) {
    s01 = _mm256_add_ps(s01, _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
    s23 = _mm256_add_ps(s23, _mm256_mul_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8)));
  }
  acc.acc01 = s01;
  acc.acc23 = s23;
}

// Adds elements i..len-1 pairwise to lanes 0 and 1 of the first accumulator (a last odd one to
// lane 0), then combines: (acc0 + acc1) + (acc2 + acc3), lanes as (1 + 3) + (0 + 2).
inline float pairsAndCombine(const Accumulators& acc, const float* a, const float* b, int i, int len) {
  alignas(32) float l01[8], l23[8];
  _mm256_store_ps(l01, acc.acc01);
  _mm256_store_ps(l23, acc.acc23);
  float lane0 = l01[0], lane1 = l01[1];
  for (; i + 2 <= len; i += 2) {
    lane0 = lane0 + prod(a, b, i);
    lane1 = lane1 + prod(a, b, i + 1);
  }
  if (i < len) lane0 = lane0 + prod(a, b, i);
  l01[0] = lane0;
  l01[1] = lane1;
  float t[4];
  for (int k = 0; k < 4; ++k) t[k] = (l01[k] + l01[4 + k]) + (l23[k] + l23[4 + k]);
  return (t[1] + t[3]) + (t[0] + t[2]);
}

}  // namespace

void q4_DotProd_32f(const float* pSrc1, const float* pSrc2, int len, float* pResult) {
  const float* a = pSrc1;
  const float* b = pSrc2;
  if (len < 16) {
    // Even- and odd-numbered elements in two running sums; a last odd element to the odd sum.
    float even = 0.0f, odd = 0.0f;
    int i = 0;
    for (; i + 2 <= len; i += 2) {
      even = even + prod(a, b, i);
      odd = odd + prod(a, b, i + 1);
    }
    if (i < len) odd = odd + prod(a, b, i);
    *pResult = odd + even;
    return;
  }
  const uintptr_t ua = reinterpret_cast<uintptr_t>(a), ub = reinterpret_cast<uintptr_t>(b);
  Accumulators acc;
  int i = 0;
  if (((ua | ub) & 3) != 0) {
    // Not on float boundaries: everything pairwise into the first accumulator.
    *pResult = pairsAndCombine(acc, a, b, 0, len);
    return;
  }
  if (((ua | ub) & 15) != 0) {
    // Single elements into lane 0 until the first array is 16-byte aligned (the second may stay
    // unaligned: loads are unaligned anyway).
    float lane0 = 0.0f;
    for (; (reinterpret_cast<uintptr_t>(a + i) & 15) != 0; ++i) lane0 = lane0 + prod(a, b, i);
    acc.acc01 = _mm256_setr_ps(lane0, 0, 0, 0, 0, 0, 0, 0);
  }
  addBlocks(acc, a, b, i, len);
  *pResult = pairsAndCombine(acc, a, b, i, len);
}

ZvqStatusCode q4_zvqsDotProd_32f(const float* pSrc1, const float* pSrc2, int len, float* pResult) {
  if (pSrc1 == nullptr) return zvqStatusNullPointer;
  if (pSrc2 == nullptr) return zvqStatusNullPointer;
  if (pResult == nullptr) return zvqStatusNullPointer;
  if (len <= 0) return zvqStatusBadSize;
  q4_DotProd_32f(pSrc1, pSrc2, len, pResult);
  return zvqStatusOk;
}
