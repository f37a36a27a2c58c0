// The smooth-edge pass: worked blends, rotated quadrangles against the reference, and warps
// whose edges are all axis-parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "image/warp/warp.h"
#include "image/warp/warp_fixture.h"
#include "reference/image_warp_ref.h"

namespace {

using zref::ImgType;

TEST(WarpSmoothPel, WorkedBlends) {
  // o is the pixel that gets replaced and i the neighbour blended into it, with weights dO and dI:
  // 40 * 0.25 + 80 * 0.75 = 70.
  struct Row {
    int code;
    double o, i, dO, dI, want;
  };
  // For codes 0, 16 and 32, halves round away from zero: 10.5 gives 11, -10.5 gives -11 and -2.5
  // gives -3. Codes 8 and 24 keep the fraction.
  const Row rows[] = {
      {0, 10, 20, 0.5, 0.5, 15},     {0, 10, 11, 0.5, 0.5, 11},   {16, 10, 11, 0.5, 0.5, 11},
      {32, -10, -11, 0.5, 0.5, -11}, {32, 10, 11, 0.5, 0.5, 11},  {32, -3, -2, 0.5, 0.5, -3},
      {0, 40, 80, 0.25, 0.75, 70},   {8, 1, 2, 0.25, 0.75, 1.75}, {24, 1, 2, 0.3, 0.7, 0.3 + 1.4},
  };
  for (const Row& r : rows) {
    const ImgType t = zwt::typeOfCode(r.code);
    zwt::Image img(t, zwt::kC1, 4, 3);
    // The pixel at column 1, row 1; the next line stores its neighbour one row further down.
    zref::imgStore(t, img.planes[0].data() + img.step + zref::imgElemSize(t), r.o);
    zref::imgStore(t, img.planes[0].data() + 2 * img.step + zref::imgElemSize(t), r.i);
    q4_ownpi_SmoothPel(img.word(), int(img.step), r.code, 1, 1, 1, 2, r.dO, r.dI);
    // A float image can hold only the nearest float, so the expected value goes through the same
    // rounding before the exact comparison.
    const double want = t == ImgType::F32 ? double(float(r.want)) : r.want;
    EXPECT_EQ(img.at(1, 1), want) << "code " << r.code << " " << r.o << "/" << r.i;
    // The neighbour is read but must keep its value.
    EXPECT_EQ(img.at(1, 2), r.i);
  }
  // AC4 blends the fourth value too; planar images blend every plane
  for (int code : {2, 5}) {
    zwt::Image img(ImgType::U8, zwt::kLayouts[code], 3, 1);
    for (int k = 0; k < 4; ++k) {
      unsigned char* p0 =
          zwt::kLayouts[code].planar ? img.planes[k].data() : img.planes[0].data() + k;
      unsigned char* p1 =
          zwt::kLayouts[code].planar ? img.planes[k].data() + 1 : img.planes[0].data() + 4 + k;
      *p0 = uint8_t(10 * k);
      *p1 = uint8_t(10 * k + 20);
    }
    // Pixel 0 holds 10k and pixel 1 holds 10k + 20, so equal weights give 10k + 10, which is 40
    // for the fourth value.
    q4_ownpi_SmoothPel(img.word(), int(img.step), code, 0, 0, 1, 0, 0.5, 0.5);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(img.at(0, 0, k), 10 * k + 10) << code << " " << k;
  }
}

// Rotated and sheared quadrangles inside the destination, every type and layout.
TEST(WarpSmoothBorder, MatchesReference) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int type = 0; type < 5; ++type)
    for (int layout = 0; layout < 6; ++layout) {
      // The code packs the type above the low three bits and the layout in them: type 2 with
      // layout 1 is 17.
      const int code = type * 8 + layout;
      zwt::Image img(zwt::typeOfCode(code), zwt::kLayouts[layout], 40, 36);
      img.randomize(rng);
      for (int trial = 0; trial < 6; ++trial) {
        // img carries on from one trial to the next, so the expected image is copied afresh before
        // each pass.
        zwt::Image want(img);
        ownpi_AffineQuad q;
        const double a = 6.28 * unit(rng), s = 4 + 5 * unit(rng), sh = unit(rng) - 0.5;
        const double cx = 19.5 + unit(rng), cy = 17.5 + unit(rng);
        const double px[4] = {-1, 1, 1, -1}, py[4] = {-1, -1, 1, 1};
        // Mirroring every second quadrangle covers both orientations.
        const double flip = trial % 2 ? -1 : 1;
        for (int k = 0; k < 4; ++k) {
          const double x = flip * s * px[k] + sh * s * py[k], y = 0.8 * s * py[k];
          q[k] = {cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a)};
          // The corners lie at most about 15.3 from a centre near (20, 18), so they stay inside
          // the destination. Nothing is cut, and the reference can take the four corners as they
          // are.
          ASSERT_TRUE(q[k].x > 0 && q[k].x < 39 && q[k].y > 0 && q[k].y < 35);
        }
        const double D =
            (q[1].x - q[0].x) * (q[2].y - q[1].y) - (q[2].x - q[1].x) * (q[1].y - q[0].y);
        q4_ownpi_SmoothBorder(img.word(), int(img.step), code, q, 0, 0, 39, 35, D > 0 ? 1 : 0);
        const double qx[4] = {q[0].x, q[1].x, q[2].x, q[3].x},
                     qy[4] = {q[0].y, q[1].y, q[2].y, q[3].y};
        zref::refSmoothPolygon(want.type, want.layout, want.ptrs, want.step, 4, qx, qy);
        ASSERT_TRUE(img == want) << "code " << code << " trial " << trial;
      }
    }
}

