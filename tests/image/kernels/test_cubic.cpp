// Cubic (Lagrange) kernels: the Q14 table, worked values, rounding of the table index, polynomial
// reproduction, pixel centres, the warp's extended region and the one-point functions.
#include <gtest/gtest.h>

#include <cmath>

#include "image/kernels/cubic_fixture.h"

namespace {

using namespace zt_img;

static_assert(ownpi_CubicWeightsQ14.size() == 1537 && sizeof(ownpi_CubicWeightQ14) == 4);
static_assert(ownpi_CubicWeightsQ14[256].first == 5120 &&
              ownpi_CubicWeightsQ14[256].second == 15360);

int tapWeight(int k, int tap) {
  const auto& e = ownpi_CubicWeightsQ14[tap < 2 ? k : 1536 - k];
  return tap == 0 || tap == 3 ? e.first : e.second;
}

TEST(CubicTable, MatchesExactFractionsAndStatedRanges) {
  const struct Row {
    int k, w[4];
  } rows[] = {
      {0, {16384, 0, 0, 0}},
      {1, {16325, 96, -48, 11}},
      {256, {5120, 15360, -5120, 1024}},
      {512, {0, 16384, 0, 0}},
      {768, {-1024, 9216, 9216, -1024}},
      {1024, {0, 0, 16384, 0}},
      {1280, {1024, -5120, 15360, 5120}},
      {1536, {0, 0, 0, 16384}},
  };
  for (const Row& r : rows)
    for (int t = 0; t < 4; ++t) EXPECT_EQ(tapWeight(r.k, t), r.w[t]) << "k " << r.k << " tap " << t;

  int minFirst = 1 << 20, maxFirst = -minFirst, minSecond = minFirst, maxSecond = -minFirst;
  int minRow = minFirst, maxRow = -minFirst;
  for (int k = 0; k <= 1536; ++k) {
    int want[2];
    zref::refCubicQ14(k, want);
    ASSERT_EQ(ownpi_CubicWeightsQ14[k].first, want[0]) << k;
    ASSERT_EQ(ownpi_CubicWeightsQ14[k].second, want[1]) << k;
    minFirst = std::min(minFirst, want[0]), maxFirst = std::max(maxFirst, want[0]);
    minSecond = std::min(minSecond, want[1]), maxSecond = std::max(maxSecond, want[1]);
    int sum = 0, neg = 0, pos = 0;
    for (int t = 0; t < 4; ++t) {
      const int w = tapWeight(k, t);
      sum += w;
      (w < 0 ? neg : pos) += 255 * w;
    }
    EXPECT_TRUE(sum >= 16383 && sum <= 16385) << k;
    minRow = std::min(minRow, neg >> 8), maxRow = std::max(maxRow, pos >> 8);
  }
  EXPECT_EQ(minFirst, -1051);
  EXPECT_EQ(maxFirst, 16384);
  EXPECT_EQ(minSecond, -5170);
  EXPECT_EQ(maxSecond, 17307);
  // the extremes of an 8-bit row sum fit the 16-bit row pass
  EXPECT_EQ(minRow, -5150);
  EXPECT_EQ(maxRow, 21469);
}

// One C1 row of 4 x 4 (or wider) with `row` on image row 1, sampled at (x, 1).
template <class T>
double sampleRow(const std::string& name, const std::vector<double>& row, float x) {
  const Entry& e = entry(name);
  EXPECT_FALSE(e.name.empty()) << name;
  const int W = int(row.size());
  TestImage<T> img(W, 4, e.layout, zt::Guard::After);
  img.fill([&](int, int c, int r) { return T(r == 1 ? row[c] : 77); });
  TestDest<T> d(1, e.layout);
  const float xs[] = {x}, ys[] = {1.0f};
  callRow<T>(e, img.arg(), img.srcStep, d.arg(), xs, ys, 1, 0, 0, W - 1, 3, W - 1, 3);
  return double(d.rows[0][0]);
}

TEST(CubicKernels, WorkedValues) {
  const struct Case {
    const char* kernel;
    std::vector<double> row;
    float x;
    double want;
  } cases[] = {
      // weights -1024, 9216, 9216, -1024: -32 before the clamp
      {"q4_ownpi_dInterVectorClip_C_8u_C1", {255, 0, 0, 255}, 1.5f, 0},
      // exact value 22.5: the fixed point rounds the half up, the float paths to even
      {"q4_ownpi_dInterVectorClip_C_8u_C1", {10, 20, 30, 40}, 1.25f, 23},
      {"q4_ownpi_dInterVectorClip_C_16u_C1", {10, 20, 30, 40}, 1.25f, 22},
      {"q4_ownpi_dInterVectorClipS_C_8u_C1", {10, 20, 30, 40}, 1.25f, 22},
      {"q4_ownpi_dInterVectorClip_C_16s_C1", {10, 20, 30, 40}, 1.25f, 22},
      // overshoot saturates
      {"q4_ownpi_dInterVectorClip_C_16u_C1", {0, 65535, 65535, 0, 0}, 1.5f, 65535},
      {"q4_ownpi_dInterVectorClip_C_16s_C1", {32767, -32768, -32768, 32767}, 1.5f, -32768},
      {"q4_ownpi_dInterVectorClip_C_16s_C1", {-32768, 32767, 32767, -32768}, 1.5f, 32767},
      // the edge windows: columns 0 .. 3 left of column 1, the last four beyond xLast - 1
      {"q4_ownpi_dInterVectorClip_C_16u_C1", {0, 10, 20, 30, 40, 50}, 0.5f, 5},
      {"q4_ownpi_dInterVectorClip_C_16u_C1", {0, 10, 20, 30, 40, 50}, 4.5f, 45},
      {"q4_ownpi_dInterVectorClip_C_8u_C1", {0, 10, 20, 30, 40, 50}, 4.5f, 45},
      {"q4_ownpi_dInterVectorClip_C_8u_C1", {0, 10, 20, 30, 40, 50}, 5.0f, 50},
      {"q4_ownpi_dInterVectorClip_C_8u_C1", {0, 10, 20, 30, 40, 50}, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kernel << " x " << c.x);
    if (entry(c.kernel).ty == Ty::u8)
      EXPECT_EQ(sampleRow<uint8_t>(c.kernel, c.row, c.x), c.want);
    else if (entry(c.kernel).ty == Ty::u16)
      EXPECT_EQ(sampleRow<uint16_t>(c.kernel, c.row, c.x), c.want);
    else
      EXPECT_EQ(sampleRow<int16_t>(c.kernel, c.row, c.x), c.want);
  }
}

// 512 u is rounded to nearest even: 768.5 -> 768 and 769.5 -> 770. On this window the indices
// 768, 769 and 770 (in both directions) give 128, 127 and 126.
TEST(CubicKernels, TableIndexRoundsHalvesToEven) {
  uint8_t win[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) win[r * 4 + c] = c % 2 ? 255 : 0;
  const struct Case {
    double u;
    uint8_t want;
  } cases[] = {
      {1.5, 128}, {1.5 + 1.0 / 1024, 128}, {1.5 + 2.0 / 1024, 127}, {1.5 + 3.0 / 1024, 126}};
  for (const Case& c : cases) {
    uint8_t out = 0;
    q4_ownpi_idInterPoint_C_Pixel_8u(win, 4, 1, &out, 1, c.u, c.u);
    EXPECT_EQ(out, c.want) << c.u;
    // the row kernel forms u = x - sx in single precision: x = 1.5 + ... gives sx = 0
    TestImage<uint8_t> img(4, 4, layoutNamed("C1"), zt::Guard::After);
    img.fill([&](int, int col, int row) { return win[row * 4 + col]; });
    const float xs[] = {float(c.u)};
    uint8_t got = 0;
    q4_ownpi_dInterVectorClip_C_8u_C1(img.arg(), img.srcStep, &got, xs, xs, 1, 0, 0, 3, 3, 3, 3);
    EXPECT_EQ(got, c.want) << c.u;
  }
}

// The warp's region reaches u in [-1, 4]: the table index is kept in 0 .. 1536, so a point at
// -1 or at the width takes the nearest window end and reads nothing outside the table.
TEST(CubicKernels, FixedPointPositionsBeyondTheWindowTakeItsEnds) {
  const int W = 6, H = 5;
  TestImage<uint8_t> img(W, H, layoutNamed("C1"), zt::Guard::After);
  img.fill([](int, int c, int r) { return uint8_t(7 * c + 40 * r + 3); });
  std::vector<float> xs, ys;
  for (float v = -1.0f; v <= float(W); v += 0.125f)
    xs.push_back(v), ys.push_back(v * (H / float(W)));
  std::vector<uint8_t> out(xs.size(), 0);
  q4_ownpi_dInterVectorClip_C_8u_C1(img.arg(), img.srcStep, out.data(), xs.data(), ys.data(),
                                    int(xs.size()), -1, -1, W, H, W - 1, H - 1);
  EXPECT_EQ(out.front(), img.at(0, 0, 0));
  EXPECT_EQ(out.back(), img.at(0, W - 1, H - 1));
  // every point matches the reference's clamped index
  const Entry& e = entry("q4_ownpi_dInterVectorClip_C_8u_C1");
  EXPECT_TRUE(runAndCompare<uint8_t>(e, img, xs, ys, {-1, -1, W, H}, 5));
}

// 64f Lagrange reproduces every polynomial of degree 3 in x and in y: interior, the shifted edge
// windows, and extrapolated over the warp's region -1 .. width.
TEST(CubicKernels, Lagrange64fReproducesCubics) {
  const int W = 8, H = 7;
  const Poly f(3, 3);
  std::vector<double> xs, ys;
  randomPoints(400, -1.0, W, -1.0, H, 4, xs, ys);
  double scale = 0;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) scale = std::max(scale, std::abs(f(c, r)));
  // the smooth kernels get the image as region, the plain ones the warp's
  for (const char* name :
       {"q4_ownpi_dInterVectorClip_C_64f_C1", "q4_ownpi_dInterVectorClip_C_64f_P3",
        "q4_ownpi_dInterVectorClipS_C_64f_C4"}) {
    const Entry& e = entry(name);
    const Region r = e.smooth ? Region{0, 0, W - 1, H - 1} : Region{-1, -1, W, H};
    expectReproduces(e, W, H, xs, ys, r, f, 1e-12 * scale);
  }
}

