// Remap kernels against the per-voxel reference, bit for bit, for every type and code, over
// points inside, on and just beyond every bound, NaNs, ties and boxes at the volume's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bits.h"
#include "fixture.h"
#include "guard.h"
#include "volume/remap/tables.h"

namespace {

using rm::Maps;
using rm::PVolume;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const int kCodes[] = {1, 2, 4, 5, 6, 7};

template <class T>
bool sameValue(T a, T b) {
  if constexpr (std::is_same_v<T, float>) return zt::sameBits(a, b);
  else return a == b;
}

// Candidate coordinates of one axis for a box [lo, hi] in a volume of n voxels.
std::vector<float> axisPoints(int lo, int hi, int n, std::mt19937& rng) {
  std::vector<float> p = {float(lo), float(hi), std::nextafter(float(lo), -1.0f),
                          std::nextafter(float(hi), 1e9f), float(hi) + 0.4f, float(lo) - 0.4f,
                          kNaN, 2.5f, 3.5f, float(lo) + 0.5f, float(hi) - 0.25f, float(hi - 1),
                          float(hi) - 1.0f + 0.75f, 0.0f, 0.3f, float(n - 1), -1.0f};
  std::uniform_real_distribution<float> u{float(lo), float(hi)};
  for (int i = 0; i < 12; ++i) p.push_back(u(rng));
  for (int i = 0; i < 4; ++i) p.push_back(std::floor(u(rng)));
  return p;
}

struct BoxCase {
  const char* what;
  ZvqrVolumeBox voi;
};

// Boxes in a 9 x 8 x 7 source.
const BoxCase kBoxes[] = {
    {"whole volume", {0, 0, 0, 9, 8, 7}},
    {"inner box, lower bounds above 0", {2, 1, 3, 5, 5, 3}},
    {"clipped at the upper sides", {4, 3, 2, 50, 50, 50}},
    {"extent 1 at index 0 on every axis", {0, 0, 0, 1, 1, 1}},
    {"extent 1 in x at 0, y at 5", {0, 5, 1, 1, 1, 4}},
    {"upper bounds 1", {0, 0, 0, 2, 2, 2}},
    {"extent 1 at the last index", {8, 7, 6, 1, 1, 1}},
};

template <class T>
class RemapKernels : public ::testing::Test {};
using Types = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(RemapKernels, Types);

TYPED_TEST(RemapKernels, MatchReferenceBitForBit) {
  using T = TypeParam;
  PVolume<T> src(9, 8, 7, T(0));
  rm::fillRandom(src, 7);
  const zref::Volume<T> dense = src.dense();
  std::mt19937 rng(11);
  const int W = 23, H = 7, D = 5;
  for (const BoxCase& bc : kBoxes) {
    SCOPED_TRACE(bc.what);
    const ZvqrVolumeBox& v = bc.voi;
    const zref::RemapBox box{v.x, v.y, v.z, std::min(v.x + v.width, 9) - 1,
                             std::min(v.y + v.height, 8) - 1, std::min(v.z + v.depth, 7) - 1};
    const auto px = axisPoints(box.x0, box.x1, 9, rng), py = axisPoints(box.y0, box.y1, 8, rng),
               pz = axisPoints(box.z0, box.z1, 7, rng);
    Maps m(W, H, D);
    for (int k = 0; k < D; ++k)
      for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i)
          m.set(i, j, k, px[rng() % px.size()], py[rng() % py.size()], pz[rng() % pz.size()]);
    for (int code : kCodes) {
      SCOPED_TRACE(code);
      PVolume<T> dst(W, H, D, rm::sentinel<T>());
      ASSERT_EQ(zvqStatusOk, rm::remap(src, v, m, dst, code));
      int written = 0;
      for (int k = 0; k < D; ++k)
        for (int j = 0; j < H; ++j)
          for (int i = 0; i < W; ++i) {
            T want = rm::sentinel<T>();
            written += zref::ref_volume_voxel(dense, box, code, m.x.at(i, j, k), m.y.at(i, j, k),
                                             m.z.at(i, j, k), &want);
            ASSERT_TRUE(sameValue(want, dst.at(i, j, k)))
                << "voxel " << i << "," << j << "," << k << " at (" << m.x.at(i, j, k) << ", "
                << m.y.at(i, j, k) << ", " << m.z.at(i, j, k) << "): want " << double(want)
                << " got " << double(dst.at(i, j, k));
          }
      EXPECT_GT(written, W * H * D / 8);
      EXPECT_TRUE(dst.paddingIsSentinel());
    }
  }
}

TEST(RemapTrilinear, WithinDoubleReference) {
  using T = float;
  PVolume<T> src(12, 11, 10, T(0));
  rm::fillRandom(src, 3);
  const zref::Volume<T> dense = src.dense();
  const zref::RemapBox box{0, 0, 0, 11, 10, 9};
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 9.0f);
  Maps m(64, 4, 2);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 64; ++i) m.set(i, j, k, u(rng) + 2, u(rng) + 1, u(rng));
  PVolume<T> dst(64, 4, 2, T(0));
  ASSERT_EQ(zvqStatusOk, rm::remap(src, {0, 0, 0, 12, 11, 10}, m, dst, zvqInterLinear));
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 64; ++i) {
        double want = 0;
        ASSERT_TRUE(zref::ref_remap_trilinear_double(dense, box, m.x.at(i, j, k), m.y.at(i, j, k),
                                                     m.z.at(i, j, k), &want));
        // Within 1e-6 of the values' range (samples in [-100, 100]).
        EXPECT_NEAR(want, double(dst.at(i, j, k)), 1e-6 * 100);
      }
}

