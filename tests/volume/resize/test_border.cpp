// Border pixels of the linear and cubic resize: the 0.5000001 rounding, which pixels the border
// and inner passes write, clamped taps on sources of 1 to 3 lines, the rows the cubic border
// reads, and the row-by-row form against the whole-plane buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kernels_fixture.h"

namespace {

// Integer border values add 0.5000001 before truncating, then clamp.
TEST(ResizeBorder, RoundingAddsJustOverOneHalf) {
  struct Lerp {
    uint16_t p0, p1;
    float f;
    uint16_t want;
  } lerps[] = {
      {0, 1, 0.49999997f, 1},  // 0.49999997 + 0.5000001 reaches 1; + 0.5 would not
      {10, 11, 0.5f, 11},      {10, 11, 0.75f, 11},   {10, 11, 0.49f, 10},
      {7, 3, 0.5f, 5},         {65535, 65535, 0.3f, 65535}, {0, 0, 0.9f, 0},
  };
  for (const Lerp& c : lerps) {
    SCOPED_TRACE(testing::Message() << c.p0 << " " << c.p1 << " " << c.f);
    // a top row of a front plane: one destination pixel between columns 0 and 1 of row 0
    const uint16_t src[2] = {c.p0, c.p1};
    const int rowIdx = -1, colIdx = 0;
    uint16_t out = 1234;
    q4_ownpi_CalcBorder16plL(src, &out, 2, 1, 2, 1, 1, 1, &rowIdx, &colIdx, &c.f, &c.f, 1, 0, 0, 0);
    EXPECT_EQ(out, c.want);
  }

  struct Blend {
    float b0, b1, f;
    uint16_t want;
  } blends[] = {
      {0.0f, 1.0f, 0.49999997f, 1}, {0.0f, 1.0f, 0.4999998f, 0}, {-3.0f, -3.0f, 0.5f, 0},
      {70000.0f, 70000.0f, 0.5f, 65535}, {20.0f, 21.0f, 0.5f, 21},
  };
  for (const Blend& c : blends) {
    SCOPED_TRACE(testing::Message() << c.b0 << " " << c.b1 << " " << c.f);
    uint16_t out = 1234;
    q4_ownpr_DepBorder16plL(&out, 1, 1, 1, c.f, &c.b0, &c.b1, 1, 0, 0, 0);
    EXPECT_EQ(out, c.want);
  }

  // cubic depth blend with weights (0, 1, 0, 0): the value is b1
  const ownCubicWeights pick1 = {{0, 1, 0, 0}};
  struct Cub {
    float b1;
    uint8_t want8;
    uint16_t want16;
  } cubs[] = {{0.49999997f, 1, 1}, {254.4f, 254, 254}, {254.5f, 255, 255}, {300.0f, 255, 300},
              {-1.0f, 0, 0}, {70000.0f, 255, 65535}};
  for (const Cub& c : cubs) {
    SCOPED_TRACE(c.b1);
    const float zero = 0.0f;
    uint8_t o8 = 99;
    uint16_t o16 = 99;
    q4_ownpr_DepBorder8plC(&o8, 1, 1, 1, &pick1, &zero, &c.b1, &zero, &zero, 0, 0, 0, 0, 1, 0, 0, 0);
    q4_ownpr_DepBorder16plC(&o16, 1, 1, 1, &pick1, &zero, &c.b1, &zero, &zero, 0, 0, 0, 0, 1, 0, 0, 0);
    EXPECT_EQ(o8, c.want8);
    EXPECT_EQ(o16, c.want16);
  }
}

// Linear 8u border values stay 8-bit per plane and round half up at each step.
TEST(ResizeBorder, Linear8uSteps) {
  const uint8_t src[2] = {10, 11};
  const int rowIdx = -1, colIdx = 0;
  const ownLinearWeightsQ14 half{8192, 8192};
  const uint16_t wy = 0;
  int16_t b = 0;
  q4_ownpr_CalcBorder8plL(src, &b, 2, 2, 1, 1, 1, &rowIdx, &colIdx, &wy, &half, 1, 0, 0, 0);
  EXPECT_EQ(b, 11);  // (10 * 8192 + 11 * 8192 + 8192) >> 14
  const int16_t b0 = 10, b1 = 11;
  uint8_t out = 0;
  q4_ownpr_DepBorder8plL(&out, 1, 1, 1, 8192, &b0, &b1, 1, 0, 0, 0);
  EXPECT_EQ(out, 11);
  q4_ownpr_DepBorder8plL(&out, 1, 1, 1, 8191, &b0, &b1, 1, 0, 0, 0);
  EXPECT_EQ(out, 10);
}

// Pixels the passes write: the border passes exactly the border pixels, the inner passes exactly
// the others (inner pixels have every tap inside the source plane in x and y).
TEST(ResizeBorder, BorderAndInnerPartitionTheBox) {
  struct C {
    int w, h, d, code;
    double f[3], s[3];
  } cases[] = {
      {9, 7, 4, 2, {2.5, 1.5, 2}, {0.3, -0.3, 0}},  {9, 7, 4, 6, {2.5, 1.5, 2}, {0.3, -0.3, 0}},
      {12, 10, 5, 4, {0.7, 3, 1}, {0, 0.3, 0.3}},   {1, 6, 3, 2, {10, 1, 1}, {0, 0, 0}},
      {6, 2, 3, 5, {3, 4, 1.5}, {-0.3, 0, 0}},      {17, 4, 3, 7, {1, 1, 1}, {0, 0, 0}},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.d << " code " << c.code);
    const zref::ResizeParams p{{0, 0, 0, c.w, c.h, c.d}, {0, 0, 0, 200, 200, 200}, c.f[0], c.f[1], c.f[2],
                               c.s[0], c.s[1], c.s[2], c.code};
    ZvqrVolumeBox box;
    ASSERT_EQ(zref::ref_resize_box({c.w, c.h, c.d}, p, &box), zvqStatusOk);
    const ZvqrVolumeBox dv{0, 0, 0, box.x + box.width, box.y + box.height, box.z + box.depth};
    const auto src = rk::randomVolume<float>(c.w, c.h, c.d, 4);
    const auto border = rk::runPasses(src, p, rk::sentinelVolume<float>(dv), rk::Layout::Down,
                                      rk::BorderForm::Rows, rk::kBorder);
    const auto inner = rk::runPasses(src, p, rk::sentinelVolume<float>(dv), rk::Layout::Down,
                                     rk::BorderForm::Rows, rk::kInner);
    const auto tx = zref::ref_axis(c.f[0], c.s[0], box.x, box.width, c.w, c.code);
    const auto ty = zref::ref_axis(c.f[1], c.s[1], box.y, box.height, c.h, c.code);
    const double lo = c.code == 2 ? 0 : 1, hiW = c.w - (c.code == 2 ? 1 : 2), hiH = c.h - (c.code == 2 ? 1 : 2);
    for (int z = 0; z < border.dst.depth; ++z)
      for (int y = 0; y < border.dst.height; ++y)
        for (int x = 0; x < border.dst.width; ++x) {
          const bool wb = !zt::isSentinel(border.dst.at(x, y, z));
          const bool wi = !zt::isSentinel(inner.dst.at(x, y, z));
          if (!rk::inBox(box, x, y, z)) {
            ASSERT_FALSE(wb || wi) << "outside the box " << x << "," << y << "," << z;
            continue;
          }
          const double sx = tx[size_t(x - box.x)].s, sy = ty[size_t(y - box.y)].s;
          const bool isBorder = !(sx >= lo && sx < hiW && sy >= lo && sy < hiH);
          ASSERT_EQ(wb, isBorder) << x << "," << y << "," << z;
          ASSERT_EQ(wi, !isBorder) << x << "," << y << "," << z;
        }
  }
}

