// Four float lanes as a value type, the 128-bit twin of vf8: one IEEE operation per lane.
#pragma once

#include <immintrin.h>

#include "common/vfloat8.h"

namespace zvqr::simd {

struct vf4 {
  __m128 v;
  vf4() = default;
  ZVQR_SIMD_INLINE vf4(__m128 a) : v(a) {}
  ZVQR_SIMD_INLINE explicit vf4(float a) : v(_mm_set1_ps(a)) {}
  static ZVQR_SIMD_INLINE vf4 load(const float* p) { return _mm_loadu_ps(p); }
  ZVQR_SIMD_INLINE void store(float* p) const { _mm_storeu_ps(p, v); }
};

ZVQR_SIMD_INLINE vf4 operator+(vf4 a, vf4 b) { return _mm_add_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf4 operator-(vf4 a, vf4 b) { return _mm_sub_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf4 operator*(vf4 a, vf4 b) { return _mm_mul_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf4 operator/(vf4 a, vf4 b) { return _mm_div_ps(a.v, b.v); }

}  // namespace zvqr::simd
