// Sampled cubic kernels of the volume remap and warp: k(i / 100) for i = 0 ... 200, then zeros,
// and the per-axis weight lookup that interpolates between samples.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace zvqr::volume {

inline constexpr int kCubicTableSize = 208;
using CubicTable = std::array<float, kCubicTableSize>;

// One segment of a cubic in d = i / 100 with integer coefficients over a common denominator:
// k = (c3 i^3 + 100 c2 i^2 + 10^4 c1 i + 10^6 c0) / (10^6 den), exact in 64 bits and rounded
// once by the division.
struct CubicSegment {
  int64_t c3, c2, c1, c0, den;
  constexpr float at(int64_t i) const {
    const int64_t num = c3 * i * i * i + c2 * 100 * i * i + c1 * 10000 * i + c0 * 1000000;
    return static_cast<float>(static_cast<double>(num) / static_cast<double>(den * 1000000));
  }
};

constexpr CubicTable makeCubicTable(CubicSegment inner, CubicSegment outer) {
  CubicTable t{};
  for (int i = 0; i < 200; ++i) t[i] = i < 100 ? inner.at(i) : outer.at(i);
  return t;  // entries 200 ... 207 stay 0: k(2) = 0
}

// The BC family with B = b10 / 10, C = c10 / 10, both segments over 60.
constexpr CubicTable makeBCTable(int64_t b10, int64_t c10) {
  return makeCubicTable({120 - 9 * b10 - 6 * c10, -180 + 12 * b10 + 6 * c10, 0, 60 - 2 * b10, 60},
                        {-b10 - 6 * c10, 6 * b10 + 30 * c10, -12 * b10 - 48 * c10,
                         8 * b10 + 24 * c10, 60});
}

// Lagrange through four points: d^3/2 - d^2 - d/2 + 1 and -d^3/6 + d^2 - 11d/6 + 1.
inline constexpr CubicTable tblC0 = makeCubicTable({3, -6, -3, 6, 6}, {-1, 6, -11, 6, 6});
inline constexpr CubicTable tblC1 = makeBCTable(10, 0);  // B-spline
inline constexpr CubicTable tblC2 = makeBCTable(0, 5);   // Catmull-Rom
inline constexpr CubicTable tblC3 = makeBCTable(5, 3);   // B = 1/2, C = 3/10

// Weight at distance d >= 0: the samples around min(d, 2) * 100, interpolated in single.
inline float ownrCubicWeight(const float* t, float d) {
  const float s = std::min(d, 2.0f) * 100.0f;
  const int j = static_cast<int>(s);
  return t[j] + (t[j + 1] - t[j]) * (s - static_cast<float>(j));
}

// Weights of the taps i - 1, i, i + 1, i + 2 for the fraction f: distances |(-f) + offset|,
// each through the lookup above; the four lanes at once.
inline void ownrCubicAxisWeights(const float* t, float f, float w[4]) {
  const __m128 d = _mm_andnot_ps(_mm_set1_ps(-0.0f),
                                 _mm_add_ps(_mm_set1_ps(-f), _mm_setr_ps(-1.0f, 0.0f, 1.0f, 2.0f)));
  const __m128 s = _mm_mul_ps(_mm_min_ps(d, _mm_set1_ps(2.0f)), _mm_set1_ps(100.0f));
  const __m128i j = _mm_cvttps_epi32(s);
  alignas(16) int k[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(k), j);
  const __m128 lo = _mm_setr_ps(t[k[0]], t[k[1]], t[k[2]], t[k[3]]);
  const __m128 hi = _mm_setr_ps(t[k[0] + 1], t[k[1] + 1], t[k[2] + 1], t[k[3] + 1]);
  _mm_storeu_ps(w, _mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(hi, lo), _mm_sub_ps(s, _mm_cvtepi32_ps(j)))));
}

}  // namespace zvqr::volume
