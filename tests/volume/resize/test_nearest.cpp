// Nearest resize: the plane gathers, and whole resizes of every form against the per-pixel
// reference (repeated planes copied, overlapping destination planes, the index clamp, threads).
#include <gtest/gtest.h>

#include <cstring>

#include "bits.h"
#include "core_hooks.h"
#include "guard.h"
#include "reference/volume_resize_ref_nearest.h"
#include "e2e_volume.h"
#include "volume/resize/resize.h"

namespace {

ZvqrVolumeBox box(int x, int y, int z, int w, int h, int d) { return {x, y, z, w, h, d}; }

// ---- gathers ----

TEST(ResizeGather, DoublesColumnsAndRepeatsRows) {
  const uint16_t src[2][3] = {{1, 2, 3}, {4, 5, 6}};
  const int col[] = {0, 0, 1, 1}, row[] = {0, 0};
  uint16_t dst[2][5];
  std::memset(dst, 0, sizeof dst);
  q4_ownResize16plN(&src[0][0], &dst[0][0], 3, 5, 4, 2, row, col);
  const uint16_t expect[2][5] = {{1, 1, 2, 2, 0}, {1, 1, 2, 2, 0}};
  EXPECT_EQ(0, std::memcmp(expect, dst, sizeof dst));
}

// Plain gather written element by element, in row order (so overlapping rows end up with the
// last row written).
template <class T>
void gatherRef(const T* src, T* dst, ptrdiff_t ss, ptrdiff_t ds, int W, int H, const int* row,
               const int* col) {
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j) std::memcpy(&dst[i * ds + j], &src[row[i] * ss + col[j]], sizeof(T));
}

template <class T>
class Gather : public ::testing::Test {};
using Types = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(Gather, Types);

TYPED_TEST(Gather, MatchesElementByElement) {
  using T = TypeParam;
  const struct {
    const char* what;
    std::vector<int> col, row;
    ptrdiff_t dstStep;  // in elements, relative to W
  } cases[] = {
      {"upscale", {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9}, {0, 0, 1, 2, 2, 3}, 4},
      {"consecutive columns", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, {3, 1, 1}, 0},
      {"downscale, rows upward", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32}, {7, 5, 3, 1}, 1},
      {"negative destination step", {5, 4, 3, 2, 1, 0, 1, 2}, {0, 1, 1, 2}, -20},
      {"overlapping destination rows", {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21}, {0, 1, 1, 2, 3}, -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int W = int(c.col.size()), H = int(c.row.size());
    const ptrdiff_t ss = 37, ds = c.dstStep > -W ? W + c.dstStep : c.dstStep;
    std::vector<T> src(ss * 10);
    for (size_t k = 0; k < src.size(); ++k) src[k] = rz::pattern<T>(int(k), 0, 0, 9);
    if constexpr (std::is_same_v<T, float>) src[1] = zt::floatFromBits(0x7fa00001u);  // sNaN
    std::vector<T> got(size_t(std::abs(ds) * (H + 1) + W + 64), T(0)), want = got;
    const ptrdiff_t origin = ds < 0 ? std::abs(ds) * H : 0;
    if constexpr (std::is_same_v<T, uint8_t>)
      q4_ownResize8plN(src.data(), got.data() + origin, ss, ds, W, H, c.row.data(), c.col.data());
    else if constexpr (std::is_same_v<T, uint16_t>)
      q4_ownResize16plN(src.data(), got.data() + origin, ss, ds, W, H, c.row.data(), c.col.data());
    else
      q4_ownResize32plN(src.data(), got.data() + origin, ss, ds, W, H, c.row.data(), c.col.data());
    gatherRef(src.data(), want.data() + origin, ss, ds, W, H, c.row.data(), c.col.data());
    EXPECT_EQ(0, std::memcmp(want.data(), got.data(), want.size() * sizeof(T)));
  }
}

// ---- whole nearest resizes ----

struct Case {
  int srcW, srcH, srcD;
  ZvqrVolumeBox srcVoi, dstVoi;
  double f[3], s[3];
};

std::string describe(const Case& c, rz::Form form) {
  char b[256];
  std::snprintf(b, sizeof b, "%s src %dx%dx%d voi(%d,%d,%d,%d,%d,%d) dst(%d,%d,%d,%d,%d,%d) f(%g,%g,%g) s(%g,%g,%g)",
                rz::formName(form), c.srcW, c.srcH, c.srcD, c.srcVoi.x, c.srcVoi.y, c.srcVoi.z,
                c.srcVoi.width, c.srcVoi.height, c.srcVoi.depth, c.dstVoi.x, c.dstVoi.y, c.dstVoi.z,
                c.dstVoi.width, c.dstVoi.height, c.dstVoi.depth, c.f[0], c.f[1], c.f[2], c.s[0],
                c.s[1], c.s[2]);
  return b;
}

