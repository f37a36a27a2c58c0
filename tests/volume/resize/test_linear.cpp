// Linear resize passes: Q14/Q6 fixed point of 8u, single precision of 16u and 32f, the two-row
// cache, and whole resizes through the passes against the per-pixel reference.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernels_fixture.h"

namespace {

// Worked values of the 8u fixed point: the row pass gives Q6, the column pass rounds half up.
TEST(ResizeLinear8u, FixedPointWorkedValues) {
  struct Row {
    uint8_t p0, p1;
    int w;
    int16_t q6;
    uint8_t out;
  } rows[] = {
      {10, 20, 8192, 960, 15},      // 15.0 in Q6
      {10, 11, 8192, 672, 11},      // 10.5 in Q6, rounded up to 11
      {200, 7, 0, 12800, 200},      // fraction 0: the lower tap
      {3, 250, 16384, 16000, 250},  // w = 16384 selects the upper tap
      {255, 255, 5000, 16320, 255},
      {0, 1, 1, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.p0) << " " << int(r.p1) << " w " << r.w);
    const uint8_t src[2] = {r.p0, r.p1};
    const int idx = 0;
    const ownLinearWeightsQ14 pair{int16_t(16384 - r.w), int16_t(r.w)};
    int16_t q6 = -1;
    q4_ownpi_RowLinear8pl(src, 1, &idx, &pair, &q6);
    EXPECT_EQ(q6, r.q6);
    // the column pass of two equal rows returns the value itself, at any weight
    uint8_t out = 0;
    q4_ownpi_ColLinear8pl(&out, 1, 12345, &q6, &q6);
    EXPECT_EQ(out, r.out);
    int16_t back = 0;
    q4_ownpi_ColLinearR16pl(&back, 1, 777, &q6, &q6);
    EXPECT_EQ(back, r.q6);
  }
}

// Each pass against its formula written out, over widths that exercise the vector blocks and
// every tail length; 16u and 32f with values that exercise the clamp of the 16u column pass.
TEST(ResizeLinear, PassesMatchFormulaAtEveryWidth) {
  std::mt19937 g(7);
  for (int w = 1; w <= 41; ++w) {
    SCOPED_TRACE(w);
    std::vector<uint8_t> s8(2 * w + 3);
    std::vector<uint16_t> s16(2 * w + 3);
    std::vector<float> s32(2 * w + 3);
    for (auto& v : s8) v = uint8_t(g() & 255);
    for (auto& v : s16) v = uint16_t(g() & 65535);
    for (auto& v : s32) v = std::uniform_real_distribution<float>(-1e3f, 1e3f)(g);
    std::vector<int> idx(w);
    std::vector<float> f(w);
    std::vector<ownLinearWeightsQ14> pr(w);
    for (int x = 0; x < w; ++x) {
      idx[x] = int(g() % (2 * w + 2));
      f[x] = std::uniform_real_distribution<float>(0.f, 1.f)(g);
      const int q = int(g() % 16385);
      pr[x] = {int16_t(16384 - q), int16_t(q)};
    }
    std::vector<int16_t> r8(w);
    std::vector<float> r16(w), r32(w);
    q4_ownpi_RowLinear8pl(s8.data(), w, idx.data(), pr.data(), r8.data());
    q4_ownpi_RowLinear16pl(s16.data(), w, idx.data(), f.data(), r16.data());
    q4_ownpi_RowLinear32pl(s32.data(), w, idx.data(), f.data(), r32.data());
    for (int x = 0; x < w; ++x) {
      const int i = idx[x];
      EXPECT_EQ(r8[x], (s8[i] * pr[x].lo + s8[i + 1] * pr[x].hi + 128) >> 8);
      const float a16 = float(s16[i]), b16 = float(s16[i + 1]);
      ZT_EXPECT_BITS_EQ(a16 + (b16 - a16) * f[x], r16[x]);
      ZT_EXPECT_BITS_EQ(s32[i] + (s32[i + 1] - s32[i]) * f[x], r32[x]);
    }

    // column passes: A, B rows with values beyond 0 .. 65535 for the clamps
    std::vector<float> A(w), B(w);
    std::vector<int16_t> A6(w), B6(w);
    for (int x = 0; x < w; ++x) {
      A[x] = std::uniform_real_distribution<float>(-100.f, 65700.f)(g);
      B[x] = std::uniform_real_distribution<float>(-100.f, 65700.f)(g);
      A6[x] = int16_t(g() % 16321), B6[x] = int16_t(g() % 16321);
    }
    const float fy = std::uniform_real_distribution<float>(0.f, 1.f)(g);
    const int wy = int(g() % 16385);
    std::vector<float> c32(w);
    std::vector<uint16_t> c16(w);
    std::vector<uint8_t> c8(w);
    std::vector<int16_t> cq(w);
    q4_ownpi_ColLinear32pl(c32.data(), w, fy, A.data(), B.data());
    q4_ownpi_ColLinear16pl(c16.data(), w, fy, A.data(), B.data());
    q4_ownpi_ColLinear8pl(c8.data(), w, wy, A6.data(), B6.data());
    q4_ownpi_ColLinearR16pl(cq.data(), w, wy, A6.data(), B6.data());
    for (int x = 0; x < w; ++x) {
      ZT_EXPECT_BITS_EQ((1.0f - fy) * A[x] + fy * B[x], c32[x]);
      const float v = A[x] + (B[x] - A[x]) * fy;
      EXPECT_EQ(c16[x], v <= 0 ? 0 : v >= 65535 ? 65535 : int(v));
      EXPECT_EQ(c8[x], (A6[x] * (16384 - wy) + B6[x] * wy + 524288) >> 20);
      EXPECT_EQ(cq[x], (A6[x] * (16384 - wy) + B6[x] * wy + 8192) >> 14);
    }
  }
}