// A destination rectangle that cuts the quadrangle: the cut edges run along it and are not
// smoothed, the slanted pieces inside it are.
TEST(WarpSmoothBorder, CutByDestination) {
  std::mt19937 rng(21);
  // The low three bits select the layout, so these codes pair four types with four different
  // layouts: 19 is type 2 with layout 3.
  for (int code : {0, 10, 19, 33}) {
    zwt::Image img(zwt::typeOfCode(code), zwt::kLayouts[code & 7], 40, 36);
    img.randomize(rng);
    const zwt::Image before(img);
    zwt::Image want(img);
    // Each corner lies beyond a different side of the rectangle: 2.3 is left of 3, -6.1 above 2,
    // 45.4 right of 35 and 39.6 below 31.
    const ownpi_AffineQuad q = {{2.3, 20.6}, {22.7, -6.1}, {45.4, 12.9}, {25.0, 39.6}};
    const int x0 = 3, y0 = 2, x1 = 35, y1 = 31;
    q4_ownpi_SmoothBorder(img.word(), int(img.step), code, q, x0, y0, x1, y1, 1);
    // the polygon the rectangle leaves, written out: its cut edges are axis-parallel
    ownpi_PolyVertex poly[9], scratch[9];
    std::copy(q, q + 4, poly);
    int n = 4;
    q4_ownpi_ClipPolygon(poly, scratch, &n, x0, y0, x1, y1);
    // More than four corners shows that the rectangle really cuts the quadrangle; otherwise the
    // case would repeat the previous test.
    ASSERT_GT(n, 4);
    double px[9], py[9];
    for (int k = 0; k < n; ++k) px[k] = poly[k].x, py[k] = poly[k].y;
    zref::refSmoothPolygon(want.type, want.layout, want.ptrs, want.step, n, px, py);
    EXPECT_TRUE(img == want) << code;
    int changed = 0;  // and only inside the rectangle
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 40; ++x)
        for (int k = 0; k < img.layout.channels; ++k) {
          const bool same = img.at(x, y, k) == before.at(x, y, k);
          changed += !same;
          if (x < x0 || x > x1 || y < y0 || y > y1) {
            EXPECT_TRUE(same) << x << "," << y;
          }
        }
    // An image left untouched would satisfy the check outside the rectangle, so a minimum number
    // of changed values is required as well.
    EXPECT_GT(changed, 30);
  }
}

