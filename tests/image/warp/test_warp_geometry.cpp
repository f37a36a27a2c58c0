// Quadrangle helpers and the clipping of quadrangles into row spans: worked values, and spans
// against a brute-force test of every pixel centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core_hooks.h"
#include "image/warp/warp.h"
#include "sentinel.h"
#include "vector/zvqs.h"

namespace {

// Wraps the corner array in a struct, so that a quadrangle can be returned by value, copied and
// kept in table rows; a bare array allows none of these. The calls under test take the inner array
// q.
struct Quad {
  ownpi_AffineQuad q;
};

// Reads the list as x, y pairs in corner order. The list must hold at least eight numbers, because
// the iterator advances without a check for the end.
Quad makeQuad(std::initializer_list<double> xy) {
  Quad r{};
  auto it = xy.begin();
  for (int k = 0; k < 4; ++k) {
    r.q[k].x = *it++;
    r.q[k].y = *it++;
  }
  return r;
}

// ---- helpers ----

TEST(WarpQuad, WorkedValues) {
  const ZvqiAffineCoeffs identity = {{1, 0, 0}, {0, 1, 0}};
  ownpi_AffineQuad q;
  ASSERT_EQ(q4_zvqiGetAffineQuad(ZvqiImageRect{2, 3, 4, 5}, q, &identity), zvqStatusOk);
  // The rectangle is x, y, width, height, and corners lie on pixel centres, so the far column is 2
  // + 4 - 1 = 5 and the far row 3 + 5 - 1 = 7. The corner order is (x0, y0), (x1, y0), (x1, y1),
  // (x0, y1).
  const double want[8] = {2, 3, 5, 3, 5, 7, 2, 7};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(q[k].x, want[2 * k]);
    EXPECT_EQ(q[k].y, want[2 * k + 1]);
  }
  EXPECT_EQ(q4_ownpi_CheckQuad(q), 1);
  const ZvqiAffineCoeffs mirror = {{-1, 0, 0}, {0, 1, 0}};
  // This form takes the inclusive last column and row, not a size. Negating x sends the corners to
  // (-2, 3), (-5, 3), (-5, 7), (-2, 7), which turn the other way round, hence 0 where the identity
  // gave 1.
  q4_ownpi_WarpAffineRect(&mirror, 2, 3, 5, 7, q);
  EXPECT_EQ(q4_ownpi_CheckQuad(q), 0);

  // check is the expected quadrangle code, which is tested for error statuses as well as for
  // success.
  struct Row {
    ZvqiAffineCoeffs c;
    ZvqiImageRect roi;
    int check;
    ZvqStatusCode status;
  };
  const Row rows[] = {
      {{{1, 1, 0}, {2, 2, 0}}, {0, 0, 5, 5}, -5, zvqStatusSingularTransform},  // determinant 0
      {{{1, 0, 0}, {0, 1, 0}}, {0, 0, 1, 5}, -5, zvqStatusSingularTransform},  // one column
      {{{2, 1, 0}, {0, 3, 0}}, {4, 0, 5, 1}, -5, zvqStatusSingularTransform},  // one row
      // huge entries: every cross product is inf - inf
      {{{1e200, 1e200, 50}, {-1e200, -1e200, 50}}, {0, 0, 10, 10}, -5, zvqStatusSingularTransform},
      {{{0, 1, 0}, {1, 0, 0}}, {0, 0, 4, 6}, 0, zvqStatusOk},  // swapped axes
  };
  // q is reused from the mirrored case above. The first row expects -5 where that old quadrangle
  // gives 0, so a singular transform must still write its corners.
  for (const Row& r : rows) {
    EXPECT_EQ(q4_zvqiGetAffineQuad(r.roi, q, &r.c), r.status);
    EXPECT_EQ(q4_ownpi_CheckQuad(q), r.check);
  }
  // the dent at q2
  EXPECT_EQ(q4_ownpi_CheckQuad(makeQuad({0, 0, 4, 0, 1, 1, 0, 4}).q), -4);
  // A convex quadrangle in this corner order gives 1. One NaN coordinate is enough for -5, the
  // same code as for the collapsed rectangles above.
  EXPECT_EQ(q4_ownpi_CheckQuad(makeQuad({0, 0, 4, 0, 4, 4, 0, 4}).q), 1);
  EXPECT_EQ(q4_ownpi_CheckQuad(makeQuad({0, 0, 4, 0, NAN, 4, 0, 4}).q), -5);
}

