// The shared frame of the image kernels: exact region tests, the band position and weight, the
// band blend, the default conversion and the layout addressing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "bits.h"
#include "image/kernels/frame.h"
#include "image/kernels/registry.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Acceptance compares exactly with the integer bounds, also where float cannot hold them.
TEST(ImageFrame, RegionComparesExactlyWithIntegerBounds) {
  struct Case {
    int x0, x1;
    float x;
    bool in;
  } cases[] = {
      {0, 10, 10.0f, true},
      {0, 10, std::nextafter(10.0f, kInf), false},
      {0, 10, 0.0f, true},
      {0, 10, -0.0f, true},
      {0, 10, -1e-45f, false},
      {3, 10, std::nextafter(3.0f, 0.0f), false},
      {0, 10, kNaN, false},
      {0, 10, kInf, false},
      {0, 10, -kInf, false},
      // above 2^24: 16777219 converts to 16777220.0f, which lies beyond the bound
      {0, 16777219, 16777220.0f, false},
      {0, 16777219, 16777218.0f, true},
      {16777217, 16777230, 16777216.0f, false},
      {16777217, 16777230, 16777218.0f, true},
      {0, 2147483647, 2147483648.0f, false},
      {0, 2147483647, 2147483520.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << ".." << c.x1 << " x=" << zt::hexFloat(c.x));
    const ownpi::Region<float> r(c.x0, 0, c.x1, 5);
    EXPECT_EQ(r.contains(c.x, 2.0f), c.in);
    const ownpi::Region<double> rd(c.x0, 0, c.x1, 5);
    EXPECT_EQ(rd.contains(double(c.x), 2.0), c.in);
  }
  // y alike, and NaN in y whatever x holds
  const ownpi::Region<float> r(0, 16777217, 4, 16777219);
  EXPECT_TRUE(r.contains(1.0f, 16777218.0f));
  EXPECT_FALSE(r.contains(1.0f, 16777216.0f));
  EXPECT_FALSE(r.contains(1.0f, 16777220.0f));
  EXPECT_FALSE(r.contains(1.0f, kNaN));
  EXPECT_FALSE(r.contains(kNaN, 16777218.0f));
}

