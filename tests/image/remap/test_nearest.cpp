// The nearest-neighbour remap kernels: the column trunc(x + 0.5) in single precision, the exact
// region bounds, and pixels moved bit for bit.
#include <gtest/gtest.h>

#include <limits>

#include "image/remap/front_rows.h"
#include "image/remap/remap.h"
#include "image/remap/remap_fixture.h"
#include "support/bits.h"

namespace {

TEST(RemapNearest, TakesTheColumnOfTheRoundedSumInsideTheRegion) {
  // 6 x 6 image, pixel (c, r) = 10 r + c; region 0..5 x 0..5; 99 = left unchanged.
  std::vector<uint8_t> img(36);
  for (int k = 0; k < 36; ++k) img[size_t(k)] = uint8_t(10 * (k / 6) + k % 6);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, y;
    int want;
  } const cases[] = {
      {0.49999997f, 0.0f, 1},   // x + 0.5 rounds to 1 in single precision
      {2.4999998f, 1.0f, 12},   // the float below 2.5
      {2.5f, 1.0f, 13},         // halves go up
      {5.0f, 5.0f, 55},         // on x1 and y1
      {0.0f, 4.4999995f, 40},   // row 4 (the float below 4.5 sums to 4.9999995)
      {5.25f, 1.0f, 99},        // past x1 although its column would be x1
      {-0.25f, 1.0f, 99},       // before x0
      {1.0f, 5.25f, 99},        // past y1
      {nan, 1.0f, 99},          {1.0f, nan, 99},   {inf, 1.0f, 99},  {1.0f, -inf, 99},
  };
  std::vector<float> xs, ys;
  for (const Case& c : cases) xs.push_back(c.x), ys.push_back(c.y);
  const int n = int(xs.size());
  std::vector<uint8_t> dst(size_t(n) + 4, 99);
  q4_ownpi_Remap_NN_8_C1(img.data(), 6, dst.data(), n, xs.data(), 4 * n, ys.data(), 4 * n, n, 1,
                         0, 0, 5, 5, 5, 5);
  for (int k = 0; k < n; ++k)
    EXPECT_EQ(dst[size_t(k)], cases[k].want) << "x " << cases[k].x << " y " << cases[k].y;
  for (int k = n; k < n + 4; ++k) EXPECT_EQ(dst[size_t(k)], 99) << "past the width";
}

// With x1 = 2^23 + 1, x1 + 0.5 rounds to x1 + 1 in single precision: the column stays x1 (the
// image ends at a guard page right after it), in blocks and in the tail.
TEST(RemapNearest, KeepsTheColumnAtX1WhereTheSumRoundsPastIt) {
  const int W = (1 << 23) + 2;
  zt::Guarded<uint8_t> img(size_t(W), zt::Guard::After);
  img[size_t(W) - 1] = 77;
  const std::vector<float> xs(11, float(W - 1)), ys(11, 0.0f);
  std::vector<uint8_t> dst(11, 0);
  q4_ownpi_Remap_NN_8_C1(img.data(), W, dst.data(), 11, xs.data(), 44, ys.data(), 44, 11, 1, 0, 0,
                         W - 1, 0, W - 1, 0);
  EXPECT_EQ(dst, std::vector<uint8_t>(11, 77));
}

TEST(RemapNearest, MovesFloatBitsUnchanged) {
  const float src[4] = {zt::floatFromBits(0x7fc12345u), -0.0f, zt::floatFromBits(0xffb00001u),
                        zt::floatFromBits(0x00000001u)};
  const float xs[4] = {0, 1, 2, 3}, ys[4] = {0, 0, 0, 0};
  float dst[4] = {1, 1, 1, 1};
  q4_ownpi_Remap_NN_32_C1(src, 16, dst, 16, xs, 16, ys, 16, 4, 1, 0, 0, 3, 0, 3, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(zt::bits(dst[k]), zt::bits(src[k])) << k;
}

TEST(RemapNearest, NothingForAnEmptyRegion) {
  const uint16_t src[4] = {1, 2, 3, 4};
  const float xs[2] = {0, 1}, ys[2] = {0, 1};
  uint16_t dst[2] = {9, 9};
  q4_ownpi_Remap_NN_16_C1(src, 4, dst, 4, xs, 8, ys, 8, 0, 1, 0, 0, 1, 1, 1, 1);
  q4_ownpi_Remap_NN_16_C1(src, 4, dst, 4, xs, 8, ys, 8, 2, 0, 0, 0, 1, 1, 1, 1);
  q4_ownpi_Remap_NN_16_C1(src, 4, dst, 4, xs, 8, ys, 8, -1, -1, 0, 0, 1, 1, 1, 1);
  EXPECT_EQ(dst[0], 9);
  EXPECT_EQ(dst[1], 9);
}

// Rows of eight-point blocks wholly inside the region (the vector path), blocks with one point
// outside, and tails, through the one-channel front ends, plain and smooth-edge.
TEST(RemapNearest, OneChannelBlocksMatchTheReference) {
  using namespace zt_remap;
  const Bounds b{1, 2, 13, 9};
  std::mt19937 g(3);
  std::uniform_real_distribution<float> ux(1.0f, 13.0f), uy(2.0f, 9.0f);
  std::vector<std::vector<float>> xs(3), ys(3);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 29; ++i) {
      float x = ux(g), y = uy(g);
      if (i % 5 == 0) x = std::nextafter(float(i % 13) + 0.5f, 0.0f);  // just below a half
      if (i == 7) x = 13.0f, y = 9.0f;
      if (r == 1 && i == 11) x = 13.25f;  // one block with a point outside
      if (r == 2 && i == 20) y = std::numeric_limits<float>::quiet_NaN();
      xs[size_t(r)].push_back(x);
      ys[size_t(r)].push_back(y);
    }
  const Maps<float> m(xs, ys, 2, 5);
  for (int rowIndex : {0, 12, 4})  // 8u, 16u, 32f C1
    for (int code : {int(zvqInterNearest), zvqInterNearest | int(zvqInterSmoothEdge)})
      zt_img::withType(typeNamed(frontRows()[size_t(rowIndex)].type), [&]<class T>() {
        if constexpr (!std::is_same_v<T, double>) {
          const Layout lay = layoutNamed("C1");
          TestImage<T> img(15, 11, lay, zt::Guard::After);
          img.fill([&](int, int, int) { return zt_img::randomValue<T>(g); });
          RegionDest<T> got(lay, 29, 3, 29 * int(sizeof(T)) + 8, 4), want(lay, 29, 3, 29 * int(sizeof(T)) + 8, 4);
          ASSERT_EQ(callFront<T>(frontRows()[size_t(rowIndex)], img.arg(), {15, 11}, img.srcStep,
                                 {1, 2, 13, 8}, m.xRow(0), m.xStep, m.yRow(0), m.yStep, got.arg(),
                                 got.step, {29, 3}, code),
                    zvqStatusOk);
          expectRemap(Kind::NN, code != zvqInterNearest, img, m, b, want);
          EXPECT_TRUE(sameRegion(got, want, {})) << frontRows()[size_t(rowIndex)].type << " " << code;
        }
      });
}

}  // namespace