TEST(WarpQuad, BadRectangleLeavesQuad) {
  const ZvqiAffineCoeffs identity = {{1, 0, 0}, {0, 1, 0}};
  for (ZvqiImageRect r : {ZvqiImageRect{-1, 0, 3, 3}, ZvqiImageRect{0, -1, 3, 3},
                          ZvqiImageRect{0, 0, 0, 3}, ZvqiImageRect{0, 0, 3, 0}}) {
    // Filling the corners with 7 beforehand makes a write visible: a negative origin or a zero
    // size has to be refused before a corner is stored.
    Quad q = makeQuad({7, 7, 7, 7, 7, 7, 7, 7});
    EXPECT_EQ(q4_zvqiGetAffineQuad(r, q.q, &identity), zvqStatusBadSize);
    for (auto v : q.q) EXPECT_TRUE(v.x == 7 && v.y == 7);
  }
}

// The inverse and forward forms compose to the identity; the quadrangle form maps the corners.
TEST(WarpQuad, TransformsAreInverse) {
  // The fixed seed repeats the same sequence on each run, so a failing trial can be reproduced.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-50, 50);
  for (int trial = 0; trial < 200; ++trial) {
    ownpi_AffineQuad q;
    for (auto& v : q) v = {u(rng), u(rng)};
    // An affine map turns a rectangle into a parallelogram, so three corners fix the fourth: (0,
    // 0), (4, 1), (5, 3) give (5 - 4, 3 - 1) = (1, 2).
    q[3] = {q[0].x + q[2].x - q[1].x, q[0].y + q[2].y - q[1].y};  // parallelogram
    // The origin falls between 10 and 110, and the far corner is at least 3 columns and 2 rows
    // away, so the rectangle has an area in every trial. It grows with the trial number.
    const int x0 = int(u(rng)) + 60, y0 = int(u(rng)) + 60, x1 = x0 + 3 + trial,
              y1 = y0 + 2 + trial;
    ZvqiAffineCoeffs inv, fwd;
    int oi = -1, of = -1;
    // The last argument picks the direction: 0 maps the quadrangle to the rectangle, 1 maps the
    // rectangle to the quadrangle. The orientation describes the quadrangle, so both calls must
    // report the same one.
    q4_ownpi_GetAffineTransform(x0, y0, x1, y1, q, inv, &oi, 0);
    q4_ownpi_GetAffineTransform(x0, y0, x1, y1, q, fwd, &of, 1);
    EXPECT_EQ(oi, of);
    // Cross product of the first two edges. For (0, 0), (4, 0), (4, 4) it is 4 * 4 - 0 * 0 = 16,
    // so the orientation is 1.
    const double D = (q[1].x - q[0].x) * (q[2].y - q[1].y) - (q[2].x - q[1].x) * (q[1].y - q[0].y);
    EXPECT_EQ(oi, D > 0 ? 1 : 0);
    // inv o fwd = identity on the rectangle's corners
    for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x1, y1}}) {
      const double qx = fwd[0][0] * x + fwd[0][1] * y + fwd[0][2];
      const double qy = fwd[1][0] * x + fwd[1][1] * y + fwd[1][2];
      EXPECT_NEAR(inv[0][0] * qx + inv[0][1] * qy + inv[0][2], x, 1e-7 * (1 + std::abs(x)));
      EXPECT_NEAR(inv[1][0] * qx + inv[1][1] * qy + inv[1][2], y, 1e-7 * (1 + std::abs(y)));
    }
    const ownpi_PolyVertex want[3] = {q[0], q[1], q[2]};
    const int cx[3] = {x0, x1, x1}, cy[3] = {y0, y0, y1};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(fwd[0][0] * cx[k] + fwd[0][1] * cy[k] + fwd[0][2], want[k].x, 1e-8 * (1 + x1));
      EXPECT_NEAR(fwd[1][0] * cx[k] + fwd[1][1] * cy[k] + fwd[1][2], want[k].y, 1e-8 * (1 + y1));
    }
    // b is an arbitrary quadrangle, not a parallelogram. Three point pairs already determine an
    // affine map, so the check stops at three corners; the fourth one need not land on q[3].
    ownpi_AffineQuad b;
    for (auto& v : b) v = {u(rng), u(rng)};
    ZvqiAffineCoeffs m;
    int ob = -1;
    q4_ownpi_GetAffineTransformQ(q, b, m, &ob);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(m[0][0] * b[k].x + m[0][1] * b[k].y + m[0][2], q[k].x, 1e-6);
      EXPECT_NEAR(m[1][0] * b[k].x + m[1][1] * b[k].y + m[1][2], q[k].y, 1e-6);
    }
    // The reported orientation is that of b, the quadrangle being mapped from, and not that of q.
    const double Db = (b[1].x - b[0].x) * (b[2].y - b[1].y) - (b[2].x - b[1].x) * (b[1].y - b[0].y);
    EXPECT_EQ(ob, Db > 0 ? 1 : 0);
  }
}