// Sources of 1 to 3 columns, rows and planes: every tap clamped into the volume (for the cubic
// kinds the low and high lines of such an axis overlap), all kinds and types.
TEST(ResizeBorder, TinySourcesClampEveryTap) {
  unsigned seed = 100;
  for (int code : {2, 4, 5, 6, 7})
    for (int w = 1; w <= 3; ++w)
      for (int h = 1; h <= 3; ++h)
        for (int d = 1; d <= 3; ++d)
          for (double f : {1.0, 2.5}) {
            rk::Case k;
            k.srcW = w, k.srcH = h, k.srcD = d;
            k.p = {{0, 0, 0, w, h, d}, {0, 0, 0, 8, 8, 8}, f, f, f, 0.3 * (f > 1), -0.3 * (f > 1), 0, code};
            k.layout = rk::Layout((w + h + d) % 6 == 5 ? 0 : (w + h + d) % 6);
            k.form = rk::BorderForm(seed % 2);
            k.name = "code " + std::to_string(code) + " src " + std::to_string(w) + "x" +
                     std::to_string(h) + "x" + std::to_string(d) + " factor " + std::to_string(f);
            rk::checkCase<uint8_t>(k, seed);
            rk::checkCase<uint16_t>(k, seed);
            rk::checkCase<float>(k, seed++);
          }
}