// The 8u passes over interleaved pixels: three channels of 3- or 4-byte pixels, four channels of
// 4-byte pixels, and the column pass that leaves the fourth byte of each output pixel alone.
TEST(ResizeLinear8u, InterleavedPixels) {
  std::mt19937 g(3);
  std::vector<uint8_t> src(64);
  for (auto& v : src) v = uint8_t(g());
  const int w = 5;
  const int off3[w] = {0, 3, 9, 12, 30}, off4[w] = {0, 4, 8, 20, 40};
  std::vector<ownLinearWeightsQ14> pr(w);
  for (int x = 0; x < w; ++x) {
    const int q = int(g() % 16385);
    pr[x] = {int16_t(16384 - q), int16_t(q)};
  }
  auto mix = [&](int a, int b, int x) { return (a * pr[x].lo + b * pr[x].hi + 128) >> 8; };
  for (int channels : {3, 4}) {
    const int* off = channels == 4 ? off4 : off3;
    std::vector<int16_t> out(3 * w);
    q4_ownpi_RowLinear8px(src.data(), w, channels, off, pr.data(), out.data());
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(out[3 * x + c], mix(src[off[x] + c], src[off[x] + c + channels], x)) << channels;
  }
  std::vector<int16_t> out4(4 * w);
  q4_ownpi_RowLinear8px4(src.data(), w, off4, pr.data(), out4.data());
  for (int x = 0; x < w; ++x)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out4[4 * x + c], mix(src[off4[x] + c], src[off4[x] + c + 4], x));

  std::vector<int16_t> A(3 * w), B(3 * w);
  for (int i = 0; i < 3 * w; ++i) A[i] = int16_t(g() % 16321), B[i] = int16_t(g() % 16321);
  std::vector<uint8_t> dst(4 * w, 0xEE);
  const int wy = 5000;
  q4_ownpi_ColLinear8px(dst.data(), w, wy, A.data(), B.data());
  for (int x = 0; x < w; ++x) {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(dst[4 * x + c], (A[3 * x + c] * (16384 - wy) + B[3 * x + c] * wy + 524288) >> 20);
    EXPECT_EQ(dst[4 * x + 3], 0xEE);
  }
}

// 16u inner pixels truncate where border pixels add 0.5000001: taps 10 and 11 at fraction 0.75.
TEST(ResizeLinear16u, InnerTruncatesWhereBorderRounds) {
  const float a = 10.0f, b = 11.0f, f = 0.75f;
  uint16_t inner = 0;
  q4_ownpi_ColLinear16pl(&inner, 1, f, &a, &b);
  EXPECT_EQ(inner, 10);
  // a left border column of a 2D plane interpolates the same taps along column 0
  const uint16_t src[2] = {10, 11};  // one column, two rows
  const int rowIdx = 0, colIdx = -1;
  uint16_t border = 0;
  q4_ownpi_CalcBorder16plL(src, &border, 1, 1, 1, 2, 1, 1, &rowIdx, &colIdx, &f, &f, 0, 0, 1, 0);
  EXPECT_EQ(border, 11);
}

