// Warp implementations and size query: checks in their order, the matrix pre-test and the
// inverse, the one-plane hand-over.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "fixture.h"

namespace {

using wp::Matrix;
using wp::PVolume;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

template <class T>
class WarpFront : public ::testing::Test {};
using Types = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(WarpFront, Types);

// The defaults form an accepted call, so a test changes just the fields it is about. The source
// size and box match the 6 x 5 x 4 and 3 x 2 x 2 volumes that expectStatus allocates.
struct Args {
  bool nullSrc = false, nullDst = false, nullMatrix = false;
  ZvqrVolumeSize src{6, 5, 4};
  ZvqrVolumeBox voi{0, 0, 0, 6, 5, 4};
  ZvqrVolumeBox box{0, 0, 0, 3, 2, 2};
  Matrix m = wp::identity();
  int code = zvqInterLinear;
};

// Sizes and boxes come from Args but steps and planes from the volumes, so a call can claim an
// invalid size without a volume of that size existing.
template <class T>
ZvqStatusCode call(const Args& a, const PVolume<T>& src, PVolume<T>& dst) {
  return wp::callWarp(a.nullSrc ? nullptr : src.in.data(), a.src, src.stepBytes(), a.voi,
                      a.nullDst ? nullptr : dst.out.data(), dst.stepBytes(), a.box,
                      a.nullMatrix ? nullptr : a.m.c, a.code);
}

template <class T>
void expectStatus(const Args& a, ZvqStatusCode want) {
  PVolume<T> src(6, 5, 4, T(9));
  PVolume<T> dst(3, 2, 2, rm::sentinel<T>());
  // Kept to prove that a call which ends in an error or a warning has written nothing to the
  // destination. For zvqStatusOk just the status is checked here.
  const PVolume<T> before = dst;
  EXPECT_EQ(want, call(a, src, dst));
  if (want != zvqStatusOk) {
    EXPECT_TRUE(before.planes == dst.planes);
  }
}

TYPED_TEST(WarpFront, CheckOrder) {
  // The entries stand in the order of the checks, so moving one changes what is tested. For the
  // INT_MAX entry, z = INT_MAX - 1 with depth 3 puts the last plane at INT_MAX + 1.
  const std::vector<rm::CheckRule<Args>> rules = {
      {"null source", [](Args& a) { a.nullSrc = true; }, zvqStatusNullPointer},
      {"null destination", [](Args& a) { a.nullDst = true; }, zvqStatusNullPointer},
      {"null matrix", [](Args& a) { a.nullMatrix = true; }, zvqStatusNullPointer},
      {"source width 0", [](Args& a) { a.src.width = 0; }, zvqStatusBadSize},
      {"source depth < 0", [](Args& a) { a.src.depth = -1; }, zvqStatusBadSize},
      {"srcVoi x < 0", [](Args& a) { a.voi.x = -1; }, zvqStatusBadSize},
      {"srcVoi depth 0", [](Args& a) { a.voi.depth = 0; }, zvqStatusBadSize},
      {"dstVoi y < 0", [](Args& a) { a.box.y = -1; }, zvqStatusBadSize},
      {"dstVoi width 0", [](Args& a) { a.box.width = 0; }, zvqStatusBadSize},
      {"dstVoi ending past INT_MAX in z", [](Args& a) { a.box.z = INT_MAX - 1, a.box.depth = 3; },
       zvqStatusBadSize},
      {"zero third row", [](Args& a) { a.m.c[2][2] = 0; }, zvqStatusSingularTransform},
      {"code 3", [](Args& a) { a.code = 3; }, zvqStatusBadInterpolation},
  };
  rm::runChecksInOrder(rules, [](const Args& a, ZvqStatusCode status) {
    expectStatus<TypeParam>(a, status);
  });
  // Boxes ending past INT_MAX on the other axes.
  for (ZvqrVolumeBox b : {ZvqrVolumeBox{INT_MAX, 0, 0, 2, 1, 1}, ZvqrVolumeBox{0, 5, 0, 1, INT_MAX, 1}}) {
    Args a;
    // These boxes have their last column at INT_MAX + 1 and their last row at INT_MAX + 4.
    a.box = b;
    expectStatus<TypeParam>(a, zvqStatusBadSize);
  }
  // The last entry joins the smooth-edge flag to code 2, which is accepted by itself in the size
  // query; with the flag the warp must refuse it.
  for (int code : {0, 3, 8, -1, int(zvqInterSmoothEdge) | 2}) {
    Args a;
    a.code = code;
    expectStatus<TypeParam>(a, zvqStatusBadInterpolation);
  }
}

// Fills the matrix row by row, translation last in each row. The list must hold at least 12
// values, since the iterator is advanced without a check.
Matrix rows(std::initializer_list<double> v) {
  Matrix m{};
  auto it = v.begin();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) m.c[r][k] = *it++;
  return m;
}

