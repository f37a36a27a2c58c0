// The 64f, inverse-coefficient and quadrangle forms of the 2D warp: agreement with the driver on
// maps whose arithmetic is exact, polynomial reproduction, which pixels are written, statuses,
// allocation failures, and the planar Catmull-Rom border on bottom-up images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core_hooks.h"
#include "guard.h"
#include "image/warp/warp.h"
#include "image/warp/warp_fixture.h"

namespace {

using zref::ImgType;

constexpr int kSmooth = int(0x80000000u);

struct Quad {
  ownpi_AffineQuad q;
};

// The images of the corners of (x0, y0) .. (x1, y1) under c.
Quad mapRect(const ZvqiAffineCoeffs& c, double x0, double y0, double x1, double y1) {
  Quad r;
  const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int k = 0; k < 4; ++k)
    r.q[k] = {c[0][0] * xs[k] + c[0][1] * ys[k] + c[0][2], c[1][0] * xs[k] + c[1][1] * ys[k] + c[1][2]};
  return r;
}

// Source and destination of one code; the destination sentinel-filled.
struct Pair {  // source and destination
  zwt::Image src, dst;
  Pair(int code, int sw, int sh, int dw, int dh, uint32_t seed)
      : src(zwt::typeOfCode(code), zwt::kLayouts[code & 7], sw, sh),
        dst(zwt::typeOfCode(code), zwt::kLayouts[code & 7], dw, dh) {
    std::mt19937 rng(seed);
    src.randomize(rng);
  }
};

constexpr int kCodes[] = {0, 8, 16, 1, 11, 18, 13};  // 8u, 32f, 16u C1; 8u C3, 32f P3, 16u AC4, 32f C4

// Exact arithmetic (sides 17 x 9, so D is a power of two): the inverse of a whole-pixel
// translation warps as the translation itself; the flag has no effect; code 6 is rejected.
TEST(WarpAffineBack, InverseOfTranslationEqualsForward) {
  const ZvqiImageRect srcRoi{2, 3, 17, 9}, dstRoi{0, 0, 30, 20};
  const ZvqiAffineCoeffs fwd = {{1, 0, 5}, {0, 1, -1}}, back = {{1, 0, -5}, {0, 1, 1}};
  for (int code : kCodes)
    for (int kind : {1, 2, 4}) {
      Pair s(code, 25, 16, 30, 20, 7);
      zwt::Image a(s.dst), b(s.dst), c(s.dst);
      ASSERT_EQ(q4_ownpi_WarpAffine(s.src.word(), {25, 16}, int(s.src.step), srcRoi, a.word(),
                                    int(a.step), dstRoi, code, &fwd, kind),
                zvqStatusOk);
      ASSERT_EQ(q4_ownpi_WarpAffineBack(s.src.word(), {25, 16}, int(s.src.step), srcRoi, b.word(),
                                        int(b.step), dstRoi, code, &back, kind),
                zvqStatusOk);
      EXPECT_TRUE(a == b) << "code " << code << " kind " << kind;
      EXPECT_FALSE(a == s.dst);
      // a rotation with and without the smooth-edge bit
      const ZvqiAffineCoeffs rot = {{0.8, -0.6, 12}, {0.6, 0.8, -2}};
      b.planes = s.dst.planes;
      ASSERT_EQ(q4_ownpi_WarpAffineBack(s.src.word(), {25, 16}, int(s.src.step), srcRoi, b.word(),
                                        int(b.step), dstRoi, code, &rot, kind),
                zvqStatusOk);
      ASSERT_EQ(q4_ownpi_WarpAffineBack(s.src.word(), {25, 16}, int(s.src.step), srcRoi, c.word(),
                                        int(c.step), dstRoi, code, &rot, kind | kSmooth),
                zvqStatusOk);
      EXPECT_TRUE(b == c) << "smooth flag, code " << code;
    }
  Pair s(0, 25, 16, 30, 20, 7);
  const ZvqiAffineCoeffs id = {{1, 0, 0}, {0, 1, 0}};
  struct Row {
    ZvqiImageRect roi;
    int kind;
    ZvqStatusCode want;
  };
  const Row rows[] = {
      {srcRoi, 6, zvqStatusBadInterpolation},
      {{24, 0, 5, 5}, 1, zvqStatusSingularTransform},  // limited to one column
      {{0, 15, 5, 5}, 2, zvqStatusSingularTransform},  // limited to one row
      {{25, 0, 5, 5}, 1, zvqStatusWarnRoiOutside},
  };
  for (const Row& r : rows) {
    zwt::Image d(s.dst);
    EXPECT_EQ(q4_ownpi_WarpAffineBack(s.src.word(), {25, 16}, int(s.src.step), r.roi, d.word(),
                                      int(d.step), dstRoi, 0, &id, r.kind),
              r.want);
    EXPECT_TRUE(d == s.dst);
  }
}