// Factors, shifts and source extents of the table, combined so that each axis sees each value.
std::vector<Case> nearestCases() {
  const double factors[] = {1, 0.25, 0.5, 0.7, 1.5, 2, 3, 4, 10};
  const double shifts[] = {0, 0.3, -0.3};
  const int extents[] = {1, 2, 3, 4, 17};
  std::vector<Case> cases;
  int n = 0;
  for (double fx : factors)
    for (double sx : shifts) {
      const double fy = factors[(n + 3) % 9], fz = factors[(n + 5) % 9];
      const double sy = shifts[(n + 1) % 3], sz = shifts[(n + 2) % 3];
      const int w = extents[n % 5], h = extents[(n + 2) % 5], d = extents[(n + 4) % 5];
      auto dstExt = [](int e, double f) { return std::min(int(e * f) + 3, 48); };
      Case c{w, h, d, box(0, 0, 0, w, h, d), box(0, 0, 0, dstExt(w, fx), dstExt(h, fy), dstExt(d, fz)),
             {fx, fy, fz}, {sx, sy, sz}};
      switch (n % 4) {
        case 1:  // a box inside the source, destination box offset inside its volume
          c.srcVoi = box(w / 3, h / 3, d / 3, std::max(1, w / 2), std::max(1, h / 2), std::max(1, d / 2));
          c.dstVoi.x = 2, c.dstVoi.z = 1;
          break;
        case 2:  // a source box reaching past the volume, a clipping destination box
          c.srcVoi = box(w / 2, 0, d / 2, 40, h + 5, 40);
          c.dstVoi = box(1, 2, 0, c.dstVoi.width, std::max(1, c.dstVoi.height / 2), c.dstVoi.depth);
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
class NearestResize : public ::testing::Test {};
TYPED_TEST_SUITE(NearestResize, Types);

TYPED_TEST(NearestResize, MatchesTheReferenceInEveryForm) {
  using T = TypeParam;
  zt::ScopedThreads one(1);
  const rz::Form forms[] = {rz::Form::V, rz::Form::VNegPlane, rz::Form::VNegRow, rz::Form::PV};
  int checked = 0;
  for (const Case& c : nearestCases())
    for (rz::Form form : forms) {
      SCOPED_TRACE(describe(c, form));
      rz::Mem<T> src(c.srcW, c.srcH, c.srcD, form);
      rz::fillPattern(src, 5);
      zrefn::Dense<T> dense(c.srcW, c.srcH, c.srcD);
      for (int z = 0; z < c.srcD; ++z)
        for (int y = 0; y < c.srcH; ++y)
          for (int x = 0; x < c.srcW; ++x) dense.at(x, y, z) = src.at(x, y, z);
      const rz::Params p{c.srcVoi, c.dstVoi, {c.f[0], c.f[1], c.f[2]}, {c.s[0], c.s[1], c.s[2]}, 1};
      ZvqrVolumeBox expectBox{};
      const ZvqStatusCode refSt = zrefn::box(rz::sizeOf(c.srcW, c.srcH, c.srcD), c.srcVoi, c.dstVoi,
                                             c.f, c.s, &expectBox);
      const ZvqStatusCode st = rz::runAndCheck(
          src, rz::sizeOf(c.srcW, c.srcH, c.srcD), form, p, expectBox, [&](int x, int y, int z, T v) {
            const T e = zrefn::nearestPixel(dense, c.f, c.s, x, y, z);
            return std::memcmp(&e, &v, sizeof(T)) == 0;
          });
      EXPECT_EQ(refSt, st);
      checked += st == zvqStatusOk;
    }
  EXPECT_GT(checked, 60);  // most cases cover some pixels, the others are empty
}

TYPED_TEST(NearestResize, FactorOneReproducesTheSourceBox) {
  using T = TypeParam;
  rz::Mem<T> src(9, 7, 5, rz::Form::V);
  rz::fillPattern(src, 11);
  const rz::Params p{box(2, 1, 1, 6, 5, 3), box(0, 0, 0, 20, 20, 20), {1, 1, 1}, {0, 0, 0}, 1};
  EXPECT_EQ(zvqStatusOk, rz::runAndCheck(src, rz::sizeOf(9, 7, 5), rz::Form::V, p,
                                         box(2, 1, 1, 6, 5, 3), [&](int x, int y, int z, T v) {
                                           return v == src.at(x, y, z);
                                         }));
}

// Destination planes 0 to 5 of a zFactor 3 resize come from source planes 0 and 1, planes 1, 2,
// 4 and 5 as copies; a source plane step of 0 makes every plane after the first a copy.
TYPED_TEST(NearestResize, RepeatedSourcePlanes) {
  using T = TypeParam;
  for (rz::Form form : {rz::Form::V, rz::Form::PV, rz::Form::VZeroPlane}) {
    SCOPED_TRACE(rz::formName(form));
    rz::Mem<T> src(70, 5, 2, form);
    rz::fillPattern(src, 2);
    const rz::Params p{box(0, 0, 0, 70, 5, 2), box(0, 0, 0, 140, 10, 6), {2, 2, 3}, {0, 0, 0}, 1};
    EXPECT_EQ(zvqStatusOk, rz::runAndCheck(src, rz::sizeOf(70, 5, 2), form, p,
                                           box(0, 0, 0, 140, 10, 6), [&](int x, int y, int z, T v) {
                                             return v == src.at(x / 2, y / 2, z / 3);
                                           }));
  }
}

// Destination planes that share memory come out as if written one after another in order.
TYPED_TEST(NearestResize, OverlappingDestinationPlanes) {
  using T = TypeParam;
  for (rz::Form dform : {rz::Form::VZeroPlane, rz::Form::VRowPlane}) {
    SCOPED_TRACE(rz::formName(dform));
    rz::Mem<T> src(8, 6, 4, rz::Form::V);
    rz::fillPattern(src, 4);
    const rz::Params p{box(0, 0, 0, 8, 6, 4), box(0, 0, 0, 16, 12, 12), {2, 2, 3}, {0, 0, 0}, 1};
    rz::Mem<T> dst(16, 12, 12, dform), want(16, 12, 12, dform);
    for (int z = 0; z < 12; ++z)
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) want.at(x, y, z) = src.at(x / 2, y / 2, z / 3);
    rz::WorkBuffer buf(p);
    ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(8, 6, 4), dst, p, buf.data()));
    EXPECT_EQ(0, std::memcmp(want.block().data(), dst.block().data(), want.block().size() * sizeof(T)));
  }
}