// The pre-test and the determinant, with the step each fails at (the origin test comes between
// them).
TYPED_TEST(WarpFront, Matrices) {
  // The pre-test is stricter than invertibility: the cyclic permutation has determinant 1 and is
  // still rejected. Matrices that pass it meet the determinant test, where 1e-4 * 1e-4 * 5e-3 =
  // 5e-11 falls below 1e-10. Rows of 1e200 give infinity minus infinity, a NaN, which must count
  // as singular, whereas an infinite determinant is accepted.
  struct Case {
    const char* what;
    Matrix m;
    ZvqStatusCode status;
    bool preTest;  // caught before the origin test
  } cases[] = {
      {"identity", wp::identity(), zvqStatusOk, false},
      {"rotation by 90 degrees about z", rows({0, -1, 0, 4, 1, 0, 0, 0, 0, 0, 1, 0}), zvqStatusOk, false},
      {"cyclic permutation", rows({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}), zvqStatusSingularTransform, true},
      {"zero third row", rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}), zvqStatusSingularTransform, true},
      {"row 2 twice row 1", rows({1, 2, 3, 0, 0.5, 1, 2, 0, 1, 2, 4, 0}), zvqStatusSingularTransform, true},
      {"diag(1e-4, 1e-4, 5e-3)", rows({1e-4, 0, 0, 0, 0, 1e-4, 0, 0, 0, 0, 5e-3, 0}),
       zvqStatusSingularTransform, false},
      {"singular rows of 1e200: NaN determinant",
       rows({1e200, 1e200, 0, 0, 1e200, 1e200, 0, 0, 0, 0, 1, 0}), zvqStatusSingularTransform, false},
      {"NaN translation", rows({1, 0, 0, kNaN, 0, 1, 0, 0, 0, 0, 1, 0}), zvqStatusSingularTransform, false},
      {"NaN diagonal entry counts as large, then a NaN determinant",
       rows({kNaN, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}), zvqStatusSingularTransform, false},
      {"infinite determinant, finite inverse", rows({1e150, 0, 0, 0, 0, 1e150, 0, 0, 0, 0, 1e150, 0}),
       zvqStatusOk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Args a;
    a.m = c.m;
    expectStatus<TypeParam>(a, c.status);
    // The source is 6 wide, so x = 6 is the first column outside. A matrix that fails only at the
    // determinant now yields the warning, because the origin is tested before the determinant.
    a.voi.x = 6;  // origin outside the volume
    expectStatus<TypeParam>(a, c.preTest ? c.status : zvqStatusWarnVoiOutside);
    if (c.preTest) {
      // The origin goes back inside, so the code is the one other fault and the status shows which
      // of the two is tested first.
      a.voi.x = 0;
      a.code = 3;  // the matrix is tested before the code
      expectStatus<TypeParam>(a, c.status);
      a.code = zvqInterLinear;
      a.src.depth = 1;  // and before the hand-over
      a.voi.depth = 1;
      expectStatus<TypeParam>(a, c.status);
    }
  }
}

// An infinite determinant with a finite inverse (all zeros) maps every voxel to the origin.
TEST(WarpInverse, InfiniteDeterminantStillWarps) {
  PVolume<float> src(6, 5, 4, 0);
  rm::fillRandom(src, 1);
  PVolume<float> dst(3, 2, 2, 0);
  // 1e150 cubed overflows to infinity, while the products of two entries, 1e300, stay finite.
  // Dividing them by infinity gives 0, so each destination voxel reads source voxel (0, 0, 0).
  ASSERT_EQ(zvqStatusOk, wp::warp(src, {0, 0, 0, 6, 5, 4}, dst, {0, 0, 0, 3, 2, 2},
                                  rows({1e150, 0, 0, 0, 0, 1e150, 0, 0, 0, 0, 1e150, 0}),
                                  zvqInterNearest));
  for (const auto& p : dst.planes)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(src.at(0, 0, 0), p[size_t(i)]);
}

