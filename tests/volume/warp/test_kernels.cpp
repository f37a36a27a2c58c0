// Warp drivers and kernels against the stepping reference, bit for bit, for every type and
// code; a long-double direct check of the start points; bounds, ties, guard pages and the
// plane split.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "bits.h"
#include "core_hooks.h"
#include "fixture.h"
#include "guard.h"

namespace {

using wp::Matrix;
using wp::PVolume;

const int kCodes[] = {1, 2, 4, 5, 6, 7};

template <class T>
class WarpKernels : public ::testing::Test {};
using Types = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(WarpKernels, Types);

// Source voxel -> destination: a rotation about z by `deg` degrees with scale s, about a centre.
Matrix rotation(double deg, double s, double cx, double cy, double cz) {
  const double a = deg * M_PI / 180, c = std::cos(a) * s, n = std::sin(a) * s;
  Matrix m{{{c, -n, 0.1 * s, 0}, {n, c, 0, 0}, {0.05, 0, s, 0}}};
  for (int r = 0; r < 3; ++r) {
    const double centre[3] = {cx, cy, cz};
    m.c[r][3] = centre[r] - (m.c[r][0] * cx + m.c[r][1] * cy + m.c[r][2] * cz);
  }
  return m;
}

zref::RemapBox clipped(ZvqrVolumeBox v, ZvqrVolumeSize s) {
  return {v.x, v.y, v.z, std::min(v.x + v.width, s.width) - 1, std::min(v.y + v.height, s.height) - 1,
          std::min(v.z + v.depth, s.depth) - 1};
}

template <class T>
zref::Volume<T> denseOf(const PVolume<T>& v) {
  return v.dense();
}

// Runs the warp and the stepping reference over the same destination; both start from a
// sentinel fill, so untouched voxels must match too.
template <class T>
void expectMatches(const PVolume<T>& src, ZvqrVolumeBox voi, ZvqrVolumeBox box, const Matrix& m,
                   int code, int W, int H, int D) {
  PVolume<T> dst(W, H, D, rm::sentinel<T>());
  ASSERT_EQ(zvqStatusOk, wp::warp(src, voi, dst, box, m, code));
  ownrInverseMatrix inv;
  ASSERT_EQ(zvqStatusOk, q4_ownrGetInverseMatrix(m.c, &inv));
  zref::Volume<T> want(W, H, D, rm::sentinel<T>());
  zref::ref_warp_planes(denseOf(src), clipped(voi, src.size()), code, inv.m, box, box.z,
                        box.z + box.depth - 1, want);
  std::string where;
  EXPECT_TRUE(wp::sameAs(dst, want, &where)) << where;
  EXPECT_TRUE(dst.paddingIsSentinel());
}

TYPED_TEST(WarpKernels, MatchSteppingReferenceBitForBit) {
  using T = TypeParam;
  PVolume<T> src(10, 9, 8, T(0));
  rm::fillRandom(src, 5);
  struct Case {
    const char* what;
    Matrix m;
    ZvqrVolumeBox voi;
  } cases[] = {
      {"rotation by 20 degrees, whole volume", rotation(20, 1.1, 5, 4, 4), {0, 0, 0, 10, 9, 8}},
      {"rotation, inner box", rotation(-35, 0.9, 5, 4, 4), {2, 1, 2, 5, 6, 4}},
      // Source = destination / 2 + 1/2 voxel steps: points on bounds, halves and ties.
      {"scale 2, whole volume", Matrix{{{2, 0, 0, -1}, {0, 2, 0, 0}, {0, 0, 2, -2}}}, {0, 0, 0, 10, 9, 8}},
      {"scale 2, inner box", Matrix{{{2, 0, 0, 0}, {0, 2, 0, -1}, {0, 0, 2, 0}}}, {3, 2, 1, 4, 5, 3}},
      {"scale 2, extent 1 at 0", Matrix{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}}}, {0, 0, 0, 1, 1, 1}},
      {"scale 2, upper bounds 1", Matrix{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}}}, {0, 0, 0, 2, 2, 2}},
      {"column step 0.1", Matrix{{{10, 0, 0, 0}, {0, 1, 0.5, 0}, {0, 0.25, 1, 0}}}, {0, 0, 0, 10, 9, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int code : kCodes) {
      SCOPED_TRACE(code);
      expectMatches(src, c.voi, {1, 2, 1, 17, 15, 9}, c.m, code, 20, 19, 12);
    }
  }
}

