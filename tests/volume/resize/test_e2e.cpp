// Whole resizes of every type, kind and form against the per-pixel reference, bit for bit: factors
// and shifts per axis, source extents down to 1, boxes inside, at the edges and clipped, work
// buffers of exactly the reported size against a guard page, sentinels outside the box.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core_hooks.h"
#include "reference/volume_resize_ref.h"
#include "e2e_volume.h"

namespace {

ZvqrVolumeBox box(int x, int y, int z, int w, int h, int d) { return {x, y, z, w, h, d}; }

struct Case {
  int srcW, srcH, srcD;
  ZvqrVolumeBox srcVoi, dstVoi;
  double f[3], s[3];
};

std::string describe(const Case& c, rz::Form form, int code) {
  char b[300];
  std::snprintf(b, sizeof b,
                "code %d %s src %dx%dx%d voi(%d,%d,%d,%d,%d,%d) dst(%d,%d,%d,%d,%d,%d) "
                "f(%g,%g,%g) s(%g,%g,%g)",
                code, rz::formName(form), c.srcW, c.srcH, c.srcD, c.srcVoi.x, c.srcVoi.y,
                c.srcVoi.z, c.srcVoi.width, c.srcVoi.height, c.srcVoi.depth, c.dstVoi.x,
                c.dstVoi.y, c.dstVoi.z, c.dstVoi.width, c.dstVoi.height, c.dstVoi.depth, c.f[0],
                c.f[1], c.f[2], c.s[0], c.s[1], c.s[2]);
  return b;
}

zref::ResizeParams refParams(const rz::Params& p) {
  return zref::ResizeParams{p.srcVoi,   p.dstVoi,   p.factor[0], p.factor[1], p.factor[2],
                            p.shift[0], p.shift[1], p.shift[2],  p.interpolation};
}

template <class T>
zref::Volume<T> denseOf(const rz::Mem<T>& m) {
  zref::Volume<T> v(m.w(), m.h(), m.d());
  for (int z = 0; z < m.d(); ++z)
    for (int y = 0; y < m.h(); ++y)
      for (int x = 0; x < m.w(); ++x) v.at(x, y, z) = m.at(x, y, z);
  return v;
}

// Resizes src (in its form) and compares the destination with the reference bit for bit.
// Returns the status.
template <class T>
ZvqStatusCode checkResize(rz::Mem<T>& src, rz::Form dstForm, const rz::Params& p) {
  const ZvqrVolumeSize vol = rz::sizeOf(src.w(), src.h(), src.d());
  const zref::ResizeParams rp = refParams(p);
  ZvqrVolumeBox expectBox{};
  const ZvqStatusCode refSt = zref::ref_resize_box(vol, rp, &expectBox);
  const zref::Volume<T> dense = denseOf(src);
  zref::Volume<T> want(p.dstVoi.x + p.dstVoi.width, p.dstVoi.y + p.dstVoi.height,
                       p.dstVoi.z + p.dstVoi.depth);
  if (refSt == zvqStatusOk) zref::ref_resize(dense, want, rp);
  const ZvqStatusCode st =
      rz::runAndCheck(src, vol, dstForm, p, expectBox, [&](int x, int y, int z, T v) {
        const T e = want.at(x, y, z);
        return std::memcmp(&e, &v, sizeof(T)) == 0;
      });
  EXPECT_EQ(refSt, st);
  return st;
}

// Factors, shifts and extents of the table spread over the axes and the box shapes.
std::vector<Case> tableCases() {
  // 1.1, 1.3 and 0.3 put source positions a hair below a multiple of 1/16384 in double.
  const double factors[] = {1, 0.25, 0.5, 0.7, 1.5, 2, 3, 4, 10, 1.1, 1.3, 0.3};
  constexpr int nf = int(std::size(factors));
  const double shifts[] = {0, 0.3, -0.3};
  const int extents[] = {1, 2, 3, 4, 17};
  std::vector<Case> cases;
  int n = 0;
  for (double fx : factors)
    for (double sx : shifts) {
      const double fy = factors[(n + 4) % nf], fz = factors[(n + 7) % nf];
      const double sy = shifts[(n + 1) % 3], sz = shifts[(n + 2) % 3];
      const int w = extents[n % 5], h = extents[(n + 3) % 5], d = extents[(n + 1) % 5];
      auto dstExt = [](int e, double f) { return std::min(int(e * f) + 2, 22); };
      Case c{w, h, d, box(0, 0, 0, w, h, d),
             box(0, 0, 0, dstExt(w, fx), dstExt(h, fy), dstExt(d, fz)), {fx, fy, fz},
             {sx, sy, sz}};
      switch (n % 3) {
        case 1:  // a source box inside the volume, an offset destination box
          c.srcVoi = box(w / 3, h / 4, d / 3, std::max(1, w - w / 3 - 1), std::max(1, h / 2),
                         std::max(1, d - d / 3));
          c.dstVoi.x = int(c.srcVoi.x * fx);
          c.dstVoi.y = int(c.srcVoi.y * fy);
          break;
        case 2:  // a source box reaching past the volume; a destination box that clips it
          c.srcVoi = box(w / 2, 0, 0, 50, h + 9, 50);
          c.dstVoi = box(std::max(0, int(w * fx / 2) + 1), 1, 0, std::max(1, c.dstVoi.width / 2),
                         std::max(1, c.dstVoi.height - 2), c.dstVoi.depth);
          break;
        default:
          break;
      }
      cases.push_back(c);
      ++n;
    }
  return cases;
}

template <class T>
class ResizeE2E : public ::testing::Test {};
using Types = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(ResizeE2E, Types);

TYPED_TEST(ResizeE2E, MatchesTheReferenceOverTheTable) {
  using T = TypeParam;
  zt::ScopedThreads one(1);
  const rz::Form forms[] = {rz::Form::V, rz::Form::VNegPlane, rz::Form::VNegRow, rz::Form::PV,
                            rz::Form::VZeroPlane};
  int done = 0, k = 0;
  for (int code : {1, 2, 4, 5, 6, 7})
    for (const Case& c : tableCases()) {
      const rz::Form form = forms[k++ % 5];
      SCOPED_TRACE(describe(c, form, code));
      rz::Mem<T> src(c.srcW, c.srcH, c.srcD, form);
      rz::fillPattern(src, uint32_t(k));
      const rz::Params p{c.srcVoi, c.dstVoi, {c.f[0], c.f[1], c.f[2]}, {c.s[0], c.s[1], c.s[2]},
                         code};
      const rz::Form dstForm = form == rz::Form::VZeroPlane ? rz::Form::V : form;
      done += checkResize(src, dstForm, p) == zvqStatusOk;
      if (::testing::Test::HasFailure()) return;
    }
  EXPECT_GT(done, 120);
}

// Boxes that lie against each edge of the source volume, in the inner part, and whole planes.
TYPED_TEST(ResizeE2E, BoxesAtTheEdges) {
  using T = TypeParam;
  zt::ScopedThreads one(1);
  const struct {
    ZvqrVolumeBox srcVoi;
    double f[3], s[3];
  } boxes[] = {
      {box(0, 0, 0, 3, 3, 3), {2, 2, 2}, {0, 0, 0}},      // the low corner
      {box(9, 8, 7, 3, 4, 5), {2, 2, 2}, {0, 0, 0}},      // the high corner
      {box(4, 3, 3, 4, 4, 4), {1.5, 3, 0.7}, {0.3, -0.3, 0}},  // inside
      {box(0, 5, 0, 12, 1, 12), {1, 4, 1}, {0, 0.3, 0}},  // one source row
      {box(11, 0, 0, 1, 12, 12), {5, 1, 1}, {-0.3, 0, 0}},  // the last column alone
  };
  for (int code : {2, 4, 6, 7})
    for (const auto& b : boxes) {
      for (rz::Form form : {rz::Form::V, rz::Form::PV}) {
        rz::Mem<T> src(12, 12, 12, form);
        rz::fillPattern(src, 77);
        ZvqrVolumeBox cub{};
        ASSERT_EQ(zvqStatusOk, q4_zvqrGetResizeCuboid(b.srcVoi, &cub, b.f[0], b.f[1], b.f[2],
                                                      b.s[0], b.s[1], b.s[2], code));
        const rz::Params p{b.srcVoi, cub, {b.f[0], b.f[1], b.f[2]}, {b.s[0], b.s[1], b.s[2]},
                           code};
        SCOPED_TRACE(::testing::Message() << "code " << code << " " << rz::formName(form)
                                          << " box at " << b.srcVoi.x << "," << b.srcVoi.y
                                          << "," << b.srcVoi.z);
        EXPECT_EQ(zvqStatusOk, checkResize(src, form, p));
      }
    }
}

// Downscales wide enough for the vector blocks of the row passes: exact 2:1 and 4:1 steps (pairs
// of taps side by side, rows read once each), anisotropic factors and boxes that start off the
// first column, so that the side-by-side runs start anywhere in the row.
TYPED_TEST(ResizeE2E, Downscales) {
  using T = TypeParam;
  zt::ScopedThreads one(1);
  const struct {
    ZvqrVolumeBox srcVoi;
    double f[3], s[3];
  } cases[] = {
      {box(0, 0, 0, 70, 41, 12), {0.5, 0.5, 0.5}, {0, 0, 0}},
      {box(0, 0, 0, 70, 41, 12), {0.25, 0.25, 0.25}, {0, 0, 0}},
      {box(0, 0, 0, 70, 41, 12), {0.5, 1, 2}, {0, 0, 0}},
      {box(3, 2, 1, 61, 37, 10), {0.5, 0.3, 0.7}, {0.3, 0, -0.3}},
      {box(5, 0, 2, 64, 30, 9), {0.5, 0.5, 1.1}, {0, 0.3, 0}},
      {box(1, 1, 0, 69, 40, 12), {0.4, 0.25, 0.5}, {-0.3, 0, 0}},
  };
  for (int code : {2, 4, 5, 6, 7})
    for (const auto& c : cases)
      for (rz::Form form : {rz::Form::V, rz::Form::VNegRow, rz::Form::PV}) {
        rz::Mem<T> src(70, 41, 12, form);
        rz::fillPattern(src, 5);
        ZvqrVolumeBox cub{};
        ASSERT_EQ(zvqStatusOk, q4_zvqrGetResizeCuboid(c.srcVoi, &cub, c.f[0], c.f[1], c.f[2],
                                                      c.s[0], c.s[1], c.s[2], code));
        const rz::Params p{c.srcVoi, cub, {c.f[0], c.f[1], c.f[2]}, {c.s[0], c.s[1], c.s[2]},
                           code};
        SCOPED_TRACE(::testing::Message() << "code " << code << " " << rz::formName(form)
                                          << " f " << c.f[0] << "," << c.f[1] << "," << c.f[2]);
        EXPECT_EQ(zvqStatusOk, checkResize(src, form, p));
        if (::testing::Test::HasFailure()) return;
      }
}

// Factor 1 and shift 0 give back the source box for nearest, linear and Catmull-Rom.
TYPED_TEST(ResizeE2E, IdentityReproducesTheSource) {
  using T = TypeParam;
  for (int code : {1, 2, 6}) {
    rz::Mem<T> src(10, 9, 8, rz::Form::V);
    rz::fillPattern(src, 3);
    const ZvqrVolumeBox voi = box(0, 2, 1, 10, 7, 7);  // reaching the volume's end in x, y, z
    const rz::Params p{voi, box(0, 0, 0, 12, 12, 12), {1, 1, 1}, {0, 0, 0}, code};
    EXPECT_EQ(zvqStatusOk,
              rz::runAndCheck(src, rz::sizeOf(10, 9, 8), rz::Form::V, p, voi,
                              [&](int x, int y, int z, T v) { return v == src.at(x, y, z); }))
        << code;
  }
}

// Borders far beyond the room the layout gives them: a x10 linear upscale of a whole 100 x 100
// plane (19,900 border values against 8,000), a x12 cubic upscale, one-column sources.
TYPED_TEST(ResizeE2E, LargeBordersStayInTheBuffer) {
  using T = TypeParam;
  zt::ScopedThreads one(1);
  const struct {
    int w, h, d, code;
    double f[3];
  } cases[] = {
      {100, 100, 2, 2, {10, 10, 1}}, {8, 8, 6, 6, {12, 12, 2}}, {8, 7, 5, 4, {12, 12, 1.5}},
      {1, 30, 4, 2, {7, 2, 2}},      {1, 30, 4, 5, {7, 2, 2}},  {30, 1, 5, 7, {2, 9, 3}},
      {2, 2, 2, 6, {6, 6, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "x" << c.d << " code " << c.code);
    rz::Mem<T> src(c.w, c.h, c.d, rz::Form::V);
    rz::fillPattern(src, 21);
    ZvqrVolumeBox cub{};
    const ZvqrVolumeBox voi = box(0, 0, 0, c.w, c.h, c.d);
    ASSERT_EQ(zvqStatusOk,
              q4_zvqrGetResizeCuboid(voi, &cub, c.f[0], c.f[1], c.f[2], 0, 0, 0, c.code));
    const rz::Params p{voi, cub, {c.f[0], c.f[1], c.f[2]}, {0, 0, 0}, c.code};
    EXPECT_EQ(zvqStatusOk, checkResize(src, rz::Form::V, p));
  }
}

// Destination planes that share memory come out as if written one after another in order.
TYPED_TEST(ResizeE2E, OverlappingDestinationPlanes) {
  using T = TypeParam;
  for (int code : {2, 6})
    for (rz::Form dform : {rz::Form::VZeroPlane, rz::Form::VRowPlane}) {
      SCOPED_TRACE(::testing::Message() << code << " " << rz::formName(dform));
      rz::Mem<T> src(6, 5, 6, rz::Form::V);
      rz::fillPattern(src, 6);
      const rz::Params p{box(0, 0, 0, 6, 5, 6), box(0, 0, 0, 12, 10, 12), {2, 2, 2},
                         {0, 0, 0}, code};
      const zref::ResizeParams rp = refParams(p);
      zref::Volume<T> want(12, 10, 12);
      ASSERT_EQ(zvqStatusOk, zref::ref_resize(denseOf(src), want, rp));
      rz::Mem<T> dst(12, 10, 12, dform), expect(12, 10, 12, dform);
      for (int z = 0; z < 12; ++z)
        for (int y = 0; y < 10; ++y)
          for (int x = 0; x < 12; ++x) expect.at(x, y, z) = want.at(x, y, z);
      rz::WorkBuffer buf(p);
      ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(6, 5, 6), dst, p, buf.data()));
      EXPECT_EQ(0, std::memcmp(expect.block().data(), dst.block().data(),
                               expect.block().size() * sizeof(T)));
    }
}