// A one-plane source goes to the 2D warp after the matrix and code tests; its statuses come
// back unchanged.
TYPED_TEST(WarpFront, OnePlaneHandOverStatuses) {
  struct Case {
    const char* what;
    std::function<void(Args&)> apply;
    ZvqStatusCode status;
  };
  // The Roi and Quad warnings can come only from the 2D warp, so they show that the hand-over took
  // place. In the landing case the 6 x 5 source moves to x = 10 and beyond, past a destination box
  // 3 wide. Depth 0 is still refused although the 2D warp has no use for a depth.
  const Case cases[] = {
      {"plain", [](Args&) {}, zvqStatusOk},
      {"code 5", [](Args& a) { a.code = zvqInterCubicBSpline; }, zvqStatusBadInterpolation},
      {"code 7", [](Args& a) { a.code = zvqInterCubicBC; }, zvqStatusBadInterpolation},
      {"dstVoi z = 5, srcVoi x outside", [](Args& a) { a.box.z = 5, a.voi.x = 50; },
       zvqStatusWarnRoiOutside},
      {"third row (0, 0, 1, 0) with an invertible 2x2 block",
       [](Args& a) { a.m = rows({2, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0}); }, zvqStatusOk},
      {"landing outside dstVoi", [](Args& a) { a.m = rows({1, 0, 0, 10, 0, 1, 0, -4, 0, 0, 1, 0}); },
       zvqStatusWarnQuadOutside},
      {"destination depth 0", [](Args& a) { a.box.depth = 0; }, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Args a;
    // The one-plane shape is set before apply runs, so a case starts from a valid one-plane call
    // and can override any part of it.
    a.src.depth = 1;
    a.voi.depth = 1;
    c.apply(a);
    expectStatus<TypeParam>(a, c.status);
  }
}

// A shift by (10, -4) lands in plane 0 whatever dstVoi.z says; the z column (c02, c12) has no
// effect and the other planes stay as they were.
TYPED_TEST(WarpFront, OnePlaneShiftLandsInPlaneZero) {
  using T = TypeParam;
  PVolume<T> src(24, 12, 1, T(0));
  rm::fillRandom(src, 3);
  for (int code : {zvqInterNearest, zvqInterLinear}) {
    for (double zc : {0.0, 7.5}) {
      SCOPED_TRACE(testing::Message() << "code " << code << ", c02 = c12 = " << zc);
      // Two planes, with the box naming plane 1: a warp that honoured the box's z would disturb
      // the sentinels there and leave plane 0 empty.
      PVolume<T> dst(20, 10, 2, rm::sentinel<T>());
      ASSERT_EQ(zvqStatusOk,
                wp::warp(src, {0, 0, 0, 24, 12, 1}, dst, {0, 0, 1, 20, 10, 1},
                         rows({1, 0, zc, 10, 0, 1, -zc, -4, 0, 0, 1, 0}), code));
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
          SCOPED_TRACE(testing::Message() << "x " << x << ", y " << y);
          // The expected source voxel is (x - 10, y + 4). Source column 0 lands on x = 10 and the
          // last row, 11, on y = 7. Voxels on these two edges of the image are left uncompared;
          // strictly inside must be a copy, strictly outside must be untouched.
          if (x > 10 && y < 7) {
            EXPECT_TRUE(dst.at(x, y, 0) == src.at(x - 10, y + 4, 0));
          } else if (x < 10 || y > 7) {
            EXPECT_TRUE(dst.at(x, y, 0) == rm::sentinel<T>());
          }
          EXPECT_TRUE(dst.at(x, y, 1) == rm::sentinel<T>());
        }
    }
  }
}