// The row and column offsets: 32f trilinear of a linear ramp is the ramp at the exact source
// point, which a wrong plane start or a missing X0 offset would move.
TEST(WarpStart, RampAtTheExactSourcePoint) {
  PVolume<float> src(40, 40, 40, 0);
  for (int z = 0; z < 40; ++z)
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) src.at(x, y, z) = float(3 * x + 5 * y + 7 * z);
  const Matrix m = rotation(20, 1.05, 20, 20, 20);
  long double inv[3][4];
  zref::ref_affine_inverse(m.c, inv);
  const ZvqrVolumeBox box{7, 9, 11, 20, 18, 16};
  PVolume<float> dst(30, 30, 30, -1);
  ASSERT_EQ(zvqStatusOk, wp::warp(src, {0, 0, 0, 40, 40, 40}, dst, box, m, zvqInterLinear));
  int checked = 0;
  for (int z = box.z; z < box.z + box.depth; ++z)
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x) {
        long double s[3];
        for (int r = 0; r < 3; ++r) s[r] = inv[r][0] * x + inv[r][1] * y + inv[r][2] * z + inv[r][3];
        if (s[0] < 0.5 || s[0] > 38.5 || s[1] < 0.5 || s[1] > 38.5 || s[2] < 0.5 || s[2] > 38.5) continue;
        EXPECT_NEAR(double(3 * s[0] + 5 * s[1] + 7 * s[2]), dst.at(x, y, z), 2e-3) << x << "," << y << "," << z;
        ++checked;
      }
  EXPECT_GT(checked, 4000);
}

// Identity: nearest, trilinear, Lagrange and Catmull-Rom copy the source.
TYPED_TEST(WarpKernels, IdentityCopies) {
  using T = TypeParam;
  PVolume<T> src(8, 7, 6, T(0));
  rm::fillRandom(src, 2);
  for (int code : {1, 2, 4, 6}) {
    PVolume<T> dst(8, 7, 6, T(0));
    ASSERT_EQ(zvqStatusOk, wp::warp(src, {0, 0, 0, 8, 7, 6}, dst, {0, 0, 0, 8, 7, 6}, wp::identity(), code));
    std::string where;
    EXPECT_TRUE(wp::sameAs(dst, src.dense(), &where)) << code << ": " << where;
  }
}

// A point beyond the upper bound by 1e-9 is outside; on the bound it is interpolated. Nearest
// ties go to even indices.
TEST(WarpBounds, UpperBoundAndTies) {
  PVolume<float> src(8, 8, 8, 0);
  rm::fillRandom(src, 3);
  for (int code : kCodes) {
    Matrix m = wp::identity();
    m.c[0][3] = -1e-9;  // source x = destination x + 1e-9
    PVolume<float> dst(8, 8, 8, -500);
    ASSERT_EQ(zvqStatusOk, wp::warp(src, {0, 0, 0, 8, 8, 8}, dst, {0, 0, 0, 8, 8, 8}, m, code));
    EXPECT_EQ(-500, dst.at(7, 3, 3)) << code;
    EXPECT_NE(-500, dst.at(6, 3, 3)) << code;
  }
  // Source = destination / 2: x = 5 -> 2.5 -> 2, x = 7 -> 3.5 -> 4.
  PVolume<float> dst(8, 1, 1, 0);
  const Matrix half{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}}};
  ASSERT_EQ(zvqStatusOk, wp::warp(src, {0, 0, 0, 8, 8, 8}, dst, {0, 0, 0, 8, 1, 1}, half, 1));
  ZT_EXPECT_BITS_EQ(src.at(2, 0, 0), dst.at(5, 0, 0));
  ZT_EXPECT_BITS_EQ(src.at(4, 0, 0), dst.at(7, 0, 0));
}

