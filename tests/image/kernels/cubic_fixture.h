// Guarded source images, sentinel-margined destination rows and a runner that compares one row
// kernel with the reference element by element.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "image/kernels/cubic_registry.h"
#include "support/bits.h"
#include "support/guard.h"
#include "support/sentinel.h"

namespace zt_img {

template <class T>
using CoordT = ownpi::CoordOf<T>;

struct Region {
  int x0, y0, x1, y1;
};

// W x H source against a guard page (after the last or before the first element of each plane).
template <class T>
struct TestImage {
  int W, H;
  Layout lay;
  int srcStep;  // bytes, no padding, so the guard touches the data
  std::vector<std::unique_ptr<zt::Guarded<T>>> planes;
  std::vector<const T*> planePtrs;

  TestImage(int w, int h, Layout l, zt::Guard where) : W(w), H(h), lay(l) {
    const int perPixel = l.planar ? 1 : l.stride;
    srcStep = int(sizeof(T)) * w * perPixel;
    const int n = l.planar ? l.channels : 1;
    for (int p = 0; p < n; ++p) {
      planes.push_back(std::make_unique<zt::Guarded<T>>(size_t(w) * h * perPixel, where));
      planePtrs.push_back(planes.back()->data());
    }
  }
  T& at(int c, int col, int row) {
    if (lay.planar) return (*planes[c])[size_t(row) * W + col];
    return (*planes[0])[(size_t(row) * W + col) * lay.stride + c];
  }
  const void* arg() const {
    return lay.planar ? static_cast<const void*>(planePtrs.data()) : planePtrs[0];
  }
  zref::RefImage<T> ref() const {
    zref::RefImage<T> r{};
    for (int c = 0; c < lay.channels; ++c) r.chan[c] = lay.planar ? planePtrs[c] : planePtrs[0] + c;
    r.pixStep = lay.planar ? 1 : lay.stride;
    r.srcStep = srcStep;
    r.nCh = lay.channels;
    r.planar = lay.planar;
    return r;
  }
  // f(c, col, row) for every channel element, alpha included.
  template <class F>
  void fill(F f) {
    const int n = lay.planar ? lay.channels : lay.stride;
    for (int r = 0; r < H; ++r)
      for (int x = 0; x < W; ++x)
        for (int c = 0; c < n; ++c) at(c, x, r) = f(c, x, r);
  }
};

template <class T>
T randomValue(std::mt19937& g) {
  if constexpr (std::is_integral_v<T>) {
    std::uniform_int_distribution<int> d(std::numeric_limits<T>::min(),
                                         std::numeric_limits<T>::max());
    return T(d(g));
  } else {
    std::uniform_real_distribution<double> d(-1000.0, 1000.0);
    return T(d(g));
  }
}

// Destination row(s) of `width` pixels with sentinel margins, initially `init`.
template <class T>
struct TestDest {
  Layout lay;
  int width;
  std::vector<zt::SentinelBuffer<T>> rows;
  std::vector<T*> ptrs;