// Integer points reproduce the source for nearest, trilinear, Lagrange and Catmull-Rom.
TYPED_TEST(RemapKernels, IntegerPointsReproduceTheSource) {
  using T = TypeParam;
  PVolume<T> src(8, 7, 6, T(0));
  rm::fillRandom(src, 9);
  Maps m(8, 7, 6);
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < 7; ++j)
      for (int i = 0; i < 8; ++i) m.set(i, j, k, float(i), float(j), float(k));
  for (int code : {1, 2, 4, 6}) {
    SCOPED_TRACE(code);
    PVolume<T> dst(8, 7, 6, T(0));
    ASSERT_EQ(zvqStatusOk, rm::remap(src, {0, 0, 0, 8, 7, 6}, m, dst, code));
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(sameValue(src.at(i, j, k), dst.at(i, j, k)));
  }
}

// Ties: nearest and trilinear round half to even; the cubic interior path rounds a sum of
// k + 1/2 to even, the border path up.
TEST(RemapRounding, TiesByPath) {
  // v(x, y, z) = row[x] + 10 z; Lagrange at f = 1/2 weighs (-1, 9, 9, -1) / 16, so the taps
  // 1 ... 4 give 4.5 + 10 z exactly, and integer y and z weigh (0, 1, 0, 0).
  const uint8_t row[8] = {1, 0, 4, 4, 0, 2, 3, 4};
  PVolume<uint8_t> src(8, 8, 8, 0);
  for (int z = 0; z < 8; ++z)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) src.at(x, y, z) = uint8_t(row[x] + 10 * z);
  struct Tie {
    const char* what;
    int code;
    float x, y, z;
    uint8_t want;
  };
  const Tie ties[] = {
      {"nearest z = 2.5 -> plane 2", 1, 0, 3, 2.5f, 21},
      {"nearest z = 3.5 -> plane 4", 1, 0, 3, 3.5f, 41},
      {"trilinear 30.5 -> 30", 2, 0.5f, 3, 3, 30},
      {"trilinear 33.5 -> 34", 2, 6.5f, 3, 3, 34},
      {"cubic interior 34.5 -> 34", 4, 2.5f, 3, 3, 34},
      {"cubic border (z = 0) 4.5 -> 5", 4, 2.5f, 3, 0, 5},
      {"cubic border (y on the upper bound) 34.5 -> 35", 4, 2.5f, 7, 3, 35},
  };
  for (const Tie& t : ties) {
    SCOPED_TRACE(t.what);
    Maps m(1, 1, 1);
    m.set(0, 0, 0, t.x, t.y, t.z);
    PVolume<uint8_t> dst(1, 1, 1, 77);
    ASSERT_EQ(zvqStatusOk, rm::remap(src, {0, 0, 0, 8, 8, 8}, m, dst, t.code));
    EXPECT_EQ(t.want, dst.at(0, 0, 0));
  }
}

// Step edges overshoot with the Lagrange, Catmull-Rom and BC kernels: the integer results
// saturate, on both paths, instead of wrapping.
template <class T>
class RemapSaturation : public ::testing::Test {};
using IntTypes = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(RemapSaturation, IntTypes);

TYPED_TEST(RemapSaturation, OvershootSaturates) {
  using T = TypeParam;
  const T top = std::numeric_limits<T>::max();
  PVolume<T> src(8, 8, 8, 0);
  for (int z = 0; z < 8; ++z)
    for (int y = 0; y < 8; ++y)
      for (int x = 4; x < 8; ++x) src.at(x, y, z) = top;
  for (int code : {4, 6, 7})
    for (float z : {3.0f, 0.0f}) {  // interior and border path
      SCOPED_TRACE(code);
      Maps m(2, 1, 1);
      m.set(0, 0, 0, 4.3f, 3, z);  // above the top of the step
      m.set(1, 0, 0, 2.7f, 3, z);  // below its foot
      PVolume<T> dst(2, 1, 1, 77);
      ASSERT_EQ(zvqStatusOk, rm::remap(src, {0, 0, 0, 8, 8, 8}, m, dst, code));
      EXPECT_EQ(top, dst.at(0, 0, 0));
      EXPECT_EQ(T(0), dst.at(1, 0, 0));
    }
}