// The two-row cache: repeated rows, advances by one and jumps, in every row order of the
// source; each output row equals the column pass of its own two resized rows.
TEST(ResizeLinear, RowCacheFollowsRowTable) {
  const int srcW = 9, srcH = 12, w = 13;
  const std::vector<int> rows = {0, 0, 1, 2, 2, 5, 6, 6, 10, 10};
  const int h = int(rows.size());
  for (rk::Layout l : {rk::Layout::Down, rk::Layout::Up, rk::Layout::Padded, rk::Layout::Zero}) {
    SCOPED_TRACE(rk::layoutName(l));
    const auto vol = rk::randomVolume<float>(srcW, srcH, 1, 3, l == rk::Layout::Zero);
    const rk::Planes<float> pl(vol, l);
    std::vector<int> idx(w);
    std::vector<float> fx(w), fy(h);
    for (int x = 0; x < w; ++x) idx[x] = (x * 7) % (srcW - 1), fx[x] = float(x) / w;
    for (int k = 0; k < h; ++k) fy[k] = float(k + 1) / (h + 2);
    std::vector<float> b1(w), b2(w), slice(size_t(64) * h);
    q4_ownrResize32plL(pl.plane(0), slice.data(), pl.step(), 64, w, h, rows.data(), idx.data(),
                       fy.data(), fx.data(), b1.data(), b2.data());
    for (int k = 0; k < h; ++k)
      for (int x = 0; x < w; ++x) {
        auto R = [&](int y) {
          const float p0 = vol.at(idx[x], y, 0), p1 = vol.at(idx[x] + 1, y, 0);
          return p0 + (p1 - p0) * fx[x];
        };
        const float want = (1.0f - fy[k]) * R(rows[k]) + fy[k] * R(rows[k] + 1);
        ZT_ASSERT_BITS_EQ(want, slice[size_t(k) * 64 + x]) << "row " << k << " col " << x;
      }
  }
}

// Whole resizes through the passes, bit for bit against the per-pixel reference.
TEST(ResizeLinear, TableMatchesReference8u) { rk::checkTable<uint8_t>(2); }
TEST(ResizeLinear, TableMatchesReference16u) { rk::checkTable<uint16_t>(2); }
TEST(ResizeLinear, TableMatchesReference32f) { rk::checkTable<float>(2); }

// Factor 1 and shift 0 reproduce the source exactly (fractions 0; the last line is a border
// line, whose 0.5000001 rounding and (1 - 0) p + 0 p form still give p).
TEST(ResizeLinear, IdentityReproducesSource) {
  const zref::ResizeParams p{{0, 0, 0, 9, 7, 5}, {0, 0, 0, 9, 7, 5}, 1, 1, 1, 0, 0, 0, 2};
  auto check = [&](auto tag) {
    using T = decltype(tag);
    const auto src = rk::randomVolume<T>(9, 7, 5, 11);
    const auto got = rk::runPasses(src, p, zref::Volume<T>(9, 7, 5), rk::Layout::Down);
    for (size_t i = 0; i < src.data.size(); ++i) ASSERT_EQ(src.data[i], got.dst.data[i]) << i;
  };
  check(uint8_t{});
  check(uint16_t{});
  check(float{});
}

// 32f linear against trilinear interpolation in double (taps clamped to the volume).
TEST(ResizeLinear32f, CloseToDoubleTrilinear) {
  const int W = 11, H = 9, D = 7;
  zref::Volume<float> src(W, H, D);
  for (int z = 0; z < D; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) src.at(x, y, z) = std::sin(0.7f * x) * 40 + std::cos(0.5f * y + 0.3f * z) * 25;
  const zref::ResizeParams p{{0, 0, 0, W, H, D}, {0, 0, 0, 40, 40, 40}, 2.5, 1.7, 3.0, 0.3, -0.3, 0, 2};
  for (rk::BorderForm form : {rk::BorderForm::Rows, rk::BorderForm::Whole}) {
    const auto got = rk::runPasses(src, p, zref::Volume<float>(40, 40, 40), rk::Layout::Up, form);
    ASSERT_EQ(got.status, zvqStatusOk);
    const ZvqrVolumeBox& b = got.box;
    for (int z = b.z; z < b.z + b.depth; ++z)
      for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
          ASSERT_NEAR(got.dst.at(x, y, z), zref::ref_trilinear(src, p, x, y, z), 2e-4) << x << "," << y << "," << z;
  }
}

}  // namespace
