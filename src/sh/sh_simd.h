// Thin AVX wrappers for the SH kernels: 8 float lanes, 8 double lanes (two registers), and the
// 8 x n transpose that turns per-value rows of 8 directions into per-direction output runs.
// Every operation is one IEEE operation per lane, so a lane gives the bits of the scalar code.
#pragma once

#include <immintrin.h>

#include <cstddef>

#include "common/vfloat8.h"

#define ZVQR_SH_INLINE inline __attribute__((always_inline))

namespace zvqr_sh {

using zvqr::simd::vf8;

// Eight doubles as two registers: lanes 0-3 in lo, 4-7 in hi.
struct vd8 {
  __m256d lo, hi;
  vd8() = default;
  ZVQR_SH_INLINE vd8(__m256d a, __m256d b) : lo(a), hi(b) {}
  ZVQR_SH_INLINE explicit vd8(double a) : lo(_mm256_set1_pd(a)), hi(lo) {}
  // Exact widening of eight floats.
  ZVQR_SH_INLINE explicit vd8(vf8 f)
      : lo(_mm256_cvtps_pd(_mm256_castps256_ps128(f.v))),
        hi(_mm256_cvtps_pd(_mm256_extractf128_ps(f.v, 1))) {}
  // Rounds every lane once to single precision.
  ZVQR_SH_INLINE vf8 toFloat() const {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
  }
};
ZVQR_SH_INLINE vd8 operator+(const vd8& a, const vd8& b) {
  return {_mm256_add_pd(a.lo, b.lo), _mm256_add_pd(a.hi, b.hi)};
}
ZVQR_SH_INLINE vd8 operator-(const vd8& a, const vd8& b) {
  return {_mm256_sub_pd(a.lo, b.lo), _mm256_sub_pd(a.hi, b.hi)};
}
ZVQR_SH_INLINE vd8 operator*(const vd8& a, const vd8& b) {
  return {_mm256_mul_pd(a.lo, b.lo), _mm256_mul_pd(a.hi, b.hi)};
}

// rows[j] holds value j of eight directions; writes value j of direction d to dst[d * stride + j]
// for j < n, and nothing else.
inline void storeTransposed8(const vf8* rows, int n, float* dst, ptrdiff_t stride) {
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256 r0 = rows[j].v, r1 = rows[j + 1].v, r2 = rows[j + 2].v, r3 = rows[j + 3].v;
    const __m256 r4 = rows[j + 4].v, r5 = rows[j + 5].v, r6 = rows[j + 6].v, r7 = rows[j + 7].v;
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    float* p = dst + j;
    _mm256_storeu_ps(p + 0 * stride, _mm256_permute2f128_ps(u0, u4, 0x20));
    _mm256_storeu_ps(p + 1 * stride, _mm256_permute2f128_ps(u1, u5, 0x20));
    _mm256_storeu_ps(p + 2 * stride, _mm256_permute2f128_ps(u2, u6, 0x20));
    _mm256_storeu_ps(p + 3 * stride, _mm256_permute2f128_ps(u3, u7, 0x20));
    _mm256_storeu_ps(p + 4 * stride, _mm256_permute2f128_ps(u0, u4, 0x31));
    _mm256_storeu_ps(p + 5 * stride, _mm256_permute2f128_ps(u1, u5, 0x31));
    _mm256_storeu_ps(p + 6 * stride, _mm256_permute2f128_ps(u2, u6, 0x31));
    _mm256_storeu_ps(p + 7 * stride, _mm256_permute2f128_ps(u3, u7, 0x31));
  }
  for (; j < n; ++j) {
    alignas(32) float lane[8];
    _mm256_store_ps(lane, rows[j].v);
    for (int d = 0; d < 8; ++d) dst[d * stride + j] = lane[d];
  }
}

}  // namespace zvqr_sh