// The 8u Q14 weight is trunc(1e-7 + 16384 f): with zFactor 1.3, destination plane 19 lies at
// f = 0.4999999999999982 between source planes 14 and 15, which takes weight 8192.
TEST(ResizeE2ELinear, Q14WeightJustBelowAHalf) {
  zt::ScopedThreads one(1);
  rz::Mem<uint8_t> src(4, 4, 16, rz::Form::V);
  for (int z = 0; z < 16; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) src.at(x, y, z) = z <= 14 ? 10 : 11;
  const rz::Params p{box(0, 0, 0, 4, 4, 16), box(0, 0, 0, 4, 4, 21), {1, 1, 1.3}, {0, 0, 0},
                     zvqInterLinear};
  rz::Mem<uint8_t> dst(4, 4, 21, rz::Form::V);
  rz::WorkBuffer buf(p);
  ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(4, 4, 16), dst, p, buf.data()));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(11, dst.at(x, y, 19)) << x << " " << y;
}

// 32f linear is trilinear interpolation: within a few float roundings of the double result.
TEST(ResizeE2ELinear, CloseToDoublePrecisionTrilinear) {
  rz::Mem<float> src(9, 8, 7, rz::Form::V);
  rz::fillPattern(src, 12);
  const zref::Volume<float> dense = denseOf(src);
  const rz::Params p{box(0, 0, 0, 9, 8, 7), box(0, 0, 0, 30, 30, 30), {2.5, 0.7, 3}, {0.3, -0.3, 0}, 2};
  ZvqrVolumeBox b{};
  ASSERT_EQ(zvqStatusOk, zref::ref_resize_box(rz::sizeOf(9, 8, 7), refParams(p), &b));
  double worst = 0;
  rz::runAndCheck(src, rz::sizeOf(9, 8, 7), rz::Form::V, p, b, [&](int x, int y, int z, float v) {
    const double e = zref::ref_trilinear(dense, refParams(p), x, y, z);
    worst = std::max(worst, std::fabs(e - v));
    return std::fabs(e - v) <= 1e-4;  // values up to 137, float steps of 1.5e-5
  });
  EXPECT_LT(worst, 1e-4);
}