// Borders far larger than the whole-plane room of the buffer layout: a x10 linear and a x12
// cubic upscale at the volume edges, and a one-column source, with scratch of exactly W (linear)
// or 5 W (cubic) values against guard pages.
TEST(ResizeBorder, LargeBordersWithRowScratch) {
  struct C {
    int w, h, d, code;
    double f[3];
  } cases[] = {{10, 10, 2, 2, {10, 10, 1}}, {6, 6, 3, 6, {12, 12, 1}}, {5, 4, 3, 4, {12, 1, 2}},
               {1, 9, 3, 2, {30, 2, 1}},    {1, 7, 4, 7, {20, 1, 1}}};
  unsigned seed = 7;
  for (const C& c : cases) {
    rk::Case k;
    k.srcW = c.w, k.srcH = c.h, k.srcD = c.d;
    const ZvqrVolumeBox dv{0, 0, 0, int(c.w * c.f[0]) + 1, int(c.h * c.f[1]) + 1, int(c.d * c.f[2]) + 1};
    k.p = {{0, 0, 0, c.w, c.h, c.d}, dv, c.f[0], c.f[1], c.f[2], 0, 0, 0, c.code};
    k.layout = rk::Layout::UpFront;
    k.form = rk::BorderForm::Rows;
    k.name = "code " + std::to_string(c.code) + " src " + std::to_string(c.w) + "x" + std::to_string(c.h);
    rk::checkCase<uint8_t>(k, seed);
    rk::checkCase<uint16_t>(k, seed);
    rk::checkCase<float>(k, seed++);
  }
}

// The row-by-row form and the whole-plane buffers give the same bits.
TEST(ResizeBorder, RowFormEqualsWholeForm) {
  for (int code : {2, 4, 5, 6, 7}) {
    SCOPED_TRACE(code);
    const zref::ResizeParams p{{0, 0, 0, 13, 11, 6}, {0, 0, 0, 100, 100, 100}, 2.3, 3.1, 1.7, 0.3, -0.3, 0.3, code};
    auto check = [&](auto tag) {
      using T = decltype(tag);
      const auto src = rk::randomVolume<T>(13, 11, 6, 77);
      const auto fill = zref::Volume<T>(40, 40, 12, T(0));
      const auto a = rk::runPasses(src, p, fill, rk::Layout::Padded, rk::BorderForm::Rows, rk::kBorder);
      const auto b = rk::runPasses(src, p, fill, rk::Layout::Up, rk::BorderForm::Whole, rk::kBorder);
      ASSERT_EQ(a.dst.data.size(), b.dst.data.size());
      for (size_t i = 0; i < a.dst.data.size(); ++i)
        ASSERT_EQ(0, std::memcmp(&a.dst.data[i], &b.dst.data[i], sizeof(T))) << i;
    };
    check(uint8_t{});
    check(uint16_t{});
    check(float{});
  }
}