// Factor 0.5 with shift -0.50000000005 maps destination column 4 to source column 10 of a
// 10-wide source by the rounding slack; the index is clamped to column 9.
TEST(NearestResizeClamp, RoundingSlackStaysInTheSource) {
  zt::Guarded<float> src(10);  // the row ends at an inaccessible page
  for (int k = 0; k < 10; ++k) src[k] = float(k + 1);
  float dst[8];
  for (float& v : dst) v = -1;
  zt::ScopedThreads one(1);
  int size = 0;
  ASSERT_EQ(zvqStatusOk, q4_zvqrResizeGetBufSize(box(0, 0, 0, 10, 1, 1), box(0, 0, 0, 8, 1, 1), 1, 1, &size));
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  ASSERT_EQ(zvqStatusOk,
            q4_zvqrResize_32f_C1V(src.data(), {10, 1, 1}, 40, 40, box(0, 0, 0, 10, 1, 1), dst, 32, 32,
                                  box(0, 0, 0, 8, 1, 1), 0.5, 1, 1, -0.50000000005, 0, 0, 1, buf.data()));
  const float expect[8] = {3, 5, 7, 9, 10, -1, -1, -1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(expect[k], dst[k]) << k;
}

// The plane split of the 32f C1V form gives the serial result, also with a team that does not
// divide the planes, and stays inside a buffer sized for the team.
TEST(NearestResizeThreads, SplitEqualsSerial) {
  const struct {
    int threads;
    ZvqrVolumeBox dstVoi;
  } cases[] = {{2, box(0, 0, 0, 16, 16, 17)}, {3, box(1, 2, 3, 20, 18, 40)}, {4, box(0, 0, 0, 16, 16, 15)}};
  rz::Mem<float> src(12, 10, 9, rz::Form::V);
  rz::fillPattern(src, 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threads);
    const rz::Params p{box(0, 0, 0, 12, 10, 9), c.dstVoi, {1.7, 2, 4.5}, {0.3, 0, -0.3}, 1};
    rz::Mem<float> serial(40, 40, 60, rz::Form::V), threaded(40, 40, 60, rz::Form::V);
    {
      zt::ScopedThreads one(1);
      rz::WorkBuffer buf(p);
      ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(12, 10, 9), serial, p, buf.data()));
    }
    zt::ScopedThreads team(c.threads);
    rz::WorkBuffer buf(p);
    ASSERT_EQ(zvqStatusOk, rz::resize(src, rz::sizeOf(12, 10, 9), threaded, p, buf.data()));
    EXPECT_EQ(0, std::memcmp(serial.block().data(), threaded.block().data(), serial.block().size() * 4));
  }
}

}  // namespace