// A negative byte step that is no multiple of the element size rounds toward minus infinity:
// -(n x size) + size / 2 bytes is the element step -n, and gives the result of the exact step.
template <class T>
void checkStepsBetweenElements() {
  constexpr int half = int(sizeof(T)) / 2;
  zt::ScopedThreads one(1);
  for (int code : {1, 2, 6})
    for (rz::Form form : {rz::Form::VNegRow, rz::Form::VNegPlane, rz::Form::PVNegRow}) {
      SCOPED_TRACE(::testing::Message() << "code " << code << " " << rz::formName(form));
      rz::Mem<T> src(7, 6, 5, form);
      rz::fillPattern(src, 19);
      const rz::Params p{box(0, 0, 0, 7, 6, 5), box(0, 0, 0, 10, 9, 8), {1.4, 1.5, 1.6},
                         {0, 0, 0}, code};
      rz::Mem<T> exact(10, 9, 8, form), between(10, 9, 8, form);
      rz::WorkBuffer buf(p);
      ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(7, 6, 5), exact, p, buf.data()));
      ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(7, 6, 5), between, p, buf.data(), half));
      EXPECT_EQ(0, std::memcmp(exact.block().data(), between.block().data(),
                               exact.block().size() * sizeof(T)));
    }
}
TEST(ResizeE2ESteps, NegativeBetweenElementsRoundDown16u) { checkStepsBetweenElements<uint16_t>(); }
TEST(ResizeE2ESteps, NegativeBetweenElementsRoundDown32f) { checkStepsBetweenElements<float>(); }