// Source planes against guard pages: cubic boxes above 0 read one sample below the box, never
// outside the volume; destination voxels outside the box stay untouched.
TYPED_TEST(WarpKernels, ReadsStayInsideTheVolume) {
  using T = TypeParam;
  const int w = 7, h = 6, d = 5;
  for (zt::Guard where : {zt::Guard::After, zt::Guard::Before}) {
    const rm::GuardedPlanes<T> src(w, h, d, where);
    for (ZvqrVolumeBox voi : {ZvqrVolumeBox{0, 0, 0, w, h, d}, ZvqrVolumeBox{1, 1, 1, 5, 4, 3}}) {
      for (int code : kCodes) {
        const Matrix m{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}}};
        PVolume<T> dst(16, 14, 12, rm::sentinel<T>());
        ASSERT_EQ(zvqStatusOk, wp::callWarp(src.in.data(), {w, h, d}, w * int(sizeof(T)), voi,
                                            dst.out.data(), dst.stepBytes(), {1, 1, 1, 14, 12, 10},
                                            m.c, code));
        for (int z = 0; z < 12; ++z)
          for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 16; ++x)
              if (x < 1 || x > 14 || y < 1 || y > 12 || z < 1 || z > 10) {
                ASSERT_TRUE(zt::isSentinel(dst.at(x, y, z)));
              }
      }
    }
  }
}

template <class T>
void parCall(const PVolume<T>& s, PVolume<T>& d, ownrVoiBounds b, ZvqrVolumeBox box,
             const ownrInverseMatrix* m, int code) {
  if constexpr (std::is_same_v<T, uint8_t>)
    q4_zvqrWarpAffine_8u_C1PV_par(s.in.data(), d.out.data(), s.stride, d.stepBytes(), b, box, m,
                                  ownrWarpAffineInter.row8u[code]);
  else if constexpr (std::is_same_v<T, uint16_t>)
    q4_zvqrWarpAffine_16u_C1PV_par(s.in.data(), d.out.data(), s.stride, d.stepBytes(), b, box,
                                   m, ownrWarpAffineInter.row16u[code]);
  else
    q4_zvqrWarpAffine_32f_C1PV_par(s.in.data(), d.out.data(), s.stride, d.stepBytes(), b, box,
                                   m, ownrWarpAffineInter.row32f[code]);
}

// Dyadic matrices step exactly: threaded runs equal the serial one for every team.
TYPED_TEST(WarpKernels, ThreadedEqualsSerialForDyadicMatrices) {
  using T = TypeParam;
  PVolume<T> src(20, 20, 20, T(0));
  rm::fillRandom(src, 4);
  const Matrix m{{{2, 0, 0, -3}, {0, 2, 0, 1}, {0, 0, 2, -4}}};
  ownrInverseMatrix inv;
  ASSERT_EQ(zvqStatusOk, q4_ownrGetInverseMatrix(m.c, &inv));
  for (int depth : {16, 17}) {
    const ZvqrVolumeBox box{1, 2, 3, 16, 16, depth};
    for (int code : {1, 2, 6}) {
      PVolume<T> serial(18, 19, 21, rm::sentinel<T>());
      {
        zt::ScopedThreads one(1);
        ASSERT_EQ(zvqStatusOk, wp::warp(src, {0, 0, 0, 20, 20, 20}, serial, box, m, code));
      }
      for (int team = 1; team <= 8; ++team) {
        zt::ScopedThreads threads(team);
        PVolume<T> dst(18, 19, 21, rm::sentinel<T>());
        if (team == 1) {
          parCall(src, dst, {0, 0, 0, 19, 19, 19}, box, &inv, code);
        } else {
          ASSERT_EQ(zvqStatusOk, wp::warp(src, {0, 0, 0, 20, 20, 20}, dst, box, m, code));
        }
        EXPECT_TRUE(serial.planes == dst.planes) << "team " << team << " depth " << depth;
      }
    }
  }
}

