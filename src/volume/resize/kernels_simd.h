// Eight-lane helpers of the resize passes (on top of vf8): loads and stores of the element
// types, conversions with truncation and saturation.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/vfloat8.h"

namespace zvqr_rsz {

using zvqr::simd::splat;
using zvqr::simd::vf8;

inline vf8 ld8(const float* p) { return {_mm256_loadu_ps(p)}; }
inline void st8(float* p, vf8 a) { _mm256_storeu_ps(p, a.v); }
inline __m256i ld8i(const int* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Integer lanes to float (exact for the element ranges of 8u and 16u).
inline vf8 tofloat(__m256i a) { return {_mm256_cvtepi32_ps(a)}; }

// Eight elements of an integer row, widened to float.
inline vf8 ld8f(const uint8_t* p) {
  return tofloat(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline vf8 ld8f(const uint16_t* p) {
  return tofloat(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}
inline vf8 ld8f(const float* p) { return ld8(p); }

// Truncation toward zero after clamping into [0, hi] (the clamp keeps the conversion in range;
// clamping first and truncating after equals truncating first and clamping after).
inline __m256i truncClamp(vf8 v, float hi) {
  __m256 c = _mm256_min_ps(_mm256_max_ps(v.v, _mm256_setzero_ps()), _mm256_set1_ps(hi));
  return _mm256_cvttps_epi32(c);
}

// Stores eight int32 lanes (already within range) as uint16 or uint8.
inline void st8u16(uint16_t* p, __m256i a) {
  __m128i lo = _mm256_castsi256_si128(a), hi = _mm256_extracti128_si256(a, 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi32(lo, hi));
}
inline void st8u8(uint8_t* p, __m256i a) {
  __m128i lo = _mm256_castsi256_si128(a), hi = _mm256_extracti128_si256(a, 1);
  __m128i w = _mm_packus_epi32(lo, hi);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(w, w));
}

// Asks for the cache lines of row[lo .. hi] ahead of a pass over them. Source rows are read once
// each on downscales, too briefly for the hardware to ramp up its own stream.
template <class T>
inline void prefetchSpan(const T* row, int lo, int hi) {
  const char* p = reinterpret_cast<const char*>(row + lo);
  const char* end = reinterpret_cast<const char*>(row + hi);
  for (; p <= end; p += 64) _mm_prefetch(p, _MM_HINT_T0);
  _mm_prefetch(end, _MM_HINT_T0);
}

// Scalar twins of the conversions above.
inline int truncClamp(float v, float hi) {
  float c = v > 0.0f ? v : 0.0f;
  c = c < hi ? c : hi;
  return int(c);
}

}  // namespace zvqr_rsz