// ---- clipping ----

struct Spans {
  // yEnd one below yStart stands for zero rows, in line with the row count yEnd - yStart + 1.
  int result = 0, yStart = 0, yEnd = -1;
  std::vector<ownpi_RowSpan> rows;
};

// Takes over the span array that the call allocates: the rows are copied into a vector and the
// array is freed here. rows[0] belongs to yStart, which may lie below y0. The pointer is read
// after a non-zero result, so a call that finds nothing leaves rows empty.
Spans clip(const ownpi_AffineQuad q, int x0, int y0, int x1, int y1, int orientation) {
  Spans s;
  ownpi_RowSpan* p = nullptr;
  s.result = q4_ownpi_ClipQuad(q, x0, y0, x1, y1, orientation, &p, &s.yStart, &s.yEnd);
  if (s.result) {
    s.rows.assign(p, p + (s.yEnd - s.yStart + 1));
    q4_zvqsFree(p);
  }
  return s;
}

// Looks at the turn at q[1] alone, which speaks for the whole quadrangle as long as it is convex.
// (0, 0), (3, 0), (3, 3) gives 9 and so 1; the same square listed backwards gives -9 and so 0.
int orientationOf(const ownpi_AffineQuad q) {
  const double D = (q[1].x - q[0].x) * (q[2].y - q[1].y) - (q[2].x - q[1].x) * (q[1].y - q[0].y);
  return D > 0 ? 1 : 0;
}

TEST(WarpClip, WorkedQuadrangles) {
  struct Row {
    Quad q;
    int x0, y0, x1, y1;
    int result, yStart;
    std::vector<std::pair<int, int>> spans;
  };
  const Quad square = makeQuad({0, 0, 3, 0, 3, 3, 0, 3});
  // In the diamond, row 1 meets the slanted edges at x = 1 and x = 3, so its span is {1, 3}. The
  // flat quadrangle between y = 2.2 and 2.8 contains no whole row, since the first candidate is 3
  // and the last is 2, and its result is 0.
  const Row rows[] = {
      {square, 0, 0, 9, 9, 1, 0, {{0, 3}, {0, 3}, {0, 3}, {0, 3}}},
      {square, 2, 1, 9, 9, 1, 1, {{2, 3}, {2, 3}, {2, 3}}},
      {square, 4, 0, 9, 9, 0, 0, {}},
      {makeQuad({0, 2.2, 5, 2.2, 5, 2.8, 0, 2.8}), 0, 0, 9, 9, 0, 0, {}},
      {makeQuad({2, 0, 4, 2, 2, 4, 0, 2}),
       0,
       0,
       9,
       9,
       1,
       0,
       {{2, 2}, {1, 3}, {0, 4}, {1, 3}, {2, 2}}},
      // one destination row through a rotated square
      {makeQuad({5, 0, 10, 5, 5, 10, 0, 5}), 0, 4, 20, 4, 1, 4, {{1, 9}}},
      // left and right boundaries a hair beyond pixel centres
      {makeQuad(
           {4.00000000000001, 0, 6.99999999999999, 0, 6.99999999999999, 2, 4.00000000000001, 2}),
       0,
       0,
       9,
       9,
       1,
       0,
       {{4, 7}, {4, 7}, {4, 7}}},
      // an x-range between two columns has no column
      {makeQuad({2.2, 0, 2.8, 0, 2.8, 5, 2.2, 5}), 0, 0, 9, 9, 0, 0, {}},
  };
  for (const Row& r : rows) {
    // Listing the corners backwards describes the same area with the opposite orientation, so both
    // passes must give identical spans.
    for (int reversed = 0; reversed < 2; ++reversed) {
      ownpi_AffineQuad q;
      for (int k = 0; k < 4; ++k) q[k] = r.q.q[reversed ? 3 - k : k];
      const Spans s = clip(q, r.x0, r.y0, r.x1, r.y1, orientationOf(q));
      ASSERT_EQ(s.result, r.result) << "reversed " << reversed;
      if (!r.result) continue;
      EXPECT_EQ(s.yStart, r.yStart);
      // This has to stop the test on a mismatch, because the loop below indexes both lists with
      // the same i.
      ASSERT_EQ(s.rows.size(), r.spans.size());
      for (size_t i = 0; i < s.rows.size(); ++i) {
        EXPECT_EQ(s.rows[i].xLeft, r.spans[i].first) << "row " << i;
        EXPECT_EQ(s.rows[i].xRight, r.spans[i].second) << "row " << i;
      }
    }
  }
}