// Each thread starts its planes from the matrix: 17 planes at z = 5 with 4 threads are the
// shares 5-8, 9-12, 13-16 and 17-21, each walked from its own first plane.
TEST(WarpSplit, SharesStartFromTheirOwnPlane) {
  PVolume<float> src(24, 24, 24, 0);
  rm::fillRandom(src, 6);
  const Matrix m = rotation(20, 1.0 / 3, 12, 12, 12);
  ownrInverseMatrix inv;
  ASSERT_EQ(zvqStatusOk, q4_ownrGetInverseMatrix(m.c, &inv));
  const ZvqrVolumeBox box{2, 3, 5, 18, 16, 17};
  const zref::Volume<float> dense = src.dense();
  for (int code : {1, 2, 6}) {
    zt::ScopedThreads threads(4);
    PVolume<float> dst(21, 20, 23, rm::sentinel<float>());
    ASSERT_EQ(zvqStatusOk, wp::warp(src, {0, 0, 0, 24, 24, 24}, dst, box, m, code));
    zref::Volume<float> want(21, 20, 23, rm::sentinel<float>());
    for (auto [z0, z1] : {std::pair{5, 8}, std::pair{9, 12}, std::pair{13, 16}, std::pair{17, 21}})
      zref::ref_warp_planes(dense, {0, 0, 0, 23, 23, 23}, code, inv.m, box, z0, z1, want);
    std::string where;
    EXPECT_TRUE(wp::sameAs(dst, want, &where)) << code << ": " << where;
  }
}

}  // namespace

namespace {

// The code is lowered by the whole source volume: a side of 3 turns Catmull-Rom into trilinear,
// a side of 1 anything into nearest; a small box in a large volume keeps it.
TEST(WarpLowering, ByTheVolume) {
  struct Case {
    ZvqrVolumeSize size;
    ZvqrVolumeBox voi;
    int code, runs;
  } cases[] = {
      {{3, 12, 12}, {0, 0, 0, 3, 12, 12}, zvqInterCatmullRom, zvqInterLinear},
      {{12, 1, 12}, {0, 0, 0, 12, 1, 12}, zvqInterLinear, zvqInterNearest},
      {{12, 12, 12}, {4, 4, 4, 2, 2, 2}, zvqInterCatmullRom, zvqInterCatmullRom},
  };
  const Matrix m{{{1, 0, 0, -0.3}, {0, 1, 0, -0.45}, {0, 0, 1, -0.7}}};  // source = dst + shift
  ownrInverseMatrix inv;
  ASSERT_EQ(zvqStatusOk, q4_ownrGetInverseMatrix(m.c, &inv));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    PVolume<float> src(c.size.width, c.size.height, c.size.depth, 0);
    rm::fillRandom(src, 8);
    PVolume<float> dst(12, 12, 12, rm::sentinel<float>());
    ASSERT_EQ(zvqStatusOk, wp::warp(src, c.voi, dst, {0, 0, 0, 12, 12, 12}, m, c.code));
    zref::Volume<float> want(12, 12, 12, rm::sentinel<float>());
    zref::ref_warp_planes(src.dense(), clipped(c.voi, src.size()), c.runs, inv.m,
                          {0, 0, 0, 12, 12, 12}, 0, 11, want);
    std::string where;
    EXPECT_TRUE(wp::sameAs(dst, want, &where)) << where;
  }
}

}  // namespace