// Quadrangles of exact maps: the same destination as the driver, status 0; corner 3 moved by a
// pixel gives 28 and the same parallelogram.
TEST(WarpAffineQ, AffineQuadranglesEqualTheDriver) {
  const ZvqiImageRect srcRoi{1, 2, 17, 17}, dstRoi{0, 0, 40, 40};
  const ZvqiAffineCoeffs maps[] = {{{0, -1, 30}, {1, 0, 2}},   // quarter turn
                                   {{-2, 0, 38}, {0, 1, 3}},   // mirror and stretch
                                   {{1, 0.5, 3}, {0, 1, 4}}};  // shear
  for (const auto& m : maps)
    for (int code : {0, 8, 16, 11})
      for (int kind : {1, 2, 4}) {
        Pair s(code, 22, 20, 40, 40, 3);
        const Quad sq = mapRect({{1, 0, 0}, {0, 1, 0}}, 1, 2, 17, 18), dq = mapRect(m, 1, 2, 17, 18);
        zwt::Image a(s.dst), b(s.dst), c(s.dst);
        ASSERT_EQ(q4_ownpi_WarpAffine(s.src.word(), {22, 20}, int(s.src.step), srcRoi, a.word(),
                                      int(a.step), dstRoi, code, &m, kind),
                  zvqStatusOk);
        ASSERT_EQ(q4_ownpi_WarpAffineQ(s.src.word(), {22, 20}, int(s.src.step), srcRoi, sq.q,
                                       b.word(), int(b.step), dstRoi, dq.q, code, kind),
                  zvqStatusOk);
        EXPECT_TRUE(a == b) << "code " << code << " kind " << kind;
        Quad moved = dq;
        moved.q[3].x += 1;
        ASSERT_EQ(q4_ownpi_WarpAffineQ(s.src.word(), {22, 20}, int(s.src.step), srcRoi, sq.q,
                                       c.word(), int(c.step), dstRoi, moved.q, code, kind),
                  zvqStatusWarnQuadNotAffine);
        EXPECT_TRUE(a == c) << "moved corner, code " << code << " kind " << kind;
      }
}

// A source quadrangle beyond the rectangle writes exactly the pixels whose source point lies in
// it (away from its edges by 1e-9); the smooth-edge bit has no effect on that path.
TEST(WarpAffineQ, SourceQuadrangleBeyondTheRectangle) {
  const ZvqiImageRect srcRoi{2, 2, 20, 16}, dstRoi{0, 0, 60, 60};
  const double a = 0.4;
  const ZvqiAffineCoeffs m = {{std::cos(a), -std::sin(a), 20}, {std::sin(a), std::cos(a), 5}};
  const Quad sq = mapRect({{1, 0, 0}, {0, 1, 0}}, -3, -1, 27, 22), dq = mapRect(m, -3, -1, 27, 22);
  for (int kind : {1, 2, 4}) {
    Pair s(8, 30, 24, 60, 60, 11);
    zwt::Image out(s.dst), smooth(s.dst);
    ASSERT_EQ(q4_ownpi_WarpAffineQ(s.src.word(), {30, 24}, int(s.src.step), srcRoi, sq.q,
                                   out.word(), int(out.step), dstRoi, dq.q, 8, kind),
              zvqStatusOk);
    ASSERT_EQ(q4_ownpi_WarpAffineQ(s.src.word(), {30, 24}, int(s.src.step), srcRoi, sq.q,
                                   smooth.word(), int(smooth.step), dstRoi, dq.q, 8, kind | kSmooth),
              zvqStatusOk);
    EXPECT_TRUE(out == smooth);
    const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const double dx = x - m[0][2], dy = y - m[1][2];
        const double u = (m[1][1] * dx - m[0][1] * dy) / det, v = (m[0][0] * dy - m[1][0] * dx) / det;
        float value;
        std::memcpy(&value, &out.planes[0][y * out.step + x * 4], 4);
        const bool written = !zt::isSentinel(value);
        const double in = std::min(std::min(u - 2, 21 - u), std::min(v - 2, 17 - v));
        if (in > 1e-9) {
          EXPECT_TRUE(written) << x << "," << y;
        }
        if (in < -1e-9) {
          EXPECT_FALSE(written) << x << "," << y;
        }
      }
  }
}

