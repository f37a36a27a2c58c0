// Sampled cubic kernels of the volume remap and warp: k(i / 100) for i = 0 ... 200, then zeros,
// and the per-axis weight lookup that interpolates between samples.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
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

// Weights of the taps i - 1, i, i + 1, i + 2 for the fraction f: distances |(-f) + offset|.
inline void ownrCubicAxisWeights(const float* t, float f, float w[4]) {
  const float nf = -f;
  w[0] = ownrCubicWeight(t, std::fabs(nf + -1.0f));
  w[1] = ownrCubicWeight(t, std::fabs(nf + 0.0f));
  w[2] = ownrCubicWeight(t, std::fabs(nf + 1.0f));
  w[3] = ownrCubicWeight(t, std::fabs(nf + 2.0f));
}

}  // namespace zvqr::volume