// Rows a cubic border line reads: i = -1 only rows 0 and 1, i = 0 rows 0 to 2, the bottom rows
// only the last three, whatever the sign of the row step. Rows that must not be read hold NaN.
TEST(ResizeBorder, CubicBorderRowsReadOnlyTheirTaps) {
  const int srcW = 6, srcH = 8, W = 9;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<int> colIdx(W);
  std::vector<ownCubicWeights> wx(W);
  for (int j = 0; j < W; ++j) {
    colIdx[j] = j * srcW / W - 1;  // -1 -1 0 | 1 1 2 3 3 | 4: left, inner and right columns
    float t = 0.37f;
    q4_ownpi_Cubic2Kernel(&t, 1, &wx[j]);
  }
  struct Line {
    int i;        // the line's lower tap row
    int lo, hi;   // rows it may read
    bool top;
  } lines[] = {{-1, 0, 1, true}, {0, 0, 2, true}, {srcH - 2, srcH - 3, srcH - 1, false},
               {srcH - 1, srcH - 2, srcH - 1, false}};
  for (const Line& ln : lines)
    for (int sign : {1, -1}) {
      SCOPED_TRACE(testing::Message() << "i " << ln.i << " step sign " << sign);
      std::vector<float> store(size_t(srcW) * srcH);
      const float* origin = sign > 0 ? store.data() : store.data() + size_t(srcW) * (srcH - 1);
      for (int y = 0; y < srcH; ++y)
        for (int x = 0; x < srcW; ++x)
          const_cast<float*>(origin)[ptrdiff_t(y) * sign * srcW + x] = y >= ln.lo && y <= ln.hi ? float(x + 10 * y) : nan;
      const ownCubicWeights wy = {{0.1f, 0.4f, 0.3f, 0.2f}};
      const int lowY = ln.top ? 1 : 0, highY = ln.top ? 0 : 1;
      std::vector<float> buf(W, -1.0f);
      q4_ownpr_CalcBorder32plC(origin, buf.data(), sign * srcW, srcW, srcH, W, 1, &ln.i, colIdx.data(),
                               &wy, wx.data(), ln.i < 0, ln.i >= srcH - 1, 2, 0, lowY, highY, 3, 1);
      for (int j = 0; j < W; ++j) EXPECT_TRUE(std::isfinite(buf[j])) << j;
      // the row-by-row form reads the same rows
      const float* planes[4] = {origin, origin, origin, origin};
      std::vector<float> sc(size_t(5) * W);
      float* scr[4] = {sc.data(), sc.data(), sc.data(), sc.data()};
      const ownCubicWeights wz = {{0.25f, 0.25f, 0.25f, 0.25f}};
      std::vector<float> out(W, -1.0f);
      q4_ownpr_BorderPlane32plC(out.data(), W, W, 1, &wz, planes, sign * srcW, srcW, srcH, &ln.i,
                                colIdx.data(), &wy, wx.data(), ln.i < 0, ln.i >= srcH - 1, 2, 0,
                                lowY, highY, 3, 1, scr, 5 * W);
      for (int j = 0; j < W; ++j) EXPECT_TRUE(std::isfinite(out[j])) << j;
    }
}

// A corner pixel outside the source on both axes takes the corner source pixel exactly.
TEST(ResizeBorder, CornersTakeTheCornerPixel) {
  const zref::ResizeParams p{{0, 0, 0, 5, 4, 1}, {0, 0, 0, 20, 16, 4}, 4, 4, 4, 0, 0, 0, 2};
  auto check = [&](auto tag) {
    using T = decltype(tag);
    const auto src = rk::randomVolume<T>(5, 4, 1, 31);
    const auto got = rk::runPasses(src, p, zref::Volume<T>(20, 16, 4), rk::Layout::Down);
    for (int z = 0; z < 4; ++z) {
      EXPECT_EQ(got.dst.at(0, 0, z), src.at(0, 0, 0));
      EXPECT_EQ(got.dst.at(1, 1, z), src.at(0, 0, 0));
      EXPECT_EQ(got.dst.at(19, 15, z), src.at(4, 3, 0));
      EXPECT_EQ(got.dst.at(0, 15, z), src.at(0, 3, 0));
    }
  };
  check(uint8_t{});
  check(uint16_t{});
  check(float{});
}

}  // namespace