// The diamond over a 101 x 101 rectangle clips to an octagon; turned by 22.5 degrees and cut at
// its four extreme vertices by the destination rectangle it has 12 vertices.
TEST(WarpAffineQ, TwelveVertexClip) {
  const Quad sq{{{50, -20}, {120, 50}, {50, 120}, {-20, 50}}};
  const double a = 3.14159265358979323846 / 8, cs = std::cos(a), sn = std::sin(a);
  const ZvqiAffineCoeffs m = {{cs, -sn, 100 - cs * 50 + sn * 50}, {sn, cs, 100 - sn * 50 - cs * 50}};
  Quad dq;
  for (int k = 0; k < 4; ++k)
    dq.q[k] = {m[0][0] * sq.q[k].x + m[0][1] * sq.q[k].y + m[0][2],
               m[1][0] * sq.q[k].x + m[1][1] * sq.q[k].y + m[1][2]};
  // the octagon's image and a rectangle 2 pixels inside its extremes
  ownpi_PolyVertex poly[16], scratch[16];
  std::copy(sq.q, sq.q + 4, poly);
  int n = 4;
  q4_ownpi_ClipPolygon(poly, scratch, &n, 0, 0, 100, 100);
  ASSERT_EQ(n, 8);
  double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
  for (int k = 0; k < n; ++k) {
    const double x = m[0][0] * poly[k].x + m[0][1] * poly[k].y + m[0][2];
    const double y = m[1][0] * poly[k].x + m[1][1] * poly[k].y + m[1][2];
    poly[k] = {x, y};
    lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
    lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
  }
  const int bx0 = int(lo[0]) + 2, by0 = int(lo[1]) + 2, bx1 = int(hi[0]) - 2, by1 = int(hi[1]) - 2;
  q4_ownpi_ClipPolygon(poly, scratch, &n, bx0, by0, bx1, by1);
  ASSERT_EQ(n, 12);
  Pair s(0, 101, 101, 200, 200, 2);
  const ZvqiImageRect dstRoi{bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1};
  EXPECT_EQ(q4_ownpi_WarpAffineQ(s.src.word(), {101, 101}, int(s.src.step), {0, 0, 101, 101},
                                 sq.q, s.dst.word(), int(s.dst.step), dstRoi, dq.q, 0, 1),
            zvqStatusOk);
  EXPECT_FALSE(zt::isSentinel(s.dst.planes[0][100 * s.dst.step + 100]));
}

// Check order of the quadrangle form: the kind before the quadrangles, a repeated corner before
// anything else about them; a one-pixel-wide source becomes nearest.
TEST(WarpAffineQ, StatusesAndDowngrade) {
  const Quad good = mapRect({{1, 0, 0}, {0, 1, 0}}, 0, 0, 9, 9);
  Quad repeated = good;
  repeated.q[1] = repeated.q[0];
  Pair s(0, 10, 10, 12, 12, 1);
  struct Row {
    ZvqiImageRect srcRoi;
    const Quad *sq, *dq;
    int kind;
    ZvqStatusCode want;
  };
  const Row rows[] = {
      {{0, 0, 10, 10}, &good, &good, 6, zvqStatusBadInterpolation},
      {{0, 0, 10, 10}, &repeated, &good, 1, zvqStatusBadQuadrangle},
      {{10, 0, 10, 10}, &good, &repeated, 1, zvqStatusBadQuadrangle},  // before the origin test
      {{10, 0, 10, 10}, &good, &good, 1, zvqStatusWarnRoiOutside},
      {{0, 0, 0, 10}, &repeated, &good, 1, zvqStatusBadSize},
  };
  for (const Row& r : rows) {
    zwt::Image d(s.dst);
    EXPECT_EQ(q4_ownpi_WarpAffineQ(s.src.word(), {10, 10}, int(s.src.step), r.srcRoi, r.sq->q,
                                   d.word(), int(d.step), {0, 0, 12, 12}, r.dq->q, 0, r.kind),
              r.want);
    EXPECT_TRUE(d == s.dst);
  }
  // one column of source: the cubic kind runs as nearest (a copy of the column)
  Pair col(0, 1, 10, 12, 12, 4);
  const Quad sq = mapRect({{1, 0, 0}, {0, 1, 0}}, 0, 0, 3, 9), dq = mapRect({{1, 0, 0}, {0, 1, 0}}, 0, 0, 3, 9);
  EXPECT_EQ(q4_ownpi_WarpAffineQ(col.src.word(), {1, 10}, int(col.src.step), {0, 0, 1, 10}, sq.q,
                                 col.dst.word(), int(col.dst.step), {0, 0, 12, 12}, dq.q, 0, 4),
            zvqStatusOk);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(col.dst.at(0, y), col.src.at(0, y)) << y;
}

