// Catmull-Rom: tap indices, the per-point helpers (weights, row order, store rule, offsets), the
// two paths of the row kernels, the base shared by taps and fraction, quadratic reproduction and
// the smooth-edge band.
#include <gtest/gtest.h>

#include <cmath>

#include "image/kernels/cubic_fixture.h"

namespace {

using namespace zt_img;

TEST(CatmullRomTaps, ClampLowThenHigh) {
  const struct Case {
    double v;
    int n;
    int want[4];
  } cases[] = {
      {-0.5, 10, {0, 0, 1, 2}}, {-1.0, 10, {0, 0, 1, 2}},
      {0.0, 10, {0, 0, 1, 2}},  {0.99999995, 10, {0, 1, 2, 3}},  // 1e-7 carries it past 1
      {2.5, 10, {1, 2, 3, 4}},  {9.0, 10, {8, 9, 9, 9}},
      {-1.5, 10, {0, 0, 0, 1}},  // base -1
      {8.7, 10, {7, 8, 9, 9}},  {-0.5, 1, {0, 0, 0, 0}},
      {0.0, 1, {0, 0, 0, 0}},   {0.9, 1, {0, 0, 0, 0}},
      {1.2, 2, {0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    int32_t idx[4] = {-7, -7, -7, -7};
    q4_setIndexCR(c.v, c.n, idx);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(idx[k], c.want[k]) << c.v << " n " << c.n << " tap " << k;
  }
}

// A 4 x 4 window whose second row is `row`, the others `other`.
template <class T>
struct Window4 {
  T pix[16];
  static constexpr int32_t xo[4] = {0, 1, 2, 3}, yo[4] = {3, 1, 1, 1};
  Window4(const T row[4], T other) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) pix[r * 4 + c] = r == 1 ? row[c] : other;
  }
};

// The PixelB and PlaneB results of one channel on that window; PlaneB writes element 2 of its row.
template <class T, class F>
void helpers(const T row[4], F fx, F fy, T* pixelOut, T* planeOut);

#define ZT_CR_HELPERS(ts, T, F)                                                                    \
  template <>                                                                                      \
  void helpers<T, F>(const T row[4], F fx, F fy, T* pixelOut, T* planeOut) {                       \
    const Window4<T> w(row, T(0));                                                                 \
    q4_ownpi_dInterPoint_CR_PixelB_##ts(w.pix, 4 * sizeof(T), 1, pixelOut, 1, fx, fy, w.xo, w.yo); \
    const T* planes[1] = {w.pix};                                                                  \
    T out[3] = {T(7), T(7), T(7)};                                                                 \
    T* rows[1] = {out};                                                                            \
    q4_ownpi_dInterPoint_CR_PlaneB_##ts(planes, 4 * sizeof(T), 0, rows, 2, 1, fx, fy, w.xo, w.yo); \
    EXPECT_TRUE(out[0] == T(7) && out[1] == T(7));                                                 \
    *planeOut = out[2];                                                                            \
  }
OWNPI_CR_HELPER_TYPES(ZT_CR_HELPERS)
#undef ZT_CR_HELPERS

// Weights at 0.5 are -1/16, 9/16, 9/16, -1/16, so v = (-p0 + 9 p1 + 9 p2 - p3) / 16 exactly.
// Integers saturate, then add one half and round down (also below zero); 32f flushes magnitudes
// below 2^-126 to +0.
TEST(CatmullRomHelpers, StoreRule) {
  const struct I {
    double p[4];
    double want8u, want16s;
  } ints[] = {
      {{255, 255, 255, 248}, 255, 255},  // 255.4375
      {{255, 255, 254, 254}, 255, 255},  // 254.5
      {{2, 1, 0, 0}, 0, 0},              // 0.4375
      {{24, 0, 0, 24}, 0, -3},           // -3
      {{0, 255, 255, 0}, 255, 287},      // 286.875
      {{0, 0, 5, 5}, 3, 3},              // 2.5: the half goes up
      {{22, 0, 0, 0}, 0, -1},            // -1.375
      {{26, 0, 0, 0}, 0, -2},            // -1.625
      {{40, 0, 0, 0}, 0, -2},            // -2.5 rounds toward +inf
      {{255, 0, 0, 0}, 0, -16},          // -15.9375
  };
  for (const I& c : ints) {
    SCOPED_TRACE(testing::Message() << c.p[0] << " " << c.p[1] << " " << c.p[2] << " " << c.p[3]);
    const uint8_t r8[4] = {uint8_t(c.p[0]), uint8_t(c.p[1]), uint8_t(c.p[2]), uint8_t(c.p[3])};
    const int16_t r16[4] = {int16_t(c.p[0]), int16_t(c.p[1]), int16_t(c.p[2]), int16_t(c.p[3])};
    const uint16_t ru[4] = {uint16_t(c.p[0]), uint16_t(c.p[1]), uint16_t(c.p[2]), uint16_t(c.p[3])};
    uint8_t a8 = 1, b8 = 1;
    int16_t a16 = 1, b16 = 1;
    uint16_t au = 1, bu = 1;
    helpers<uint8_t, float>(r8, 0.5f, 0.0f, &a8, &b8);
    helpers<int16_t, float>(r16, 0.5f, 0.0f, &a16, &b16);
    helpers<uint16_t, float>(ru, 0.5f, 0.0f, &au, &bu);
    EXPECT_EQ(a8, c.want8u);
    EXPECT_EQ(b8, c.want8u);
    EXPECT_EQ(a16, c.want16s);
    EXPECT_EQ(b16, c.want16s);
    EXPECT_EQ(au, std::max(0.0, c.want16s));
    EXPECT_EQ(bu, std::max(0.0, c.want16s));
  }
  // saturation of the 16-bit types: 40958.875 and -40959.875
  const int16_t hi[4] = {-32768, 32767, 32767, -32768}, lo[4] = {32767, -32768, -32768, 32767};
  const uint16_t uhi[4] = {0, 65535, 65535, 0};
  int16_t a = 0, b = 0;
  helpers<int16_t, float>(hi, 0.5f, 0.0f, &a, &b);
  EXPECT_EQ(a, 32767);
  EXPECT_EQ(b, 32767);
  helpers<int16_t, float>(lo, 0.5f, 0.0f, &a, &b);
  EXPECT_EQ(a, -32768);
  EXPECT_EQ(b, -32768);
  uint16_t ua = 0, ub = 0;
  helpers<uint16_t, float>(uhi, 0.5f, 0.0f, &ua, &ub);
  EXPECT_EQ(ua, 65535);
  EXPECT_EQ(ub, 65535);

  // fractions 0, 0 return tap 1 of row 1
  const struct F {
    float v;
    float want;
  } floats[] = {{1e-39f, 0.0f},
                {-1e-39f, 0.0f},
                {0x1p-126f, 0x1p-126f},
                {-0x1p-126f, -0x1p-126f},
                {1.5f, 1.5f}};
  for (const F& c : floats) {
    const float row[4] = {0.0f, c.v, 0.0f, 0.0f};
    float x = 1, y = 1;
    helpers<float, float>(row, 0.0f, 0.0f, &x, &y);
    ZT_EXPECT_BITS_EQ(c.want, x);
    ZT_EXPECT_BITS_EQ(c.want, y);
  }
  const double drow[4] = {0.0, 1e-310, 0.0, 0.0};
  double dx = 1, dy = 1;
  helpers<double, double>(drow, 0.0, 0.0, &dx, &dy);
  ZT_EXPECT_BITS_EQ(1e-310, dx);
  ZT_EXPECT_BITS_EQ(1e-310, dy);
}

// The helpers against the reference on random windows and fractions, for every type, with
// repeated (clamped) taps, an AC4 pixel and a planar destination index.
TEST(CatmullRomHelpers, MatchReferenceBitForBit) {
  std::mt19937 g(23);
  std::uniform_real_distribution<float> frac(-0.1f, 1.0f);
  const int W = 5, H = 5;
  const int colSets[][4] = {{0, 0, 1, 2}, {1, 2, 3, 4}, {3, 4, 4, 4}, {0, 0, 0, 1}, {2, 2, 2, 2}};
  const int rowSets[][4] = {{0, 0, 1, 2}, {2, 3, 4, 4}, {1, 2, 3, 4}, {4, 4, 4, 4}};
  for (Ty ty : {Ty::u8, Ty::u16, Ty::s16, Ty::f32, Ty::f64}) {
    withType(ty, [&]<class T>() {
      using F = CoordT<T>;
      for (const char* lay : {"AC4", "C3", "P4"}) {
        const Layout L = layoutNamed(lay);
        TestImage<T> img(W, H, L, zt::Guard::After);
        img.fill([&](int, int, int) { return randomValue<T>(g); });
        for (const auto& cs : colSets)
          for (const auto& rs : rowSets) {
            const F fx = F(frac(g)), fy = F(frac(g));
            const int32_t xo[4] = {cs[0], cs[1] - cs[0], cs[2] - cs[0], cs[3] - cs[0]};
            const int32_t yo[4] = {rs[3] - rs[0], rs[1] - rs[0], rs[2] - rs[1], rs[3] - rs[2]};
            TestDest<T> d(3, L);
            const int i = 2;
            if (L.planar) {
              const int off = rs[0] * img.srcStep + cs[0] * int(sizeof(T));
              if constexpr (std::is_same_v<T, uint8_t>)
                q4_ownpi_dInterPoint_CR_PlaneB_8u(img.planePtrs.data(), img.srcStep, off,
                                                  d.ptrs.data(), i, 4, fx, fy, xo, yo);
              else if constexpr (std::is_same_v<T, uint16_t>)
                q4_ownpi_dInterPoint_CR_PlaneB_16u(img.planePtrs.data(), img.srcStep, off,
                                                   d.ptrs.data(), i, 4, fx, fy, xo, yo);
              else if constexpr (std::is_same_v<T, int16_t>)
                q4_ownpi_dInterPoint_CR_PlaneB_16s(img.planePtrs.data(), img.srcStep, off,
                                                   d.ptrs.data(), i, 4, fx, fy, xo, yo);
              else if constexpr (std::is_same_v<T, float>)
                q4_ownpi_dInterPoint_CR_PlaneB_32f(img.planePtrs.data(), img.srcStep, off,
                                                   d.ptrs.data(), i, 4, fx, fy, xo, yo);
              else
                q4_ownpi_dInterPoint_CR_PlaneB_64f(img.planePtrs.data(), img.srcStep, off,
                                                   d.ptrs.data(), i, 4, fx, fy, xo, yo);
            } else {
              const T* corner = &img.at(0, cs[0], rs[0]);
              T* px = d.ptrs[0] + i * L.stride;
              if constexpr (std::is_same_v<T, uint8_t>)
                q4_ownpi_dInterPoint_CR_PixelB_8u(corner, img.srcStep, L.stride, px, L.channels, fx,
                                                  fy, xo, yo);
              else if constexpr (std::is_same_v<T, uint16_t>)
                q4_ownpi_dInterPoint_CR_PixelB_16u(corner, img.srcStep, L.stride, px, L.channels,
                                                   fx, fy, xo, yo);
              else if constexpr (std::is_same_v<T, int16_t>)
                q4_ownpi_dInterPoint_CR_PixelB_16s(corner, img.srcStep, L.stride, px, L.channels,
                                                   fx, fy, xo, yo);
              else if constexpr (std::is_same_v<T, float>)
                q4_ownpi_dInterPoint_CR_PixelB_32f(corner, img.srcStep, L.stride, px, L.channels,
                                                   fx, fy, xo, yo);
              else
                q4_ownpi_dInterPoint_CR_PixelB_64f(corner, img.srcStep, L.stride, px, L.channels,
                                                   fx, fy, xo, yo);
            }
            for (size_t p = 0; p < d.rows.size(); ++p) {
              ASSERT_TRUE(d.rows[p].marginsIntact());
              for (size_t k = 0; k < d.len(); ++k) {
                const int pix = int(L.planar ? k : k / L.stride),
                          ch = int(L.planar ? p : k % L.stride);
                const T got = d.rows[p][k];
                if (pix != i || ch >= L.channels) {
                  ASSERT_TRUE(zt::isSentinel(got))
                      << lay << " wrote element " << k << " of plane " << p;
                  continue;
                }
                const T want = zref::refCRBorder<T, F>(img.ref(), ch, cs, rs, fx, fy, L.planar);
                ASSERT_TRUE(sameElem(got, want))
                    << lay << " channel " << ch << ": " << double(got) << " vs " << double(want)
                    << " fx " << fx << " fy " << fy;
              }
            }
          }
      }
    });
  }
}

// Second tap row 0, 0, 5, 5 at fx = 0.5: v = 2.5 is 2 on the interior path (ties to even) and 3
// through the border helper; 255, 0, 0, 0 overshoots to -15.9375.
TEST(CatmullRomKernels, InteriorAndBorderRounding) {
  const struct Case {
    const char* kernel;
    double row[4];
    float y;  // 2: interior, 0: border row
    double want;
  } cases[] = {
      {"q4_ownpi_dInterVectorClip_CR_8u_C1", {0, 0, 5, 5}, 2.0f, 2},
      {"q4_ownpi_dInterVectorClip_CR_8u_C1", {0, 0, 5, 5}, 0.0f, 3},
      {"q4_ownpi_dInterVectorClip_CR_16u_C1", {0, 0, 5, 5}, 2.0f, 2},
      {"q4_ownpi_dInterVectorClip_CR_16s_C1", {0, 0, 5, 5}, 0.0f, 3},
      {"q4_ownpi_dInterVectorClipS_CR_8u_C1", {0, 0, 5, 5}, 2.0f, 2},
      {"q4_ownpi_dInterVectorClip_CR_8u_C1", {255, 0, 0, 0}, 2.0f, 0},
      {"q4_ownpi_dInterVectorClip_CR_16s_C1", {255, 0, 0, 0}, 2.0f, -16},
      {"q4_ownpi_dInterVectorClip_CR_16s_C1", {255, 0, 0, 0}, 0.0f, -16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kernel << " y " << c.y);
    const Entry& e = entry(c.kernel);
    ASSERT_FALSE(e.name.empty());
    withType(e.ty, [&]<class T>() {
      if constexpr (std::is_integral_v<T>) {
        // columns 1 .. 4 of row `y` hold the taps; x = 2.5 has ix = 2
        TestImage<T> img(6, 6, e.layout, zt::Guard::After);
        img.fill([&](int, int col, int r) {
          return T(r == int(c.y) && col >= 1 && col <= 4 ? c.row[col - 1] : 0);
        });
        const float xs[] = {2.5f}, ys[] = {c.y};
        T out = 99;
        callRow<T>(e, img.arg(), img.srcStep, &out, xs, ys, 1, 0, 0, 5, 5, 5, 5);
        EXPECT_EQ(double(out), c.want);
      }
    });
  }
}

// The kernels truncate x + 1e-7 in the coordinate precision; in single precision 0.99999988 and
// 1.99999988 reach the next integer, with a fraction of -1.19e-7. On the border path the taps
// must come from that same base: on a ramp of 10 per column the result is 10 x, not the value one
// column to the left.
TEST(CatmullRomKernels, BorderTapsShareTheKernelsBase) {
  const int W = 7, H = 6;
  for (const Entry& e : registry()) {
    if (e.kind != zref::CubicKind::CatmullRom) continue;
    SCOPED_TRACE(e.name);
    withType(e.ty, [&]<class T>() {
      using C = CoordT<T>;
      TestImage<T> img(W, H, e.layout, zt::Guard::After);
      img.fill([](int ch, int col, int) { return T(10 * col + ch); });
      for (float xf : {0.99999988f, 1.99999988f}) {
        for (float yf :
             {0.0f, float(H - 1), 0.5f}) {  // border rows, and a point inside the first row band
          const TestDest<T> d = runKernel<T>(e, img, {C(xf)}, {C(yf)}, {0, 0, W - 1, H - 1});
          for (int ch = 0; ch < e.layout.channels; ++ch) {
            const double got = double(d.value(0, ch));
            // integers: exactly the pixel; 64f: its own base (one lower) and fraction, so 10 x
            const double want =
                std::is_integral_v<T> ? 10.0 * std::round(xf) + ch : 10.0 * double(xf) + ch;
            EXPECT_NEAR(got, want, std::is_integral_v<T> ? 0.0 : 1e-5)
                << "x " << xf << " y " << yf << " ch " << ch;
          }
        }
      }
    });
  }
}

// On its interior path Catmull-Rom reproduces every polynomial of degree 2 in x and in y.
TEST(CatmullRomKernels, Interior64fReproducesQuadratics) {
  const int W = 8, H = 7;
  const Poly f(2, 5);
  std::vector<double> xs, ys;
  randomPoints(300, 1.0, W - 2.0, 1.0, H - 2.0, 6, xs, ys);
  for (const char* name :
       {"q4_ownpi_dInterVectorClip_CR_64f_C1", "q4_ownpi_dInterVectorClip_CR_64f_P4",
        "q4_ownpi_dInterVectorClipS_CR_64f_AC4"})
    expectReproduces(entry(name), W, H, xs, ys, {0, 0, W - 1, H - 1}, f, 1e-12 * 20);
}

// Smooth-edge band values (region 2 .. 10 x 0 .. 8): S at (10, 4) blended half-way with the old
// value; a corner point with w = 1 - 0.5 x 0.75.
TEST(CatmullRomKernels, SmoothEdgeBand) {
  const struct Case {
    const char* kernel;
    float x, y;
    double S, D, want;
  } cases[] = {
      {"q4_ownpi_dInterVectorClipS_CR_8u_C1", 10.5f, 4.9f, 100, 155, 128},
      {"q4_ownpi_dInterVectorClipS_CR_8u_P3", 10.5f, 4.9f, 100, 155, 127},
      {"q4_ownpi_dInterVectorClipS_CR_16s_C1", 10.5f, 4.9f, -100, -155, -128},
      {"q4_ownpi_dInterVectorClipS_CR_16s_P3", 10.5f, 4.9f, -100, -155, -127},
      {"q4_ownpi_dInterVectorClipS_C_16u_C1", 10.5f, 4.0f, 10, 13, 12},
      {"q4_ownpi_dInterVectorClipS_C_16u_P3", 10.5f, 4.0f, 10, 13, 11},
      {"q4_ownpi_dInterVectorClipS_CR_8u_C1", 1.5f, -0.25f, 200, 0, 75},
      {"q4_ownpi_dInterVectorClipS_C_8u_AC4", 1.0f, 4.0f, 200, 17, 17},  // x0 - 1: w = 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kernel << " (" << c.x << ", " << c.y << ")");
    const Entry& e = entry(c.kernel);
    ASSERT_FALSE(e.name.empty());
    withType(e.ty, [&]<class T>() {
      if constexpr (std::is_integral_v<T>) {
        TestImage<T> img(12, 10, e.layout, zt::Guard::After);
        const int sc = c.x > 10 ? 10 : 2, sr = c.y < 0 ? 0 : int(c.y);
        img.fill([&](int, int col, int r) { return T(col == sc && r == sr ? c.S : 1); });
        TestDest<T> d(1, e.layout);
        for (auto& r : d.rows) r[0] = T(c.D);
        const float xs[] = {c.x}, ys[] = {c.y};
        callRow<T>(e, img.arg(), img.srcStep, d.arg(), xs, ys, 1, 2, 0, 10, 8, 11, 9);
        EXPECT_EQ(double(d.rows[0][0]), c.want);
        if (!e.layout.planar && e.layout.channels == 3) {
          EXPECT_TRUE(zt::isSentinel(d.rows[0][3]));
        }
      }
    });
  }
}

}  // namespace