// Corners exactly on a bound are kept once (the bound y = 3 passes through two of them); a polygon
// inside the bounds is left as it is.
TEST(WarpClip, CornerOnBoundOnce) {
  ownpi_PolyVertex poly[9] = {{2, -1}, {6, 3}, {2, 7}, {-2, 3}}, scratch[9];
  int n = 4;
  q4_ownpi_ClipPolygon(poly, scratch, &n, 0, 3, 9, 9);
  // The bound y = 3 drops (2, -1). The bound x = 0 then cuts (2, 7) to (-2, 3) at (0, 5) and the
  // bottom edge at (0, 3). The comparison goes by position, so the starting corner is fixed as
  // well.
  const ownpi_PolyVertex want[4] = {{2, 7}, {0, 5}, {0, 3}, {6, 3}};
  ASSERT_EQ(n, 4);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(poly[k].x == want[k].x && poly[k].y == want[k].y) << k;
  ownpi_PolyVertex inside[9] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  n = 4;
  q4_ownpi_ClipPolygon(inside, scratch, &n, 0, 0, 9, 9);
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(inside[2].x == 5 && inside[2].y == 4);
}

// Long-double side of a point against the directed edge a -> b, scaled to a distance.
long double sideDistance(ownpi_PolyVertex a, ownpi_PolyVertex b, long double px, long double py) {
  // The casts come before the subtraction, so the differences are also formed in long double and
  // are not rounded to double first.
  const long double ex = (long double)b.x - a.x, ey = (long double)b.y - a.y;
  const long double cross = ex * (py - a.y) - ey * (px - a.x);
  // Dividing by the edge length gives a distance in pixels, so one threshold suits short and long
  // edges alike. For the edge (0, 0) to (4, 0) and the point (1, 2), 8 / 4 = 2. The edge must not
  // have zero length.
  return cross / std::sqrt(ex * ex + ey * ey);
}

