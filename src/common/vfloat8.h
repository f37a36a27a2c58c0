// Eight float lanes as a value type, so that a vector kernel reads like its scalar formula.
// Every operator is one IEEE operation per lane (no fused forms), so a lane gives the bits of
// the same expression written in scalar code.
#pragma once

#include <immintrin.h>

#define ZVQR_SIMD_INLINE inline __attribute__((always_inline))

namespace zvqr::simd {

struct vf8 {
  __m256 v;
  vf8() = default;
  ZVQR_SIMD_INLINE vf8(__m256 a) : v(a) {}
  ZVQR_SIMD_INLINE explicit vf8(float a) : v(_mm256_set1_ps(a)) {}
  static ZVQR_SIMD_INLINE vf8 load(const float* p) { return _mm256_loadu_ps(p); }
  ZVQR_SIMD_INLINE void store(float* p) const { _mm256_storeu_ps(p, v); }
};

ZVQR_SIMD_INLINE vf8 operator+(vf8 a, vf8 b) { return _mm256_add_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 operator-(vf8 a, vf8 b) { return _mm256_sub_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 operator*(vf8 a, vf8 b) { return _mm256_mul_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 operator/(vf8 a, vf8 b) { return _mm256_div_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 operator-(vf8 a) { return _mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f)); }
ZVQR_SIMD_INLINE vf8 splat(float x) { return _mm256_set1_ps(x); }

}  // namespace zvqr::simd
