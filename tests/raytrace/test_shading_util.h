// Small fixtures shared by the casting, hit-point and shading tests: three-plane buffers against
// guard pages, random inputs and NaN-tolerant bit comparison.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "bits.h"
#include "guard.h"
#include "reference/raytrace_shading_ref.h"

namespace st {

inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
inline const float kInf = std::numeric_limits<float>::infinity();

// n elements of T that end right at an inaccessible page (movable).
template <class T>
struct GuardedArray {
  explicit GuardedArray(size_t n) : g(std::make_unique<zt::Guarded<T>>(n)) {}
  explicit GuardedArray(const std::vector<T>& v) : GuardedArray(v.size()) {
    for (size_t i = 0; i < v.size(); ++i) (*this)[i] = v[i];
  }
  T* data() const { return g->data(); }
  T& operator[](size_t i) const { return g->data()[i]; }
  std::vector<T> vec() const { return std::vector<T>(g->begin(), g->end()); }
  std::unique_ptr<zt::Guarded<T>> g;
};

// Three float planes, each ending right at an inaccessible page.
struct GuardedPlanes {
  explicit GuardedPlanes(size_t n) : p{GuardedArray<float>(n), GuardedArray<float>(n), GuardedArray<float>(n)} {}
  explicit GuardedPlanes(const ref::Planes& v) : GuardedPlanes(v.x.size()) {
    for (int c = 0; c < 3; ++c)
      for (size_t i = 0; i < v.x.size(); ++i) p[c][i] = v[c][i];
  }
  std::array<float*, 3> ptrs() const { return {p[0].data(), p[1].data(), p[2].data()}; }
  ref::Planes planes() const {
    ref::Planes r;
    r.x = p[0].vec();
    r.y = p[1].vec();
    r.z = p[2].vec();
    return r;
  }
  std::array<GuardedArray<float>, 3> p;
};

// Three plane pointers into a ref::Planes.
inline std::array<float*, 3> ptrs(ref::Planes& v) { return {v.x.data(), v.y.data(), v.z.data()}; }
inline std::array<const float*, 3> cptrs(const ref::Planes& v) {
  return {v.x.data(), v.y.data(), v.z.data()};
}
inline std::array<const float*, 3> cptrs(const std::array<float*, 3>& a) { return {a[0], a[1], a[2]}; }

struct Rng {
  explicit Rng(uint32_t seed) : e(seed) {}
  float uni(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(e); }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(e); }
  std::vector<float> floats(size_t n, float lo, float hi) {
    std::vector<float> v(n);
    for (auto& x : v) x = uni(lo, hi);
    return v;
  }
  ref::Planes planes(size_t n, float lo, float hi) {
    ref::Planes p(n);
    for (int c = 0; c < 3; ++c) p[c] = floats(n, lo, hi);
    return p;
  }
  // Mask words: about a third negative (various negative values), the rest 0 or positive.
  std::vector<int> mask(size_t n) {
    std::vector<int> m(n);
    for (auto& x : m) {
      const int r = pick(0, 5);
      x = r == 0 ? -1 : r == 1 ? -pick(2, 1 << 30) : r == 2 ? 0 : pick(1, 1 << 30);
    }
    return m;
  }
  std::mt19937 e;
};

// Same bits, or both NaN (NaN payloads may come from either operand of a commutative step).
inline ::testing::AssertionResult sameFloat(float want, float got) {
  if (zt::bits(want) == zt::bits(got) || (std::isnan(want) && std::isnan(got)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << zt::hexFloat(want) << " got " << zt::hexFloat(got);
}

inline ::testing::AssertionResult sameFloats(const std::vector<float>& want, const std::vector<float>& got) {
  if (want.size() != got.size()) return ::testing::AssertionFailure() << "size differs";
  for (size_t i = 0; i < want.size(); ++i) {
    auto r = sameFloat(want[i], got[i]);
    if (!r) return r << " at element " << i;
  }
  return ::testing::AssertionSuccess();
}

// A normal component of the four-wide smooth-normal path against its rule computed with an exact
// reciprocal square root: NaN for NaN, the same bits for a zero (its sign is specified), else
// within a relative 1e-6. The estimate after one Newton step is good to a few parts in 1e7, and
// its bits differ between processor makers, so no ulp count is fixed.
inline ::testing::AssertionResult nearNormal(float want, float got) {
  if (std::isnan(want) || want == 0.0f || std::isinf(want)) return sameFloat(want, got);
  if (std::fabs(double(got) - double(want)) <= 1e-6 * std::fabs(double(want)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << zt::hexFloat(want) << " got " << zt::hexFloat(got)
                                       << " (relative 1e-6)";
}

inline ::testing::AssertionResult samePlanes(const ref::Planes& want, const ref::Planes& got) {
  for (int c = 0; c < 3; ++c) {
    auto r = sameFloats(want[c], got[c]);
    if (!r) return r << " of plane " << c;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace st
