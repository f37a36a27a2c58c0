// Cubic resize: the four weight kernels, the row, column and depth passes, the four-row cache,
// and whole resizes through the passes against the per-pixel reference.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernels_fixture.h"

namespace {

using Kernel = void (*)(const float*, int, ownCubicWeights*);
const Kernel kKernels[4] = {q4_ownpi_Cubic0Kernel, q4_ownpi_Cubic1Kernel, q4_ownpi_Cubic2Kernel,
                            q4_ownpi_Cubic3Kernel};

ownCubicWeights weightsOf(int kind, float t) {
  ownCubicWeights w{};
  kKernels[kind](&t, 1, &w);
  return w;
}

// Stated weights: fractions 0, 0.25 and 0.5 of each kernel.
TEST(ResizeCubicKernels, KnownWeights) {
  struct Row {
    int kind;
    float t;
    double w[4];
  } rows[] = {
      {0, 0.0f, {0x1p-53, 1, 0x1p-53, 0}},
      {1, 0.0f, {1.0 / 6, 2.0 / 3, 1.0 / 6, 0}},
      {2, 0.0f, {0, 1, 0, 0}},
      {3, 0.0f, {1.0 / 12, 5.0 / 6, 1.0 / 12, 0}},
      {0, 0.5f, {-0.0625, 0.5625, 0.5625, -0.0625}},
      {2, 0.5f, {-0.0625, 0.5625, 0.5625, -0.0625}},
      {0, 0.25f, {-0.0546875, 0.8203125, 0.2734375, -0.0390625}},
      {1, 0.25f, {0.0703125, 0.61197919, 0.31510416, 0.0026041667}},
      {2, 0.25f, {-0.0703125, 0.8671875, 0.2265625, -0.0234375}},
      {3, 0.25f, {-0.0070312498, 0.74192709, 0.27786458, -0.012760417}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kernel " << r.kind << " t " << r.t);
    const ownCubicWeights w = weightsOf(r.kind, r.t);
    for (int q = 0; q < 4; ++q) EXPECT_NEAR(w.w[q], r.w[q], 1e-8 + std::fabs(r.w[q]) * 6e-8) << q;
  }
  // exact ones
  const ownCubicWeights lag0 = weightsOf(0, 0.0f);
  EXPECT_EQ(lag0.w[0], 0x1p-53f);
  EXPECT_EQ(lag0.w[1], 1.0f);
  const ownCubicWeights bc0 = weightsOf(3, 0.0f);
  EXPECT_EQ(((bc0.w[0] + bc0.w[1]) + bc0.w[2]) + bc0.w[3], 0.99999994f);  // not renormalised
}

// Against the closed forms in double: the BC family (B, C) and the four-point Lagrange cubic.
TEST(ResizeCubicKernels, MatchClosedForms) {
  auto bc = [](double B, double C, double d) {
    d = std::fabs(d);
    if (d < 1) return ((12 - 9 * B - 6 * C) * d * d * d + (-18 + 12 * B + 6 * C) * d * d + (6 - 2 * B)) / 6;
    if (d < 2) return ((-B - 6 * C) * d * d * d + (6 * B + 30 * C) * d * d + (-12 * B - 48 * C) * d + (8 * B + 24 * C)) / 6;
    return 0.0;
  };
  auto lagrange = [](double t, int q) {  // taps at -1, 0, 1, 2
    const double n[4] = {-1, 0, 1, 2};
    double r = 1;
    for (int m = 0; m < 4; ++m)
      if (m != q) r *= (t - n[m]) / (n[q] - n[m]);
    return r;
  };
  for (int step = 0; step < 256; ++step) {
    const float t = float(step) / 256.0f + 1.0f / 1024;
    for (int kind = 0; kind < 4; ++kind) {
      const ownCubicWeights w = weightsOf(kind, t);
      for (int q = 0; q < 4; ++q) {
        const double d = double(t) + 1 - q;  // distance of tap q (at -1 + q) from the point
        const double want = kind == 0 ? lagrange(t, q)
                            : kind == 1 ? bc(1, 0, d)
                            : kind == 2 ? bc(0, 0.5, d)
                                        : bc(0.5, 0.3, d);
        EXPECT_NEAR(w.w[q], want, 2e-7) << "kind " << kind << " t " << t << " tap " << q;
      }
    }
  }
  // a count of 0 writes nothing
  ownCubicWeights untouched = {{7, 7, 7, 7}};
  const float t = 0.5f;
  for (Kernel k : kKernels) k(&t, 0, &untouched);
  EXPECT_EQ(untouched.w[0], 7.0f);
}

// Bit for bit against the reference's transcription, over fractions from 0 to just below 1.
TEST(ResizeCubicKernels, BitsMatchReference) {
  std::vector<float> t;
  for (int i = 0; i < 4096; ++i) t.push_back(float(i) / 4096.0f);
  for (float v : {0x1p-30f, 0.99999994f, 0.5f - 0x1p-25f, 1.0f / 3}) t.push_back(v);
  std::vector<ownCubicWeights> w(t.size());
  for (int kind = 0; kind < 4; ++kind) {
    kKernels[kind](t.data(), int(t.size()), w.data());
    for (size_t j = 0; j < t.size(); ++j) {
      float want[4];
      zref::ref_cubic_weights(4 + kind, t[j], want);
      for (int q = 0; q < 4; ++q) ZT_ASSERT_BITS_EQ(want[q], w[j].w[q]) << "kind " << kind << " t " << t[j];
    }
  }
}

// Row, column and depth passes against their formulas at every width and tail length,
// including overshoot that the 8u and 16u depth passes clamp at 0 and at the maximum.
TEST(ResizeCubic, PassesMatchFormulaAtEveryWidth) {
  std::mt19937 g(5);
  auto uf = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(g); };
  for (int w = 1; w <= 37; ++w) {
    SCOPED_TRACE(w);
    const int n = 2 * w + 4;
    std::vector<uint8_t> s8(n);
    std::vector<uint16_t> s16(n);
    std::vector<float> s32(n);
    for (int i = 0; i < n; ++i) s8[i] = uint8_t(g()), s16[i] = uint16_t(g()), s32[i] = uf(-50, 50);
    std::vector<int> idx(w);
    std::vector<ownCubicWeights> cw(w);
    for (int x = 0; x < w; ++x) {
      idx[x] = 1 + int(g() % (n - 3));
      cw[x] = weightsOf(int(g() % 4), uf(0, 1));
    }
    std::vector<float> r8(w), r16(w), r32(w);
    q4_ownpi_RowCubic8pl(s8.data(), w, idx.data(), cw.data(), r8.data());
    q4_ownpi_RowCubic16pl(s16.data(), w, idx.data(), cw.data(), r16.data());
    q4_ownpi_RowCubic32pl(s32.data(), w, idx.data(), cw.data(), r32.data());
    auto rowF = [&](auto& s, int x) {
      const int i = idx[x];
      const float* c = cw[x].w;
      return (c[0] * float(s[i - 1]) + c[1] * float(s[i])) + (c[2] * float(s[i + 1]) + c[3] * float(s[i + 2]));
    };
    for (int x = 0; x < w; ++x) {
      ZT_EXPECT_BITS_EQ(rowF(s8, x), r8[x]);
      ZT_EXPECT_BITS_EQ(rowF(s16, x), r16[x]);
      ZT_EXPECT_BITS_EQ(rowF(s32, x), r32[x]);
    }

    // column pass and depth passes over two rows of four slices (stride 40)
    const ptrdiff_t stride = 40;
    std::vector<float> sl[4];
    for (auto& s : sl) {
      s.resize(size_t(stride) * 2);
      for (auto& v : s) v = uf(-2000, 67000);
    }
    const ownCubicWeights wz = weightsOf(int(g() % 4), uf(0, 1));
    std::vector<float> col(w);
    q4_ownpi_ColCubic32pl(col.data(), w, &wz, sl[0].data(), sl[1].data(), sl[2].data(), sl[3].data());
    std::vector<float> d32(size_t(stride) * 2);
    std::vector<uint16_t> d16(size_t(stride) * 2);
    std::vector<uint8_t> d8(size_t(stride) * 2);
    q4_ownpr_DepCubic32pl(d32.data(), stride, w, 2, &wz, sl[0].data(), sl[1].data(), sl[2].data(), sl[3].data(), stride);
    q4_ownpr_DepCubic16pl(d16.data(), stride, w, 2, &wz, sl[0].data(), sl[1].data(), sl[2].data(), sl[3].data(), stride);
    q4_ownpr_DepCubic8pl(d8.data(), stride, w, 2, &wz, sl[0].data(), sl[1].data(), sl[2].data(), sl[3].data(), stride);
    for (int k = 0; k < 2; ++k)
      for (int x = 0; x < w; ++x) {
        const size_t at = size_t(k * stride + x);
        const float v = (wz.w[0] * sl[0][at] + wz.w[1] * sl[1][at]) + (wz.w[2] * sl[2][at] + wz.w[3] * sl[3][at]);
        if (k == 0) {
          ZT_EXPECT_BITS_EQ(v, col[x]);
        }
        ZT_EXPECT_BITS_EQ(v, d32[at]);
        EXPECT_EQ(d16[at], v <= 0 ? 0 : v >= 65535 ? 65535 : int(v));
        EXPECT_EQ(d8[at], v <= 0 ? 0 : v >= 255 ? 255 : int(v));
      }
  }
}

// The four-row cache: repeated rows and advances of 1 to 5 rows, in every row order; each
// slice row is the column pass of its own four resized rows.
TEST(ResizeCubic, RowCacheFollowsRowTable) {
  const int srcW = 10, srcH = 26, w = 11;
  const std::vector<int> rows = {1, 1, 2, 4, 4, 7, 11, 16, 17, 17, 18, 22};
  const int h = int(rows.size());
  for (rk::Layout l : {rk::Layout::Down, rk::Layout::UpFront, rk::Layout::Padded, rk::Layout::Zero}) {
    SCOPED_TRACE(rk::layoutName(l));
    const auto vol = rk::randomVolume<uint16_t>(srcW, srcH, 1, 9, l == rk::Layout::Zero);
    const rk::Planes<uint16_t> pl(vol, l);
    std::vector<int> idx(w);
    std::vector<ownCubicWeights> wx(w), wy(h);
    for (int x = 0; x < w; ++x) idx[x] = 1 + (x * 3) % (srcW - 3), wx[x] = weightsOf(x % 4, float(x) / w);
    for (int k = 0; k < h; ++k) wy[k] = weightsOf((k + 1) % 4, float(k) / h);
    std::vector<float> b0(w), b1(w), b2(w), b3(w), slice(size_t(64) * h);
    q4_ownrResize16plC(pl.plane(0), slice.data(), pl.step(), 64, w, h, rows.data(), idx.data(),
                       wy.data(), wx.data(), b0.data(), b1.data(), b2.data(), b3.data());
    for (int k = 0; k < h; ++k)
      for (int x = 0; x < w; ++x) {
        auto R = [&](int y) {
          const float* c = wx[x].w;
          auto p = [&](int i) { return float(vol.at(i, y, 0)); };
          return (c[0] * p(idx[x] - 1) + c[1] * p(idx[x])) + (c[2] * p(idx[x] + 1) + c[3] * p(idx[x] + 2));
        };
        const float* c = wy[k].w;
        const int o = rows[k];
        const float want = (c[0] * R(o - 1) + c[1] * R(o)) + (c[2] * R(o + 1) + c[3] * R(o + 2));
        ZT_ASSERT_BITS_EQ(want, slice[size_t(k) * 64 + x]) << "row " << k << " col " << x;
      }
  }
}

// Whole resizes through the passes, bit for bit against the per-pixel reference.
class ResizeCubicTable : public testing::TestWithParam<int> {};
TEST_P(ResizeCubicTable, MatchesReference8u) { rk::checkTable<uint8_t>(GetParam()); }
TEST_P(ResizeCubicTable, MatchesReference16u) { rk::checkTable<uint16_t>(GetParam()); }
TEST_P(ResizeCubicTable, MatchesReference32f) { rk::checkTable<float>(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Codes, ResizeCubicTable, testing::Values(4, 5, 6, 7));

// Catmull-Rom with factor 1 and shift 0 reproduces the source, border pixels included.
TEST(ResizeCubic, CatmullRomIdentityReproducesSource) {
  const zref::ResizeParams p{{0, 0, 0, 9, 8, 6}, {0, 0, 0, 9, 8, 6}, 1, 1, 1, 0, 0, 0, 6};
  auto check = [&](auto tag) {
    using T = decltype(tag);
    const auto src = rk::randomVolume<T>(9, 8, 6, 21);
    const auto got = rk::runPasses(src, p, zref::Volume<T>(9, 8, 6), rk::Layout::Up);
    for (size_t i = 0; i < src.data.size(); ++i) ASSERT_EQ(src.data[i], got.dst.data[i]) << i;
  };
  check(uint8_t{});
  check(uint16_t{});
  check(float{});
}

// With the B = 1/2, C = 3/10 kernel at fraction 0 a constant v lands just below v: inner
// pixels truncate to v - 1, border pixels round back to v.
TEST(ResizeCubic, ConstantJustBelowTruncatesInside) {
  const zref::ResizeParams p{{0, 0, 0, 8, 8, 8}, {0, 0, 0, 8, 8, 8}, 1, 1, 1, 0, 0, 0, 7};
  for (int v : {1, 2, 4, 5, 8, 10, 13, 16}) {
    SCOPED_TRACE(v);
    const zref::Volume<uint8_t> src(8, 8, 8, uint8_t(v));
    const auto got = rk::runPasses(src, p, zref::Volume<uint8_t>(8, 8, 8), rk::Layout::Down);
    for (int z = 0; z < 8; ++z)
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const bool inner = x >= 1 && x < 6 && y >= 1 && y < 6;  // 1 <= s < n - 2 in x and y
          ASSERT_EQ(got.dst.at(x, y, z), inner ? v - 1 : v) << x << "," << y << "," << z;
        }
  }
}

}  // namespace