// Every pixel centre, the first and last columns and rows included, comes back exactly in the
// integer types, on the fixed-point path and through the Catmull-Rom border helpers alike.
TEST(CubicKernels, IntegerTypesReturnEveryPixelCentre) {
  for (const Entry& e : registry()) {
    if (e.ty == Ty::f32 || e.ty == Ty::f64) continue;
    SCOPED_TRACE(e.name);
    withType(e.ty, [&]<class T>() {
      const int W = 6, H = 5;
      TestImage<T> img(W, H, e.layout, zt::Guard::After);
      std::mt19937 g(11);
      img.fill([&](int, int, int) { return randomValue<T>(g); });
      std::vector<CoordT<T>> xs, ys;
      for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) xs.push_back(CoordT<T>(c)), ys.push_back(CoordT<T>(r));
      const TestDest<T> d = runKernel<T>(e, img, xs, ys, {0, 0, W - 1, H - 1});
      for (size_t i = 0; i < xs.size(); ++i)
        for (int c = 0; c < e.layout.channels; ++c)
          ASSERT_EQ(d.value(i, c), img.at(c, int(xs[i]), int(ys[i])))
              << xs[i] << ", " << ys[i] << " channel " << c;
    });
  }
}

// The one-point functions compute what the row kernels compute on the window the caller places.
TEST(CubicPoint, MatchesTheRowPathOnThePlacedWindow) {
  const int W = 7, H = 6;
  std::mt19937 g(17);
  std::uniform_real_distribution<float> px(0.0f, W - 1.0f), py(0.0f, H - 1.0f);
  std::vector<float> xs, ys;
  for (int k = 0; k < 60; ++k) xs.push_back(px(g)), ys.push_back(py(g));
  xs.push_back(1.5f + 1.0f / 1024), ys.push_back(2.0f);
  auto start = [](float v, int last) { return std::max(0, std::min(int(v) - 1, last - 3)); };

  for (const char* lay : {"C1", "C3", "AC4", "P3", "P4"}) {
    SCOPED_TRACE(lay);
    const Layout L = layoutNamed(lay);
    TestImage<uint8_t> img8(W, H, L, zt::Guard::After);
    TestImage<float> img32(W, H, L, zt::Guard::Before);
    img8.fill([&](int, int, int) { return randomValue<uint8_t>(g); });
    img32.fill([&](int, int, int) { return randomValue<float>(g); });
    TestDest<uint8_t> got8(int(xs.size()), L), want8(int(xs.size()), L);
    TestDest<float> got32(int(xs.size()), L), want32(int(xs.size()), L);
    for (size_t i = 0; i < xs.size(); ++i) {
      const int sx = start(xs[i], W - 1), sy = start(ys[i], H - 1);
      const double ux = xs[i] - float(sx), uy = ys[i] - float(sy);
      const float dx = (xs[i] - float(sx)) - 1.0f, dy = (ys[i] - float(sy)) - 1.0f;
      if (L.planar) {
        const int off = sy * img8.srcStep + sx;
        q4_ownpi_idInterPoint_C_Plane_8u(img8.planePtrs.data(), img8.srcStep, off, got8.ptrs.data(),
                                         int(i), L.channels, ux, uy);
        q4_ownpi_dInterPoint_C_Plane_32f(img32.planePtrs.data(), img32.srcStep,
                                         sy * img32.srcStep + sx * 4, got32.ptrs.data(), int(i),
                                         L.channels, dx, dy);
      } else {
        q4_ownpi_idInterPoint_C_Pixel_8u(&img8.at(0, sx, sy), img8.srcStep, L.stride,
                                         got8.ptrs[0] + i * L.stride, L.channels, ux, uy);
        q4_ownpi_dInterPoint_C_Pixel_32f(&img32.at(0, sx, sy), img32.srcStep, L.stride,
                                         got32.ptrs[0] + i * L.stride, L.channels, dx, dy);
      }
    }
    zref::refCubicRow<uint8_t, float>(zref::CubicKind::LagrangeQ14, false, img8.ref(), want8.ref(),
                                      xs.data(), ys.data(), int(xs.size()), 0, 0, W - 1, H - 1,
                                      W - 1, H - 1);
    zref::refCubicRow<float, float>(zref::CubicKind::LagrangeCoef, false, img32.ref(), want32.ref(),
                                    xs.data(), ys.data(), int(xs.size()), 0, 0, W - 1, H - 1, W - 1,
                                    H - 1);
    for (size_t p = 0; p < got8.rows.size(); ++p) {
      EXPECT_TRUE(got8.rows[p].marginsIntact() && got32.rows[p].marginsIntact());
      for (size_t k = 0; k < got8.len(); ++k) {
        // unwritten elements (the AC4 alpha) keep the sentinel in both
        EXPECT_EQ(got8.rows[p][k], want8.rows[p][k]) << "plane " << p << " element " << k;
        EXPECT_TRUE(sameElem(got32.rows[p][k], want32.rows[p][k]))
            << "plane " << p << " element " << k;
      }
    }
  }
}

}  // namespace