// Identity, translation and axis scales: the flag changes nothing. A rotation changes only
// pixels outside the warped quadrangle.
TEST(WarpSmoothBorder, AxisParallelWarpsUnchanged) {
  // The off-diagonal entries are zero, so the mapped edges stay parallel to the axes. The last map
  // also mirrors, sending source columns 0 to 19 to x = 30 down to 5.3.
  const ZvqiAffineCoeffs maps[] = {{{1, 0, 0}, {0, 1, 0}},
                                   {{1, 0, 3.25}, {0, 1, 2.5}},
                                   {{1.7, 0, 1}, {0, 0.6, 0.5}},
                                   {{-1.3, 0, 30}, {0, 1.1, 0}}};
  for (int code : {0, 16, 8})
    for (int kind : {1, 2})
      for (const auto& c : maps) {
        zwt::Image src(zwt::typeOfCode(code), zwt::kC1, 20, 16);
        std::mt19937 rng(4);
        src.randomize(rng);
        // b is copied before either warp runs, so untouched pixels compare equal as well.
        zwt::Image a(zwt::typeOfCode(code), zwt::kC1, 40, 30), b(a);
        const ZvqiImageRect sr{0, 0, 20, 16}, dr{0, 0, 40, 30};
        ASSERT_EQ(q4_ownpi_WarpAffine(src.word(), {20, 16}, int(src.step), sr, a.word(),
                                      int(a.step), dr, code, &c, kind),
                  zvqStatusOk);
        ASSERT_EQ(q4_ownpi_WarpAffine(src.word(), {20, 16}, int(src.step), sr, b.word(),
                                      int(b.step), dr, code, &c, kind | zvqInterSmoothEdge),
                  zvqStatusOk);
        EXPECT_TRUE(a == b) << code;
      }
  // rotation: the plain warp's pixels stay, and only sentinel pixels next to them change
  zwt::Image src(ImgType::U8, zwt::kC1, 20, 16);
  std::mt19937 rng(8);
  src.randomize(rng);
  zwt::Image plain(ImgType::U8, zwt::kC1, 40, 30), smooth(plain);
  // The source corners land at (12, 4), (29.1, 9.7), (24.6, 23.2) and (7.5, 17.5), all inside the
  // 40 by 30 destination, so all four slanted edges are there to be smoothed.
  const ZvqiAffineCoeffs rot = {{0.9, -0.3, 12}, {0.3, 0.9, 4}};
  ASSERT_EQ(q4_ownpi_WarpAffine(src.word(), {20, 16}, int(src.step), {0, 0, 20, 16}, plain.word(),
                                int(plain.step), {0, 0, 40, 30}, 0, &rot, 2),
            zvqStatusOk);
  ASSERT_EQ(q4_ownpi_WarpAffine(src.word(), {20, 16}, int(src.step), {0, 0, 20, 16}, smooth.word(),
                                int(smooth.step), {0, 0, 40, 30}, 0, &rot, 2 | zvqInterSmoothEdge),
            zvqStatusOk);
  int changed = 0;
  // Goes through the raw bytes. Where the two images differ, the plain warp must still show the
  // sentinel, meaning that it wrote nothing there.
  for (size_t i = 0; i < plain.planes[0].size(); ++i)
    if (plain.planes[0][i] != smooth.planes[0][i]) {
      ++changed;
      EXPECT_EQ(plain.planes[0][i], zt::kSentinelByte) << i;
    }
  // Guards against a smoothing pass that does nothing, which the loop above would accept.
  EXPECT_GT(changed, 20);
}

}  // namespace