// Band position and weight: S at x0, x1 or trunc(x); w = ox, oy or 1 - (1 - ox)(1 - oy).
TEST(ImageFrame, BandPointAndWeight) {
  const ownpi::Band<float> band(2, 3, 8, 9);
  struct Case {
    float x, y;
    bool outer, inner;
    int col, row;
    float w;
  } cases[] = {
      {1.0f, 5.5f, true, false, 2, 5, 1.0f},    // x0 - 1 exactly
      {1.5f, 5.5f, true, false, 2, 5, 0.5f},    // x0 - 0.5
      {1.75f, 4.9f, true, false, 2, 4, 0.25f},  // x0 - 0.25, row truncated
      {std::nextafter(1.0f, 0.0f), 5.5f, false, false, 0, 0, 0.0f},
      {3.7f, 9.5f, true, false, 3, 9, 0.5f},    // y1 + 0.5, column truncated
      {5.7f, 2.75f, true, false, 5, 3, 0.25f},  // y0 - 0.25
      {8.5f, 2.5f, true, false, 8, 3, 0.75f},   // corner: 1 - 0.5 * 0.5
      {1.0f, 2.0f, true, false, 2, 3, 1.0f},    // outer corner
      {9.0f, 10.0f, true, false, 8, 9, 1.0f},
      {std::nextafter(9.0f, kInf), 9.0f, false, false, 0, 0, 0.0f},
      {8.0f, 9.0f, true, true, 0, 0, 0.0f},
      {2.0f, 3.0f, true, true, 0, 0, 0.0f},
      {kNaN, 5.0f, false, false, 0, 0, 0.0f},
      {5.0f, -kInf, false, false, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(band.outer.contains(c.x, c.y), c.outer);
    EXPECT_EQ(band.inner.contains(c.x, c.y), c.inner);
    if (!c.outer || c.inner) continue;
    const ownpi::BandPoint<float> b = band.locate(c.x, c.y);
    EXPECT_EQ(b.col, c.col);
    EXPECT_EQ(b.row, c.row);
    ZT_EXPECT_BITS_EQ(c.w, b.w);
  }
  // the corner weight is formed as 1 - (1 - ox)(1 - oy) in single precision
  const ownpi::BandPoint<float> b = band.locate(1.3f, 9.9f);
  const float ox = 2.0f - 1.3f, oy = 9.9f - 9.0f;
  ZT_EXPECT_BITS_EQ(1.0f - (1.0f - ox) * (1.0f - oy), b.w);
}

// Band blend S + (D - S) w: packed integers round to nearest even, planar ones truncate.
TEST(ImageFrame, BandBlendConversion) {
  struct Case {
    int s, d;
    float w;
    int packed, planar;
  } u8[] = {{11, 12, 0.5f, 12, 11},   {10, 11, 0.5f, 10, 10},    {100, 203, 0.5f, 152, 151},
            {0, 255, 1.0f, 255, 255}, {255, 0, 0.25f, 191, 191}, {7, 7, 0.3f, 7, 7}};
  for (const Case& c : u8) {
    SCOPED_TRACE(testing::Message() << c.s << " " << c.d << " " << c.w);
    EXPECT_EQ((ownpi::bandBlend<uint8_t, false>)(uint8_t(c.s), uint8_t(c.d), c.w), c.packed);
    EXPECT_EQ((ownpi::bandBlend<uint8_t, true>)(uint8_t(c.s), uint8_t(c.d), c.w), c.planar);
  }
  Case s16[] = {{-10, -5, 0.5f, -8, -7},
                {-3, -4, 0.7f, -4, -3},
                {-32768, 32767, 0.5f, 0, 0},
                {32767, -32768, 0.5f, 0, 0}};
  for (const Case& c : s16) {
    SCOPED_TRACE(testing::Message() << c.s << " " << c.d << " " << c.w);
    EXPECT_EQ((ownpi::bandBlend<int16_t, false>)(int16_t(c.s), int16_t(c.d), c.w), c.packed);
    EXPECT_EQ((ownpi::bandBlend<int16_t, true>)(int16_t(c.s), int16_t(c.d), c.w), c.planar);
  }
  EXPECT_EQ((ownpi::bandBlend<uint16_t, false>)(uint16_t(65535), uint16_t(0), 0.5f), 32768);
  EXPECT_EQ((ownpi::bandBlend<uint16_t, true>)(uint16_t(65535), uint16_t(0), 0.5f), 32767);
  // floats: one subtraction, one product, one sum in the coordinate precision
  const float s = 0.1f, d = 0.7f, w = 0.3f;
  ZT_EXPECT_BITS_EQ(s + (d - s) * w, (ownpi::bandBlend<float, true>(s, d, w)));
  const double sd = 0.1, dd = 0.7, wd = 0.3;
  ZT_EXPECT_BITS_EQ(sd + (dd - sd) * wd, (ownpi::bandBlend<double, false>(sd, dd, wd)));
  EXPECT_TRUE(std::isnan(ownpi::bandBlend<float, false>(kInf, 1.0f, 0.0f)));
}

// Default conversion: nearest with ties to even, then saturation; floats unchanged.
TEST(ImageFrame, DefaultConversion) {
  struct Case {
    float v;
    int u8, u16, s16;
  } cases[] = {{0.5f, 0, 0, 0},           {1.5f, 2, 2, 2},          {2.5f, 2, 2, 2},
               {-2.5f, 0, 0, -2},         {254.5f, 254, 254, 254},  {255.5f, 255, 256, 256},
               {300.0f, 255, 300, 300},   {-1.0f, 0, 0, -1},        {70000.0f, 255, 65535, 32767},
               {-40000.0f, 0, 0, -32768}, {3e9f, 255, 65535, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(ownpi::convert<uint8_t>(c.v), c.u8);
    EXPECT_EQ(ownpi::convert<uint16_t>(c.v), c.u16);
    EXPECT_EQ(ownpi::convert<int16_t>(c.v), c.s16);
  }
  EXPECT_EQ(ownpi::convertTrunc<int16_t>(-3.7f), -3);
  EXPECT_EQ(ownpi::convertTrunc<uint8_t>(255.9f), 255);
  ZT_EXPECT_BITS_EQ(-0.0f, ownpi::convert<float>(-0.0f));
  EXPECT_TRUE(std::isnan(ownpi::convert<double>(double(kNaN))));
}

// Layout addressing: channel k of a packed pixel at (col * stride + k), plane k of a planar
// one; AC4 blends three channels; the plane arrays are only read.
TEST(ImageFrame, LayoutAddressingAndChannelsWritten) {
  // a 3 x 2 packed AC4 source, step padded to 14 bytes
  uint8_t src[28];
  for (int i = 0; i < 28; ++i) src[i] = uint8_t(i);
  const ownpi::Source<uint8_t, ownpi::AC4> s(src, 14);
  EXPECT_EQ(s.at(2, 1, 3), 14 + 2 * 4 + 3);
  uint8_t dst[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const ownpi::DestRow<uint8_t, ownpi::AC4> d(dst);
  ownpi::blendPixel(s, d, 1, ownpi::BandPoint<float>{2, 1, 0.0f});
  const uint8_t want[8] = {1, 2, 3, 4, 22, 23, 24, 8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], want[i]) << i;

  // planar: the same pixel index in every plane; arrays unchanged
  uint16_t planes[3][4] = {{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}};
  const uint16_t* sp[3] = {planes[0], planes[1], planes[2]};
  uint16_t out[3][2] = {{9, 9}, {9, 9}, {9, 9}};
  uint16_t* dp[3] = {out[0], out[1], out[2]};
  const ownpi::Source<uint16_t, ownpi::P3> ps(sp, 4);  // two rows of two pixels
  ownpi::blendPixel(ps, ownpi::DestRow<uint16_t, ownpi::P3>(dp), 1,
                    ownpi::BandPoint<float>{1, 1, 0.0f});
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(out[k][0], 9);
    EXPECT_EQ(out[k][1], 10 * k + 3);
    EXPECT_EQ(sp[k], planes[k]);
    EXPECT_EQ(dp[k], out[k]);
  }
}

// Registry names are unique and each is its entry's parts.
TEST(ImageFrame, RegistryNamesAreUniqueAndComposed) {
  std::set<std::string> seen;
  for (const zt::KernelEntry& e : zt::kernelRegistry()) {
    EXPECT_TRUE(seen.insert(e.name).second) << e.name;
    EXPECT_EQ(e.name, "q4_ownpi_" + e.stem + "_" + e.kind + "_" + e.type + "_" + e.layout);
    EXPECT_NE(e.fn, nullptr);
    EXPECT_EQ(zt::findKernel(e.name), &e);
  }
  EXPECT_EQ(zt::findKernel("q4_ownpi_noSuchKernel"), nullptr);
}

}  // namespace