// The plane split of the 32f C1V form gives the serial result for every kind.
TEST(ResizeE2EThreads, SplitEqualsSerial) {
  rz::Mem<float> src(11, 10, 12, rz::Form::V);
  rz::fillPattern(src, 31);
  for (int code : {1, 2, 4, 5, 6, 7})
    for (int team : {2, 3, zt::maxThreadCount()}) {
      SCOPED_TRACE(::testing::Message() << "code " << code << " team " << team);
      const rz::Params p{box(0, 0, 0, 11, 10, 12), box(1, 0, 2, 20, 18, 33), {1.8, 1.7, 2.6},
                         {0.3, 0, -0.3}, code};
      rz::Mem<float> serial(21, 18, 35, rz::Form::V), threaded(21, 18, 35, rz::Form::V);
      {
        zt::ScopedThreads one(1);
        rz::WorkBuffer buf(p);
        ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(11, 10, 12), serial, p, buf.data()));
      }
      zt::ScopedThreads t(team);
      rz::WorkBuffer buf(p);
      ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(11, 10, 12), threaded, p, buf.data()));
      EXPECT_EQ(0, std::memcmp(serial.block().data(), threaded.block().data(),
                               serial.block().size() * sizeof(float)));
    }
}

}  // namespace

namespace {

// The plane split of the 32f C1V form: thread t takes D / n planes from the box's first plane
// (the last thread also the rest) and works in the buffer from byte t x size / n, where its plane
// table (source plane numbers) shows which planes it took; a box of 15 planes stays serial.
TEST(ResizeE2EThreads, PlaneAndBufferShares) {
  if (omp_get_thread_limit() < 3 || omp_get_dynamic())
    GTEST_SKIP() << "the runtime may grant fewer threads than asked";
  rz::Mem<float> src(16, 16, 40, rz::Form::V);
  rz::fillPattern(src, 9);
  const struct {
    int depth, team;
    int first[3], count[3];  // per share: first source plane and planes taken
  } cases[] = {{17, 2, {0, 8}, {8, 9}}, {40, 3, {0, 13, 26}, {13, 13, 14}}, {15, 2, {0}, {15, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.depth << " planes, team " << c.team);
    // zShift 3: the box starts at destination plane 3, which maps to source plane 0
    const rz::Params p{box(0, 0, 0, 16, 16, 40), box(0, 0, 3, 16, 16, c.depth), {1, 1, 1},
                       {0, 0, 3}, zvqInterNearest};
    zt::ScopedThreads team(c.team);
    rz::WorkBuffer buf(p);
    int size = 0;
    ASSERT_EQ(zvqStatusOk, q4_zvqrResizeGetBufSize(p.srcVoi, p.dstVoi, 1, p.interpolation, &size));
    rz::Mem<float> dst(16, 16, 3 + c.depth, rz::Form::V);
    ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(16, 16, 40), dst, p, buf.data()));
    for (int t = 0; t < c.team; ++t) {
      const uint8_t* share = buf.data() + ptrdiff_t(int64_t(t) * size / c.team);
      const int n = c.count[t];
      const ownrResizeLayout L = ownrResizeMakeLayout(reinterpret_cast<uintptr_t>(share), 16, 16,
                                                      std::max(n, 1), 0, 0, zvqInterNearest, 4);
      int32_t plane[16];
      std::memcpy(plane, share + L.planeTab, sizeof plane);
      for (int k = 0; k < std::min(n + 1, 16); ++k)
        EXPECT_EQ(k < n ? c.first[t] + k : 0x5a5a5a5a, plane[k]) << "share " << t << " entry " << k;
    }
  }
}

// Destination planes that share memory keep the 32f C1V form on one thread, in plane order.
TEST(ResizeE2EThreads, OverlappingPlanesStaySerial) {
  rz::Mem<float> src(9, 9, 9, rz::Form::V);
  rz::fillPattern(src, 14);
  const rz::Params p{box(0, 0, 0, 9, 9, 9), box(0, 0, 0, 18, 18, 18), {2, 2, 2}, {0, 0, 0}, 2};
  zref::Volume<float> want(18, 18, 18);
  ASSERT_EQ(zvqStatusOk, zref::ref_resize(denseOf(src), want, refParams(p)));
  rz::Mem<float> dst(18, 18, 18, rz::Form::VRowPlane), expect(18, 18, 18, rz::Form::VRowPlane);
  for (int z = 0; z < 18; ++z)
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 18; ++x) expect.at(x, y, z) = want.at(x, y, z);
  zt::ScopedThreads team(4);
  rz::WorkBuffer buf(p);
  ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(9, 9, 9), dst, p, buf.data()));
  EXPECT_EQ(0, std::memcmp(expect.block().data(), dst.block().data(),
                           expect.block().size() * sizeof(float)));
}

}  // namespace