// Every source plane against a guard page (after its last row, then before its first): no
// kernel reads outside the volume, also at x0 - 1 of a box with x0 > 0 and on every bound.
TYPED_TEST(RemapKernels, ReadsStayInsideTheVolume) {
  using T = TypeParam;
  const int w = 7, h = 6, d = 5;
  for (zt::Guard where : {zt::Guard::After, zt::Guard::Before}) {
    const rm::GuardedPlanes<T> src(w, h, d, where);
    for (ZvqrVolumeBox voi : {ZvqrVolumeBox{0, 0, 0, w, h, d}, ZvqrVolumeBox{1, 1, 1, 5, 4, 3},
                              ZvqrVolumeBox{w - 1, h - 1, d - 1, 1, 1, 1}}) {
      const int x1 = std::min(voi.x + voi.width, w) - 1, y1 = std::min(voi.y + voi.height, h) - 1,
                z1 = std::min(voi.z + voi.depth, d) - 1;
      const float xs[] = {float(voi.x), float(voi.x) + 0.5f, float(x1) - 0.5f, float(x1)};
      const float ys[] = {float(voi.y), float(voi.y) + 0.25f, float(y1) - 0.75f, float(y1)};
      const float zs[] = {float(voi.z), float(voi.z) + 0.75f, float(z1) - 0.25f, float(z1)};
      Maps m(12, 4, 4);  // rows of 12: the eight-voxel blocks and the scalar tail
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 12; ++i) m.set(i, j, k, xs[i % 4], ys[j], zs[k]);
      for (int code : kCodes) {
        PVolume<T> dst(12, 4, 4, T(0));
        EXPECT_EQ(zvqStatusOk,
                  rm::callRemap(src.in.data(), {w, h, d}, w * int(sizeof(T)), voi, m.x.in.data(),
                                m.y.in.data(), m.z.in.data(), m.x.stepBytes(), dst.out.data(),
                                dst.stepBytes(), dst.size(), code));
      }
    }
  }
}

// A volume 16,777,220 wide: its last column 16777219 is no float, and the map value
// 16777220.0f beyond it must be rejected by every kernel. Rows and planes share one guarded
// row (row step 0, every plane pointer the same), so a read past the last column faults.
TEST(RemapBounds, ExactAbove2To24) {
  const int w = 16777220;
  zt::Guarded<uint8_t> row{size_t(w)};
  for (int i = 0; i < 16; ++i) row[size_t(w - 1 - i)] = uint8_t(100 + i);
  const std::vector<const uint8_t*> planes(4, row.data());
  const float xs[3] = {16777220.0f,   // beyond the last column
                       16777218.0f,   // the last float inside
                       16777216.0f};
  Maps m(11, 1, 4);  // a block of eight voxels and a scalar tail
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 11; ++i) m.set(i, 0, k, xs[i % 3], 1, 1);
  const ZvqrVolumeBox voi{0, 0, 0, w, 4, 4};
  for (int code : kCodes) {
    SCOPED_TRACE(code);
    PVolume<uint8_t> dst(11, 1, 4, 7);
    ASSERT_EQ(zvqStatusOk, rm::callRemap(planes.data(), {w, 4, 4}, 0, voi, m.x.in.data(),
                                         m.y.in.data(), m.z.in.data(), m.x.stepBytes(),
                                         dst.out.data(), dst.stepBytes(), dst.size(), code));
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 11; i += 3) {
        EXPECT_EQ(7, dst.at(i, 0, k));
        // Constant along y and z, so only the x taps matter: the voxel at 16777218 for the
        // exact-point kinds (the smoothing cubics blend it with its neighbours).
        if ((code == 1 || code == 2 || code == 4 || code == 6) && i + 2 < 11) {
          EXPECT_EQ(row[size_t(w - 2)], dst.at(i + 1, 0, k));
          EXPECT_EQ(row[size_t(w - 4)], dst.at(i + 2, 0, k));
        }
      }
  }
}

}  // namespace

namespace {

// 32f nearest copies special values bit for bit; a NaN neighbour with weight 0 still makes the
// trilinear result NaN, as the formula says.
TEST(RemapSpecialValues, NearestCopiesTrilinearPropagates) {
  PVolume<float> src(6, 6, 6, 1.0f);
  const float nan = zt::floatFromBits(0x7fc01234u), inf = std::numeric_limits<float>::infinity();
  src.at(2, 2, 2) = nan;
  src.at(3, 2, 2) = -inf;
  Maps m(3, 1, 1);
  m.set(0, 0, 0, 2, 2, 2);
  m.set(1, 0, 0, 3, 2, 2);
  m.set(2, 0, 0, 1, 2, 2);  // trilinear reads column 2 with weight 0
  PVolume<float> near(3, 1, 1, 0), lin(3, 1, 1, 0);
  ASSERT_EQ(zvqStatusOk, rm::remap(src, {0, 0, 0, 6, 6, 6}, m, near, zvqInterNearest));
  ASSERT_EQ(zvqStatusOk, rm::remap(src, {0, 0, 0, 6, 6, 6}, m, lin, zvqInterLinear));
  ZT_EXPECT_BITS_EQ(nan, near.at(0, 0, 0));
  ZT_EXPECT_BITS_EQ(-inf, near.at(1, 0, 0));
  EXPECT_EQ(1.0f, near.at(2, 0, 0));
  EXPECT_TRUE(std::isnan(lin.at(2, 0, 0)));
}

}  // namespace