// The 64f driver: cubic and bilinear reproduce their polynomials at every written pixel, and the
// written pixels are those whose source point lies in the rectangle.
TEST(WarpAffine64f, ReproducesPolynomials) {
  const double a = 0.5;
  const ZvqiAffineCoeffs m = {{std::cos(a), -std::sin(a), 14}, {std::sin(a), std::cos(a), 1}};
  const ZvqiImageRect srcRoi{1, 1, 18, 15}, dstRoi{0, 0, 32, 32};
  for (int code : {24, 27, 26})
    for (int kind : {2, 4}) {
      Pair s(code, 20, 18, 32, 32, 0);
      auto f = [&](double x, double y, int k) {
        const double lin = 3 + 0.5 * x - 0.25 * y + k;
        return kind == 2 ? lin : lin + 0.01 * x * x * y - 0.02 * y * y * y + 0.03 * x * x * x;
      };
      const size_t e = 8;
      for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 20; ++x)
          for (int k = 0; k < s.src.layout.channels; ++k) {
            unsigned char* p = s.src.layout.planar
                                   ? s.src.planes[k].data() + y * s.src.step + x * e
                                   : s.src.planes[0].data() + y * s.src.step + (x * s.src.layout.stride + k) * e;
            zref::imgStore(ImgType::F64, p, f(x, y, k));
          }
      zt::AllocWatch watch;
      ASSERT_EQ(q4_ownpi_WarpAffine_64f(s.src.word(), {20, 18}, int(s.src.step), srcRoi,
                                        s.dst.word(), int(s.dst.step), dstRoi, code, &m, kind),
                zvqStatusOk);
      EXPECT_EQ(watch.calls(), 1) << "the spans only";
      EXPECT_TRUE(watch.balanced());
      const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const double dx = x - m[0][2], dy = y - m[1][2];
          const double u = (m[1][1] * dx - m[0][1] * dy) / det, v = (m[0][0] * dy - m[1][0] * dx) / det;
          const double in = std::min(std::min(u - 1, 18 - u), std::min(v - 1, 15 - v));
          const unsigned char* p = s.dst.layout.planar ? s.dst.planes[0].data() + y * s.dst.step + x * e
                                                       : s.dst.planes[0].data() + y * s.dst.step + x * s.dst.layout.stride * e;
          double value;
          std::memcpy(&value, p, 8);
          const bool written = !zt::isSentinel(value);
          if (in < -1e-9) {
            EXPECT_FALSE(written) << x << "," << y;
          }
          if (in > 1e-9) {
            ASSERT_TRUE(written) << x << "," << y;
            for (int k = 0; k < s.dst.layout.channels; ++k)
              EXPECT_NEAR(s.dst.at(x, y, k), f(u, v, k), 1e-9) << code << " " << kind;
          }
        }
    }
}