TEST(WarpBufSize, StatusesAndZero) {
  // Several rows carry more than one bad argument, and the expected status gives the order: null
  // pointer, source box, destination box, channel count, code. A box may end on INT_MAX itself: x
  // = INT_MAX with width 1 is accepted and with width 2 is not.
  struct Case {
    const char* what;
    bool nullSize;
    ZvqrVolumeBox src, dst;
    int nChannel, code;
    ZvqStatusCode status;
  } cases[] = {
      {"accepted", false, {0, 0, 0, 4, 4, 4}, {1, 2, 3, 5, 6, 7}, 1, 6, zvqStatusOk},
      {"null size", true, {0, 0, 0, 0, 4, 4}, {0, 0, 0, 4, 4, 4}, 3, 3, zvqStatusNullPointer},
      {"srcVoi width 0", false, {0, 0, 0, 0, 4, 4}, {0, 0, -1, 4, 4, 4}, 3, 3, zvqStatusBadSize},
      {"srcVoi z < 0", false, {0, 0, -1, 1, 4, 4}, {0, 0, 0, 4, 4, 4}, 1, 1, zvqStatusBadSize},
      {"dstVoi z < 0", false, {0, 0, 0, 4, 4, 4}, {0, 0, -1, 4, 4, 4}, 3, 3, zvqStatusBadSize},
      {"dstVoi ending on INT_MAX", false, {0, 0, 0, 4, 4, 4}, {INT_MAX, 0, 0, 1, 4, 4}, 1, 1, zvqStatusOk},
      {"dstVoi past INT_MAX", false, {0, 0, 0, 4, 4, 4}, {INT_MAX, 0, 0, 2, 4, 4}, 1, 1, zvqStatusBadSize},
      {"three channels", false, {0, 0, 0, 4, 4, 4}, {0, 0, 0, 4, 4, 4}, 3, 3, zvqStatusBadChannelCount},
      {"code 3", false, {0, 0, 0, 4, 4, 4}, {0, 0, 0, 4, 4, 4}, 1, 3, zvqStatusBadInterpolation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int size = 123;
    EXPECT_EQ(c.status, q4_zvqrWarpAffineGetBufSize(c.src, c.dst, c.nChannel, c.code,
                                                     c.nullSize ? nullptr : &size));
    // The size is written on success only, as 0; after a failure the caller's 123 must still be
    // there.
    EXPECT_EQ(c.status == zvqStatusOk ? 0 : 123, size);
  }
  for (int code : {1, 2, 4, 5, 6, 7}) {
    int size = 5;
    EXPECT_EQ(zvqStatusOk, q4_zvqrWarpAffineGetBufSize({0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, 1, code, &size));
    EXPECT_EQ(0, size);
  }
}

// The inverse against a long-double inverse, and M times it close to the identity.
TEST(WarpInverse, AgainstLongDouble) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int n = 0; n < 200; ++n) {
    Matrix m;
    for (auto& r : m.c)
      for (double& v : r) v = u(rng);
    ownrInverseMatrix inv;
    // Matrices refused as singular are passed over, so the accuracy checks cover just those that
    // get an inverse.
    if (q4_ownrGetInverseMatrix(m.c, &inv) != zvqStatusOk) continue;
    long double want[3][4];
    zref::ref_affine_inverse(m.c, want);
    // The largest entry of the reference inverse sets the tolerance, because a small determinant
    // enlarges the entries and their rounding errors together. With a largest entry of 100 the
    // allowed error is 1e-9.
    long double scale = 0;
    for (auto& r : want)
      for (long double v : r) scale = std::max(scale, std::fabs(v));
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 4; ++k)
        ASSERT_NEAR(double(want[i][k]), inv.m[i][k], double(scale) * 1e-11) << n << ": " << i << k;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        long double s = 0;
        // Only the 3 x 3 part is multiplied back; the translation column is covered by the
        // comparison with the reference above.
        for (int j = 0; j < 3; ++j) s += (long double)m.c[i][j] * inv.m[j][k];
        ASSERT_NEAR(i == k ? 1.0 : 0.0, double(s), double(scale) * 1e-11);
      }
  }
  // Strict bounds: a determinant of exactly 1e-10 passes, just below fails.
  Matrix m = rows({1e-10, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  ownrInverseMatrix inv;
  EXPECT_EQ(zvqStatusOk, q4_ownrGetInverseMatrix(m.c, &inv));
  // A negative determinant of the same size passes too: the bound applies to the magnitude.
  m.c[0][0] = -1e-10;
  EXPECT_EQ(zvqStatusOk, q4_ownrGetInverseMatrix(m.c, &inv));
  // nextafter gives the closest double below 1e-10, so the bound is tested to the last bit.
  m.c[0][0] = std::nextafter(1e-10, 0.0);
  EXPECT_EQ(zvqStatusSingularTransform, q4_ownrGetInverseMatrix(m.c, &inv));
}

}  // namespace
