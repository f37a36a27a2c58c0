// Eight-lane helpers of the casting and shading kernels (on top of vf8): masks, selections and
// the full and partial groups of eight elements.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/vfloat8.h"

namespace zvqr_shade {

using zvqr::simd::splat;
using zvqr::simd::vf8;

inline vf8 zero8() { return {_mm256_setzero_ps()}; }
inline vf8 sqrt(vf8 a) { return {_mm256_sqrt_ps(a.v)}; }
inline vf8 abs(vf8 a) { return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v)}; }

// Lane-wise comparison results, all ones where true.
inline __m256 gt(vf8 a, vf8 b) { return _mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ); }
inline __m256 ge(vf8 a, vf8 b) { return _mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ); }
// b where the sign bit of the selector lane is set, else a.
inline vf8 pick(vf8 a, vf8 b, __m256 sel) { return {_mm256_blendv_ps(a.v, b.v, sel)}; }

// Mask words: a lane is masked when its int32 is negative (sign bit set).
inline __m256 masked(__m256i m) { return _mm256_castsi256_ps(m); }
// active where the mask word is >= 0, maskedVal where it is negative.
inline vf8 byMask(__m256i m, vf8 active, vf8 maskedVal) { return pick(active, maskedVal, masked(m)); }
inline unsigned negativeLanes(__m256i m) { return unsigned(_mm256_movemask_ps(masked(m))); }

// A full group of eight elements: plain unaligned loads and stores.
struct Full {
  static constexpr int count = 8;
  static constexpr unsigned live = 0xFFu;
  vf8 ld(const float* p) const { return {_mm256_loadu_ps(p)}; }
  __m256i ldi(const int* p) const { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  void st(float* p, vf8 a) const { _mm256_storeu_ps(p, a.v); }
};

// The first n (1..7) elements of a group: masked loads and stores touch nothing past them
// (dead lanes load as zero and are never stored).
struct Tail {
  explicit Tail(int n)
      : count(n), live((1u << n) - 1u),
        lanes(_mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))) {}
  int count;
  unsigned live;
  __m256i lanes;
  vf8 ld(const float* p) const { return {_mm256_maskload_ps(p, lanes)}; }
  __m256i ldi(const int* p) const { return _mm256_maskload_epi32(p, lanes); }
  void st(float* p, vf8 a) const { _mm256_maskstore_ps(p, lanes, a.v); }
};

// All live lanes of the group are masked.
template <class G>
inline bool allMasked(const G& g, __m256i m) {
  return (negativeLanes(m) & g.live) == g.live;
}

// Runs body(i, Full{}) on each whole group of eight and body(i, Tail{n}) on the remainder.
template <class Body>
inline void forGroups8(ptrdiff_t len, Body&& body) {
  ptrdiff_t i = 0;
  for (; i + 8 <= len; i += 8) body(i, Full{});
  if (i < len) body(i, Tail(int(len - i)));
}

// Local copy of a three-plane pointer array: the kernels' stores then cannot alias it, so the
// plane pointers stay in registers.
template <class T>
struct Planes3 {
  explicit Planes3(T* const p[3]) : p{p[0], p[1], p[2]} {}
  T* operator[](int c) const { return p[c]; }
  T* p[3];
};

// True when every pointer is a multiple of 16.
template <class... P>
inline bool aligned16(const P*... p) {
  return ((reinterpret_cast<uintptr_t>(p) & 15u) | ... | 0u) == 0;
}

}  // namespace zvqr_shade
