// The Lanczos-3 remap of 64f images: interior and border windows on a 10 x 10 image, and the
// smooth-edge band weighted wS S + wD old.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "image/remap/remap.h"
#include "reference/image_lanczos_ref.h"
#include "support/bits.h"

namespace {

constexpr int kW = 10, kH = 10;
constexpr double kOld = -7.25;

struct Image {
  std::vector<double> px = std::vector<double>(kW * kH);
  Image() {
    std::mt19937 g(11);
    std::uniform_real_distribution<double> d(-100, 100);
    for (double& v : px) v = d(g);
  }
  double at(int col, int row) const { return px[size_t(row) * kW + size_t(col)]; }
  zref::RefImage<double> ref() const { return {{px.data()}, 1, kW * 8, 1, false}; }
};

// The remap of one point through the front end (region roi), destination starting at kOld.
double remapPoint(const Image& img, double x, double y, ZvqiImageRect roi, int code) {
  double d = kOld;
  EXPECT_EQ(q4_zvqiRemap_64f_C1R(img.px.data(), {kW, kH}, kW * 8, roi, &x, 8, &y, 8, &d, 8,
                                 {1, 1}, code),
            zvqStatusOk);
  return d;
}

TEST(RemapLanczos64f, ReadsTheWindowOfClampedTaps) {
  struct Case {
    double x, y;
    long cols[6], rows[6];
  } const cases[] = {
      {6.5, 5.0, {4, 5, 6, 7, 8, 9}, {3, 4, 5, 6, 7, 8}},       // interior, ix = W - 4
      {7.0, 5.0, {5, 6, 7, 8, 9, 9}, {3, 4, 5, 6, 7, 8}},       // border: ix = 7
      {4.0, 0.3, {2, 3, 4, 5, 6, 7}, {0, 0, 0, 1, 2, 3}},       // border rows
      {1.99999995, 4.5, {0, 1, 2, 3, 4, 5}, {2, 3, 4, 5, 6, 7}},  // ix = 2 by the 1e-7
      {0.0, 9.0, {0, 0, 0, 1, 2, 3}, {7, 8, 9, 9, 9, 9}},
      {9.0, 9.0, {7, 8, 9, 9, 9, 9}, {7, 8, 9, 9, 9, 9}},
      // between pixels every tap weighs
      {7.3, 5.6, {5, 6, 7, 8, 9, 9}, {3, 4, 5, 6, 7, 8}},
      {6.7, 6.6, {4, 5, 6, 7, 8, 9}, {4, 5, 6, 7, 8, 9}},
      {4.5, 7.2, {2, 3, 4, 5, 6, 7}, {5, 6, 7, 8, 9, 9}},
      {3.4, 0.3, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 1, 2, 3}},
      {0.8, 1.9, {0, 0, 0, 1, 2, 3}, {0, 0, 1, 2, 3, 4}},
  };
  const Image img;
  for (const Case& c : cases) {
    const double tx = std::trunc(c.x + 1e-7), ty = std::trunc(c.y + 1e-7);
    const double want = double(
        zref::refL3Point(img.ref(), 0, c.cols, c.rows, tx - 2.0 - c.x, ty - 2.0 - c.y, true));
    for (int smooth : {0, int(zvqInterSmoothEdge)}) {
      const double got = remapPoint(img, c.x, c.y, {0, 0, kW, kH}, zvqInterLanczos3 | smooth);
      EXPECT_NEAR(got, want, 1e-11) << c.x << ", " << c.y;
    }
  }
}

TEST(RemapLanczos64f, BlendsTheBandWithTheOldValue) {
  const Image img;
  const ZvqiImageRect roi{2, 3, 5, 4};  // x 2..6, y 3..6
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, y;
    bool plainKeeps;  // the plain form leaves it
    double wS;        // smooth form: wS S + (1 - wS) old; < 0: unchanged
    int col, row;
  } const cases[] = {
      {6.25, 4.0, true, 0.75, 6, 4},  // x1 + 0.25
      {1.5, 2.5, true, 0.25, 2, 3},   // (x0 - 0.5, y0 - 0.5): both outside
      {7.0, 5.0, true, 0.0, 6, 5},    // x1 + 1 exactly
      {7.01, 5.0, true, -1, 0, 0},    // beyond the band
      {4.9, 6.5, true, 0.5, 4, 6},    // x0 + 2.9 truncated, y1 + 0.5
      {nan, 4.0, true, -1, 0, 0},
      {4.0, nan, true, -1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zt::bits(remapPoint(img, c.x, c.y, roi, zvqInterLanczos3)), zt::bits(kOld))
        << c.x << ", " << c.y;
    const double got = remapPoint(img, c.x, c.y, roi, zvqInterLanczos3 | zvqInterSmoothEdge);
    if (c.wS < 0) {
      EXPECT_EQ(zt::bits(got), zt::bits(kOld)) << c.x << ", " << c.y;
      continue;
    }
    const double wD = 1.0 - c.wS;  // exact for these weights
    EXPECT_EQ(zt::bits(got), zt::bits(c.wS * img.at(c.col, c.row) + wD * kOld))
        << c.x << ", " << c.y;
  }
}

}  // namespace