// Random convex quadrangles (rotations, shears, mirrors, scales 1e-3 .. 1e3) and rectangles:
// the spans hold exactly the pixel centres inside, every row is written, spans stay in bounds.
TEST(WarpClip, SpansMatchBruteForce) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 600; ++trial) {
    // The exponent is uniform from -3 to 3, so small and large scales are drawn equally often.
    const double scale = std::pow(10.0, -3 + 6 * unit(rng));
    const double a = 6.3 * unit(rng), shear = trial % 3 == 0 ? 0 : unit(rng) - 0.5;
    const double mirror = trial % 2 ? -1 : 1;
    const bool rect = trial % 5 == 0;
    double c[2][2] = {{scale * std::cos(a), -scale * std::sin(a) + shear * scale},
                      {scale * std::sin(a), scale * std::cos(a)}};
    // Every fifth trial is axis-parallel. The commas keep all of the assignments under the if.
    if (rect) c[0][1] = c[1][0] = 0, c[0][0] = scale * (0.5 + unit(rng)), c[1][1] = scale;
    c[0][0] *= mirror;
    c[1][0] *= mirror;
    // Sizes start at 2, so w - 1 and h - 1 are at least 1 and the corners stay distinct.
    const int w = 2 + int(unit(rng) * 40), h = 2 + int(unit(rng) * 40);
    const double tx = 40 * unit(rng) - 10, ty = 40 * unit(rng) - 10;
    ownpi_AffineQuad q;
    const int cx[4] = {0, w - 1, w - 1, 0}, cy[4] = {0, 0, h - 1, h - 1};
    for (int k = 0; k < 4; ++k)
      q[k] = {c[0][0] * cx[k] + c[0][1] * cy[k] + tx, c[1][0] * cx[k] + c[1][1] * cy[k] + ty};
    // A negative code marks a collapsed or dented quadrangle, for which the four-edge inside test
    // below has no meaning.
    if (q4_ownpi_CheckQuad(q) < 0) continue;
    const int x0 = int(unit(rng) * 10), y0 = int(unit(rng) * 10);
    const int x1 = x0 + int(unit(rng) * 40), y1 = y0 + int(unit(rng) * 40);
    const int orientation = orientationOf(q);
    const Spans s = clip(q, x0, y0, x1, y1, orientation);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        bool in = true, near = false;
        for (int k = 0; k < 4; ++k) {
          long double d = sideDistance(q[k], q[(k + 1) % 4], x, y);
          if (orientation == 0) d = -d;
          // Within 1e-9 of an edge line, rounding may decide either way, so such pixels are left
          // out of the comparison.
          near = near || std::fabs((double)d) < 1e-9;
          in = in && d >= 0;
        }
        if (near) continue;
        // Stays false when the clip finds nothing, so an empty result also has to agree with the
        // brute-force test over the whole rectangle.
        bool inSpan = false;
        if (s.result && y >= s.yStart && y <= s.yEnd) {
          const ownpi_RowSpan sp = s.rows[y - s.yStart];
          inSpan = x >= sp.xLeft && x <= sp.xRight;
        }
        ASSERT_EQ(in, inSpan) << "trial " << trial << " pixel " << x << "," << y;
      }
    if (!s.result) continue;
    EXPECT_GE(s.yStart, y0);
    EXPECT_LE(s.yEnd, y1);
    // A row without a pixel keeps its place in the array with xRight below xLeft, and its values
    // are not held to the bounds.
    for (const ownpi_RowSpan& sp : s.rows)
      if (sp.xRight >= sp.xLeft) {
        EXPECT_TRUE(sp.xLeft >= x0 && sp.xRight <= x1) << trial;
      }

    // every row of the scan conversion written once, nothing beyond
    ownpi_PolyVertex poly[9], scratch[9];
    // The scan conversion works on the clipped polygon, so the clip is repeated here; poly and n
    // are replaced in place.
    std::copy(q, q + 4, poly);
    int n = 4;
    q4_ownpi_ClipPolygon(poly, scratch, &n, x0, y0, x1, y1);
    double minY = poly[0].y, maxY = poly[0].y;
    for (int k = 1; k < n; ++k) minY = std::min(minY, poly[k].y), maxY = std::max(maxY, poly[k].y);
    // Rows are the whole numbers within the y-range: 2.2 to 6.8 holds 3 to 6, and 6 - 3 + 1 = 4.
    const int rows = int(std::floor(maxY)) - int(std::ceil(minY)) + 1;
    ASSERT_EQ(rows, s.yEnd - s.yStart + 1);
    zt::SentinelBuffer<ownpi_RowSpan> buf(size_t(rows), 4);
    q4_ownpi_FindPerimeter(poly, n, orientation, buf.data());
    EXPECT_TRUE(buf.marginsIntact()) << trial;
    for (int r = 0; r < rows; ++r) {
      // A row that was skipped would still hold the sentinel.
      EXPECT_FALSE(zt::isSentinel(buf[r])) << "trial " << trial << " row " << r;
      EXPECT_TRUE(buf[r].xLeft == s.rows[r].xLeft && buf[r].xRight == s.rows[r].xRight);
    }
  }
}

// A span array that cannot be allocated is reported as no spans, with nothing outstanding.
TEST(WarpClip, AllocationFailure) {
  const Quad square = makeQuad({0, 0, 3, 0, 3, 3, 0, 3});
  // The same square and bounds give four rows in WorkedQuadrangles, so the 0 below comes from the
  // failed allocation. One call means that it is not tried again.
  zt::AllocWatch watch(1);
  ownpi_RowSpan* p = nullptr;
  int ys = 0, ye = 0;
  EXPECT_EQ(q4_ownpi_ClipQuad(square.q, 0, 0, 9, 9, 1, &p, &ys, &ye), 0);
  EXPECT_EQ(watch.calls(), 1);
  EXPECT_TRUE(watch.balanced());
}

}  // namespace