  TestDest(int w, Layout l) : lay(l), width(w) {
    const int n = l.planar ? l.channels : 1;
    const size_t len = size_t(std::max(w, 1)) * (l.planar ? 1 : l.stride);
    for (int p = 0; p < n; ++p) rows.emplace_back(len);
    for (auto& r : rows) ptrs.push_back(r.data());
  }
  void* arg() { return lay.planar ? static_cast<void*>(ptrs.data()) : ptrs[0]; }
  size_t len() const { return rows[0].size(); }
  T value(size_t i, int c) const { return lay.planar ? ptrs[c][i] : ptrs[0][i * lay.stride + c]; }
  zref::RefDest<T> ref() {
    zref::RefDest<T> d{};
    for (int c = 0; c < lay.channels; ++c) d.chan[c] = lay.planar ? ptrs[c] : ptrs[0] + c;
    d.pixStep = lay.planar ? 1 : lay.stride;
    return d;
  }
};

// Whether a kernel result may differ from the reference: integer types by one unit when the exact
// value lies within 1e-4 of a tie, floats by a few ulps, and only where the grouping is free.
template <class T>
bool withinGrouping(T got, T want, const zref::RefWrite& w) {
  if (!w.loose) return false;
  if constexpr (std::is_integral_v<T>) {
    const double frac = w.exact - std::floor(w.exact);
    return std::abs(int(got) - int(want)) <= 1 && std::abs(frac - 0.5) < 1e-4;
  } else {
    // a few ulps of the largest source magnitude the sums see
    const double ulp = std::is_same_v<T, float> ? 0x1p-23 : 0x1p-52;
    return std::abs(double(got) - double(want)) <=
           4 * ulp * std::max(1000.0, std::abs(double(want)));
  }
}

template <class T>
bool sameElem(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Runs the kernel and the reference on copies of one destination; compares every element and the
// margins. `init` gives the old destination values (random, so the band blends real values).
template <class T>
testing::AssertionResult runAndCompare(const Entry& e, const TestImage<T>& img,
                                       const std::vector<CoordT<T>>& xs,
                                       const std::vector<CoordT<T>>& ys, Region r, uint32_t seed) {
  const int width = int(xs.size());
  TestDest<T> got(width, e.layout), want(width, e.layout);
  std::mt19937 g(seed);
  for (size_t p = 0; p < got.rows.size(); ++p)
    for (size_t k = 0; k < got.len(); ++k) got.rows[p][k] = want.rows[p][k] = randomValue<T>(g);
  callRow<T>(e, img.arg(), img.srcStep, got.arg(), xs.data(), ys.data(), width, r.x0, r.y0, r.x1,
             r.y1, img.W - 1, img.H - 1);
  const auto log =
      zref::refCubicRow<T, CoordT<T>>(e.kind, e.smooth, img.ref(), want.ref(), xs.data(), ys.data(),
                                      width, r.x0, r.y0, r.x1, r.y1, img.W - 1, img.H - 1);
  for (size_t p = 0; p < got.rows.size(); ++p) {
    if (!got.rows[p].marginsIntact())
      return testing::AssertionFailure() << e.name << ": wrote past the row";
    for (size_t k = 0; k < got.len(); ++k) {
      const T a = got.rows[p][k], b = want.rows[p][k];
      if (sameElem(a, b)) continue;
      const int i = int(e.layout.planar ? k : k / e.layout.stride);
      const int c = int(e.layout.planar ? p : k % e.layout.stride);
      const zref::RefWrite* w = nullptr;
      for (const auto& l : log)
        if (l.i == i && l.c == c) w = &l;
      if (w && withinGrouping(a, b, *w)) continue;
      std::ostringstream s;
      s.precision(9);
      s << e.name << ": pixel " << i << " channel " << c << " at (" << xs[i] << ", " << ys[i]
        << ") region " << r.x0 << ".." << r.x1 << " x " << r.y0 << ".." << r.y1 << " image "
        << img.W << "x" << img.H << ": got " << double(a) << " want " << double(b)
        << (w ? "" : " (reference left it unchanged)");
      return testing::AssertionFailure() << s.str();
    }
  }
  return testing::AssertionSuccess();
}

// The kernel over the image with region r into a fresh sentinel-filled destination.
template <class T>
TestDest<T> runKernel(const Entry& e, const TestImage<T>& img, const std::vector<CoordT<T>>& xs,
                      const std::vector<CoordT<T>>& ys, Region r) {
  TestDest<T> d(int(xs.size()), e.layout);
  callRow<T>(e, img.arg(), img.srcStep, d.arg(), xs.data(), ys.data(), int(xs.size()), r.x0, r.y0,
             r.x1, r.y1, img.W - 1, img.H - 1);
  return d;
}

// Sum of a_ij x^i y^j over i, j <= degree, coefficients random in [-1, 1].
struct Poly {
  int degree;
  double a[4][4] = {};
  Poly(int d, uint32_t seed) : degree(d) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> coef(-1.0, 1.0);
    for (int i = 0; i <= d; ++i)
      for (int j = 0; j <= d; ++j) a[i][j] = coef(g);
  }
  double operator()(double x, double y) const {
    double s = 0;
    for (int i = 0; i <= degree; ++i)
      for (int j = 0; j <= degree; ++j) s += a[i][j] * std::pow(x, i) * std::pow(y, j);
    return s;
  }
};

// n points uniform in [lx, hx) x [ly, hy).
inline void randomPoints(int n, double lx, double hx, double ly, double hy, uint32_t seed,
                         std::vector<double>& xs, std::vector<double>& ys) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> px(lx, hx), py(ly, hy);
  for (int k = 0; k < n; ++k) xs.push_back(px(g)), ys.push_back(py(g));
}

// A 64f image sampled from f(col, row) in every channel gives f(x, y) within tol at every point of
// the region.
template <class F>
void expectReproduces(const Entry& e, int W, int H, const std::vector<double>& xs,
                      const std::vector<double>& ys, Region r, F f, double tol) {
  TestImage<double> img(W, H, e.layout, zt::Guard::After);
  img.fill([&](int, int c, int row) { return f(c, row); });
  const TestDest<double> d = runKernel<double>(e, img, xs, ys, r);
  for (size_t i = 0; i < xs.size(); ++i) {
    if (!(xs[i] >= r.x0 && xs[i] <= r.x1 && ys[i] >= r.y0 && ys[i] <= r.y1)) continue;
    for (int c = 0; c < e.layout.channels; ++c)
      ASSERT_NEAR(d.value(i, c), f(xs[i], ys[i]), tol)
          << e.name << " at " << xs[i] << ", " << ys[i] << " ch " << c;
  }
}

// Calls f.template operator()<T>() with the element type of ty.
template <class F>
void withType(Ty ty, F&& f) {
  switch (ty) {
    case Ty::u8:
      f.template operator()<uint8_t>();
      break;
    case Ty::u16:
      f.template operator()<uint16_t>();
      break;
    case Ty::s16:
      f.template operator()<int16_t>();
      break;
    case Ty::f32:
      f.template operator()<float>();
      break;
    case Ty::f64:
      f.template operator()<double>();
      break;
  }
}

}  // namespace zt_img
