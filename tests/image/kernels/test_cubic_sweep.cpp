// Every cubic and Catmull-Rom row kernel against the reference over one table of coordinate
// classes, several regions and image sizes, with guard pages before and after the source.
#include <gtest/gtest.h>

#include <limits>

#include "image/kernels/cubic_fixture.h"

namespace {

using namespace zt_img;

// Coordinates of one axis: pixel centres and fractions of every column, each bound and one step
// beyond, the band (bound -+ 1 exactly, half-way, a step beyond), the base-rounding values near
// 1 and 2, the warp's extended range, NaN and infinities.
template <class C>
std::vector<C> axisClasses(int last, int lo, int hi) {
  const C inf = std::numeric_limits<C>::infinity();
  auto up = [&](C v) { return std::nextafter(v, inf); };
  auto down = [&](C v) { return std::nextafter(v, -inf); };
  std::vector<C> v;
  for (int k = 0; k <= last; ++k)
    for (C f : {C(0), C(0.25), C(0.5), C(0.8)}) v.push_back(C(k) + f);
  for (C b : {C(lo), C(hi)}) {
    v.push_back(up(b));
    v.push_back(down(b));
  }
  for (C b : {C(lo) - 1, C(hi) + 1}) {
    v.push_back(b);
    v.push_back(up(b));
    v.push_back(down(b));
  }
  v.push_back(C(lo) - C(0.5));
  v.push_back(C(hi) + C(0.5));
  v.push_back(C(lo) - 3);
  for (C c : {C(0.99999988f), C(1.99999988f), C(0.99999994f), C(-1), C(-0.5), C(last + 1),
              C(last) + C(0.75)})
    v.push_back(c);
  v.push_back(std::numeric_limits<C>::quiet_NaN());
  v.push_back(inf);
  v.push_back(-inf);
  return v;
}

template <class T>
void sweep(const Entry& e, int W, int H, zt::Guard where, const std::vector<Region>& regions,
           uint32_t seed) {
  using C = CoordT<T>;
  TestImage<T> img(W, H, e.layout, where);
  std::mt19937 g(seed);
  img.fill([&](int, int, int) { return randomValue<T>(g); });
  for (const Region& r : regions) {
    const auto ax = axisClasses<C>(W - 1, r.x0, r.x1);
    const auto ay = axisClasses<C>(H - 1, r.y0, r.y1);
    std::vector<C> xs, ys;
    for (C y : ay)
      for (C x : ax) xs.push_back(x), ys.push_back(y);
    ASSERT_TRUE(runAndCompare<T>(e, img, xs, ys, r, seed + 1));
  }
}

TEST(CubicKernels, MatchReferenceOverCoordinateClasses) {
  const int sizes[][2] = {{7, 6}, {4, 5}, {5, 4}};
  for (const Entry& e : registry()) {
    SCOPED_TRACE(e.name);
    for (const auto& s : sizes) {
      const int W = s[0], H = s[1];
      std::vector<Region> regions = {{0, 0, W - 1, H - 1},
                                     {2, 1, W - 3, H - 2},
                                     {0, 0, 0, H - 1},
                                     {0, 0, W - 1, 0},
                                     {W - 1, 1, W - 1, H - 1}};
      // the cubic warp's region, one pixel beyond the image on every side
      if (!e.smooth && e.kind != zref::CubicKind::CatmullRom) regions.push_back({-1, -1, W, H});
      for (zt::Guard where : {zt::Guard::After, zt::Guard::Before})
        withType(e.ty, [&]<class T>() { sweep<T>(e, W, H, where, regions, uint32_t(W * 31 + H)); });
    }
  }
}

// Rows of every length from 1 to 19 (one-channel rows run in blocks of eight and a tail), points
// inside, in the band and outside mixed.
TEST(CubicKernels, EveryBlockAndTailLength) {
  for (const Entry& e : registry()) {
    if (e.layout.name != "C1") continue;
    SCOPED_TRACE(e.name);
    withType(e.ty, [&]<class T>() {
      using C = CoordT<T>;
      const int W = 9, H = 7;
      TestImage<T> img(W, H, e.layout, zt::Guard::Before);
      std::mt19937 g(41);
      img.fill([&](int, int, int) { return randomValue<T>(g); });
      std::uniform_real_distribution<double> px(0.0, W + 1.0), py(0.0, H);
      for (int width = 1; width < 20; ++width) {
        std::vector<C> xs, ys;
        for (int k = 0; k < width; ++k) xs.push_back(C(px(g))), ys.push_back(C(py(g)));
        ASSERT_TRUE(runAndCompare<T>(e, img, xs, ys, {1, 0, W - 2, H - 1}, uint32_t(width)));
      }
    });
  }
}

// A width of zero or less reads and writes nothing.
TEST(CubicKernels, NonPositiveWidthWritesNothing) {
  for (const Entry& e : registry()) {
    SCOPED_TRACE(e.name);
    withType(e.ty, [&]<class T>() {
      using C = CoordT<T>;
      TestImage<T> img(5, 5, e.layout, zt::Guard::After);
      img.fill([](int, int, int) { return T(7); });
      const std::vector<C> xs = {C(2)}, ys = {C(2)};
      for (int width : {0, -1}) {
        TestDest<T> d(1, e.layout);
        callRow<T>(e, img.arg(), img.srcStep, d.arg(), xs.data(), ys.data(), width, 0, 0, 4, 4, 4,
                   4);
        for (auto& r : d.rows) EXPECT_TRUE(zt::isSentinel(r[0]) && r.marginsIntact());
      }
    });
  }
}

}  // namespace

namespace {

using namespace zt_img;

// Bounds above 2^24 compare exactly: on an image 16,777,220 wide, x = 16777220.0f lies beyond the
// last column 16777219 (a float bound would round up to it), so the plain kernels leave it and the
// smooth-edge ones blend it; the windows of the points inside stay in the image.
TEST(CubicKernels, BoundsAbove2To24CompareExactly) {
  const int W = 16777220, H = 4;
  const Layout c1 = layoutNamed("C1");
  TestImage<uint8_t> img(W, H, c1, zt::Guard::After);
  for (int r = 0; r < H; ++r)
    for (int c = W - 8; c < W; ++c) img.at(0, c, r) = uint8_t(c * 7 + r * 40);
  std::vector<float> xs, ys;
  for (float x : {16777214.0f, 16777216.0f, 16777218.0f, 16777220.0f})
    for (float y : {0.0f, 1.5f, 3.0f}) xs.push_back(x), ys.push_back(y);
  for (const char* name :
       {"q4_ownpi_dInterVectorClip_C_8u_C1", "q4_ownpi_dInterVectorClipS_C_8u_C1",
        "q4_ownpi_dInterVectorClip_CR_8u_C1", "q4_ownpi_dInterVectorClipS_CR_8u_C1"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(runAndCompare<uint8_t>(entry(name), img, xs, ys, {0, 0, W - 1, H - 1}, 9));
  }
}

}  // namespace