// Each allocation of each form failed in turn: its status, nothing written, nothing outstanding.
TEST(WarpForms, AllocationFailure) {
  const ZvqiAffineCoeffs m = {{0.9, -0.3, 6}, {0.3, 0.9, 1}};
  const ZvqiImageRect srcRoi{0, 0, 12, 10}, dstRoi{0, 0, 20, 20};
  const Quad inside = mapRect({{1, 0, 0}, {0, 1, 0}}, 0, 0, 11, 9), beyond = mapRect({{1, 0, 0}, {0, 1, 0}}, -2, -2, 13, 11);
  const Quad dIn = mapRect(m, 0, 0, 11, 9), dBeyond = mapRect(m, -2, -2, 13, 11);
  struct Row {
    int form;  // 0 64f, 1 Back, 2 Q inside, 3 Q beyond, 4 the driver
    long failAt;
    ZvqStatusCode want;
  };
  const Row rows[] = {{0, 1, zvqStatusWarnQuadOutside}, {1, 1, zvqStatusWarnQuadOutside},
                      {1, 2, zvqStatusNoMemory},        {2, 1, zvqStatusWarnQuadOutside},
                      {2, 2, zvqStatusNoMemory},        {3, 1, zvqStatusWarnQuadOutside},
                      {3, 2, zvqStatusNoMemory},        {4, 1, zvqStatusWarnQuadOutside},
                      {4, 2, zvqStatusNoMemory}};
  for (const Row& r : rows) {
    Pair s(r.form == 0 ? 24 : 8, 12, 10, 20, 20, 9);
    zwt::Image d(s.dst);
    ZvqStatusCode got;
    {
      zt::AllocWatch watch(r.failAt);
      switch (r.form) {
        case 0:
          got = q4_ownpi_WarpAffine_64f(s.src.word(), {12, 10}, int(s.src.step), srcRoi, d.word(),
                                        int(d.step), dstRoi, 24, &m, 4);
          break;
        case 1:
          got = q4_ownpi_WarpAffineBack(s.src.word(), {12, 10}, int(s.src.step), srcRoi, d.word(),
                                        int(d.step), dstRoi, 8, &m, 4);
          break;
        case 4:
          got = q4_ownpi_WarpAffine(s.src.word(), {12, 10}, int(s.src.step), srcRoi, d.word(),
                                    int(d.step), dstRoi, 8, &m, 4);
          break;
        default:
          got = q4_ownpi_WarpAffineQ(s.src.word(), {12, 10}, int(s.src.step), srcRoi,
                                     r.form == 2 ? inside.q : beyond.q, d.word(), int(d.step),
                                     dstRoi, r.form == 2 ? dIn.q : dBeyond.q, 8, 4);
      }
      EXPECT_EQ(watch.calls(), r.failAt) << "form " << r.form;
      EXPECT_TRUE(watch.balanced()) << "form " << r.form;
    }
    EXPECT_EQ(got, r.want) << "form " << r.form << " failing allocation " << r.failAt;
    EXPECT_TRUE(d == s.dst) << "form " << r.form;
  }
}

// Planar Catmull-Rom border pixels of a bottom-up destination (negative step) land in the right
// rows, the planes against guard pages on either side.
template <class T>
void bottomUpCase(ownpi_WarpRowKernel fn, zt::Guard where) {
  const int W = 6, H = 5, planes = 3;
  std::vector<T> src[planes];
  const T* srcPlanes[planes];
  for (int p = 0; p < planes; ++p) {
    src[p].resize(W * H);
    for (int i = 0; i < W * H; ++i) src[p][i] = T((i * 7 + p * 13) % 50);
    srcPlanes[p] = src[p].data();
  }
  std::vector<std::unique_ptr<zt::Guarded<T>>> upBuf, downBuf;
  for (int p = 0; p < planes; ++p) {
    upBuf.push_back(std::make_unique<zt::Guarded<T>>(size_t(W) * H, where));
    downBuf.push_back(std::make_unique<zt::Guarded<T>>(size_t(W) * H, where));
  }
  auto up = [&](int p) -> zt::Guarded<T>& { return *upBuf[p]; };
  auto down = [&](int p) -> zt::Guarded<T>& { return *downBuf[p]; };
  const int rowBytes = int(W * sizeof(T));
  T* upRows[planes];
  T* downRows[planes];
  for (int p = 0; p < planes; ++p) {
    std::fill(up(p).begin(), up(p).end(), T(0));
    std::fill(down(p).begin(), down(p).end(), T(0));
    upRows[p] = up(p).data() + size_t(H - 1) * W;  // logical row 0 is the last in memory
    downRows[p] = down(p).data();
  }
  // a slight rotation about the centre: every pixel's window reaches over the edge of 6 x 5
  std::vector<ownpi_RowSpan> spans(H, ownpi_RowSpan{0, W - 1});
  const ownpi_InverseCoeffs A{0.99, 0.05, 0.0, -0.05, 0.99, 0.2};
  fn(srcPlanes, upRows, rowBytes, -rowBytes, 0, H - 1, spans.data(), &A, W - 1, H - 1, nullptr);
  fn(srcPlanes, downRows, rowBytes, rowBytes, 0, H - 1, spans.data(), &A, W - 1, H - 1, nullptr);
  for (int p = 0; p < planes; ++p)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(std::memcmp(&up(p)[size_t(H - 1 - y) * W + x], &down(p)[size_t(y) * W + x], sizeof(T)), 0)
            << "plane " << p << " row " << y << " column " << x;
}

TEST(WarpCatmullRom, PlanarBorderBottomUp) {
  for (zt::Guard g : {zt::Guard::After, zt::Guard::Before}) {
    bottomUpCase<uint16_t>(q4_ownpi_WarpAffine_CR_16u_P3, g);
    bottomUpCase<float>(q4_ownpi_WarpAffine_CR_32f_P3, g);
    bottomUpCase<double>(q4_ownpi_WarpAffine_CR_64f_P3, g);
  }
}

}  // namespace
