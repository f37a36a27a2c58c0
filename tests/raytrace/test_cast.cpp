// Eye rays, mirror reflections and shadow segments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "raytrace/shading.h"
#include "sentinel.h"
#include "test_shading_util.h"

namespace {

using st::GuardedArray;
using st::GuardedPlanes;

// ---------------------------------------------------------------- eye rays

const float kOrg[3] = {-1.25f, 0.75f, 2.0f};
// Pixel (x, y) gets the direction kOrg + kDW * x + kDH * y. All three components of both steps are
// nonzero, so swapped axes or a dropped term change the result.
const float kDW[3] = {0.013f, -0.002f, 0.0007f};
const float kDH[3] = {0.001f, -0.0171f, 0.0003f};

// Runs one block and returns its planes in row order. Negative sizes are clamped to zero before
// the multiplication, because a negative int converted to size_t would ask for a huge buffer. A
// bad status is reported but does not stop the caller.
ref::Planes castEye(int col, int row, ZvqrBlockSize stride, ZvqrBlockSize size) {
  GuardedPlanes out(size_t(std::max(size.width, 0)) * size_t(std::max(size.height, 0)));
  auto p = out.ptrs();
  EXPECT_EQ(zvqStatusOk, q4_zvqrCastEye_32f(kOrg, kDW, kDH, col, row, stride, p.data(), size));
  return out.planes();
}

// Block (2, 1) of stride 8 x 8 starts at pixel x = 2 * 8 = 16, y = 1 * 8 = 8. The block is only 3
// x 2, so this also shows that the offset comes from the stride and not from the block's own size.
TEST(CastEye, BlockAtTwoOneOfStrideEight) {
  const ref::Planes got = castEye(2, 1, {8, 8}, {3, 2});
  EXPECT_TRUE(st::samePlanes(ref::castEye(kOrg, kDW, kDH, 2, 1, 8, 8, 3, 2), got));
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int c = 0; c < 3; ++c) {
        // The formula is evaluated in double, independently of the reference. For i = 1, j = 2 it
        // uses x = 18, y = 9 and is compared with element 1 * 3 + 2 = 5.
        const double want = double(kOrg[c]) + double(kDW[c]) * (16 + j) + double(kDH[c]) * (8 + i);
        EXPECT_NEAR(want, got[c][size_t(i) * 3 + j], 1e-6) << i << "," << j << "," << c;
      }
}

// Widths around the eight-column step and its 4/2/1 tail, against guard pages.
TEST(CastEye, BlockSizesMatchReferenceBits) {
  // Width 15 = 8 + 4 + 2 + 1 passes through every tail step after one full step, and 19 = 8 + 8 +
  // 2 + 1 does so after two. Heights above 1 show that each row starts where the previous one
  // ended.
  for (int w = 1; w <= 19; ++w)
    for (int h : {1, 2, 5}) {
      const ref::Planes got = castEye(3, 7, {16, 4}, {w, h});
      EXPECT_TRUE(st::samePlanes(ref::castEye(kOrg, kDW, kDH, 3, 7, 16, 4, w, h), got))
          << w << "x" << h;
    }
}

// Block number x stride formed in 64 bits: 70000 x 70000 overflows 32 bits.
TEST(CastEye, LargeBlockOffsetIsExact) {
  // 70000 * 70000 = 4900000000 exceeds even the unsigned 32-bit range, and 65536 * 65536 = 2^32
  // would truncate to exactly 0. The negative block numbers need a signed product: -3 * 8 = -24.
  const struct { int col, row, sw, sh; } cases[] = {
      {70000, 1, 70000, 1}, {1, 70000, 1, 70000}, {-70000, 65536, 70000, 65536}, {-3, -2, 8, 8}};
  for (const auto& k : cases) {
    const ref::Planes got = castEye(k.col, k.row, {k.sw, k.sh}, {2, 2});
    EXPECT_TRUE(st::samePlanes(ref::castEye(kOrg, kDW, kDH, k.col, k.row, k.sw, k.sh, 2, 2), got));
    // The cast comes before the multiplication; casting the finished int product would be too
    // late, as it would already have overflowed.
    const double x0 = double(int64_t(k.col) * k.sw), y0 = double(int64_t(k.row) * k.sh);
    for (int c = 0; c < 3; ++c) {
      const double want = kOrg[c] + kDW[c] * x0 + kDH[c] * y0;
      // The tolerance grows with the value. At x0 = 4.9e9 the x component is about 6.4e7, where
      // neighbouring floats are 4 apart, so a fixed 1e-6 could not be met. The added 1e-6 covers
      // values near zero.
      EXPECT_NEAR(want, got[c][0], std::fabs(want) * 1e-6 + 1e-6) << k.col << " " << c;
    }
  }
}

// An empty block is a success, not an error, and must leave the four elements of each plane and
// the margins around them untouched.
TEST(CastEye, EmptyBlockWritesNothing) {
  zt::SentinelBuffer<float> x(4), y(4), z(4);
  float* p[3] = {x.data(), y.data(), z.data()};
  // Zero height, zero width and a negative width are separate cases: with -4 x 2, a loop that
  // tests only for zero would not stop.
  for (ZvqrBlockSize s : {ZvqrBlockSize{3, 0}, ZvqrBlockSize{0, 3}, ZvqrBlockSize{-4, 2}})
    EXPECT_EQ(zvqStatusOk, q4_zvqrCastEye_32f(kOrg, kDW, kDH, 1, 1, {4, 4}, p, s));
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(zt::isSentinel(x[i]) && zt::isSentinel(y[i]) && zt::isSentinel(z[i]));
  EXPECT_TRUE(x.marginsIntact() && y.marginsIntact() && z.marginsIntact());
}

// ---------------------------------------------------------------- reflection

ZvqStatusCode reflect(const ref::Planes& inc, const std::vector<int>& mask, const ref::Planes& norm,
                      ref::Planes& out) {
  // The length passed on is that of the mask, so the incident, normal and output planes must each
  // hold at least mask.size() elements.
  auto i = st::cptrs(inc), n = st::cptrs(norm);
  auto o = st::ptrs(out);
  return q4_zvqrCastReflectionRay_32f(i.data(), mask.data(), n.data(), o.data(), int(mask.size()));
}

// I = (1, -1, 0) and N = (0, 1, 0) give I . N = -1, so R = I - 2 * (-1) * N = (1, 1, 0). These
// values are exact in float, hence the comparison without a tolerance.
TEST(CastReflection, MirrorOfUnitNormal) {
  for (size_t len : {1u, 4u}) {  // element loop and four-wide kernel
    ref::Planes inc(len), norm(len), out(len);
    for (size_t i = 0; i < len; ++i) {
      inc.x[i] = 1; inc.y[i] = -1; inc.z[i] = 0;
      norm.x[i] = 0; norm.y[i] = 1; norm.z[i] = 0;
    }
    ASSERT_EQ(zvqStatusOk, reflect(inc, std::vector<int>(len, 0), norm, out));
    for (size_t i = 0; i < len; ++i) {
      EXPECT_EQ(1.0f, out.x[i]);
      EXPECT_EQ(1.0f, out.y[i]);
      EXPECT_EQ(0.0f, out.z[i]);
    }
  }
}

// Random unit normals: the result is the double-precision mirror, and |R| = |I|.
TEST(CastReflection, AnalyticMirrorAndLength) {
  st::Rng rng(11);
  // 13 is not a multiple of four and runs element by element; 16 runs the four-wide kernel.
  for (int len : {13, 16}) {
    ref::Planes inc = rng.planes(len, -2, 2), norm = rng.planes(len, -1, 1), out(len);
    for (int i = 0; i < len; ++i) {
      const double l = std::sqrt(double(norm.x[i]) * norm.x[i] + double(norm.y[i]) * norm.y[i] +
                                 double(norm.z[i]) * norm.z[i]);
      for (int c = 0; c < 3; ++c) norm[c][i] = float(norm[c][i] / l);
    }
    ASSERT_EQ(zvqStatusOk, reflect(inc, std::vector<int>(len, 1), norm, out));
    for (int i = 0; i < len; ++i) {
      double d = 0, li = 0, lr = 0;
      for (int c = 0; c < 3; ++c) d += double(inc[c][i]) * norm[c][i];
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(inc[c][i] - 2 * d * norm[c][i], out[c][i], 2e-6);
        li += double(inc[c][i]) * inc[c][i];
        lr += double(out[c][i]) * out[c][i];
      }
      EXPECT_NEAR(std::sqrt(li), std::sqrt(lr), 4e-6);
    }
  }
}

// (Ix*Nx + Iy*Ny) + Iz*Nz = 0 but (Iy*Ny + Iz*Nz) + Ix*Nx = 1 for these inputs, so the result
// shows which summation ran: len 6 runs element by element, len 8 the four-wide kernel.
TEST(CastReflection, LengthChoosesSummationOrder) {
  for (int len : {6, 8}) {
    ref::Planes inc(len), norm(len), out(len);
    for (int i = 0; i < len; ++i) {
      inc.x[i] = 16777216.0f; inc.y[i] = 1.0f; inc.z[i] = -16777216.0f;
      norm.x[i] = norm.y[i] = norm.z[i] = 1.0f;
    }
    ASSERT_EQ(zvqStatusOk, reflect(inc, std::vector<int>(len, 0), norm, out));
    // Element by element, 1 - 16777216 = -16777215 is exact and adding 16777216 leaves d = 1.
    // Four-wide, 16777216 + 1 rounds back to 16777216 and d = 0. The y result is therefore -1 for
    // len 6 and 1 for len 8.
    const float d = len == 6 ? 1.0f : 0.0f;
    // The first and last elements must agree: with len 6, element 0 would show the other sum if
    // the first four went through the four-wide kernel and only the remaining two through the
    // loop.
    EXPECT_EQ(1.0f - 2 * d, out.y[0]) << len;
    EXPECT_EQ(1.0f - 2 * d, out.y[len - 1]) << len;
  }
}

// Lengths 0..33 against guard pages: bits of the summation order of the chosen path; the
// unaligned kernel (planes off by one float) gives the same bits as the aligned one.
TEST(CastReflection, LengthsAgainstGuardPages) {
  st::Rng rng(5);
  for (int len = 0; len <= 33; ++len) {
    const ref::Planes inc = rng.planes(len, -3, 3), norm = rng.planes(len, -1, 1);
    std::vector<int> mask = rng.mask(len);
    // Any negative mask value switches an element off, not just -1.
    if (len >= 8) mask[4] = mask[5] = mask[6] = mask[7] = -2;  // a whole masked group
    GuardedPlanes gi(inc), gn(norm), go(len);
    GuardedArray<int> gm(mask);
    auto i = st::cptrs(gi.ptrs()), n = st::cptrs(gn.ptrs());
    auto o = go.ptrs();
    ASSERT_EQ(zvqStatusOk, q4_zvqrCastReflectionRay_32f(i.data(), gm.data(), n.data(), o.data(), len));
    ref::Planes want(len);
    // The last argument picks the reference's summation order: true, for lengths that are not a
    // multiple of four, selects the element-by-element one.
    ref::reflect(inc, mask, norm, want, len % 4 != 0);
    EXPECT_TRUE(st::samePlanes(want, go.planes())) << "len " << len;
    if (len % 4 == 0 && len > 0) {
      // Buffers 0-2 hold the incident planes, 3-5 the normals and 6-8 the output. Each has one
      // extra float, so that the data can start at index 1.
      std::vector<float> buf[9];
      for (auto& b : buf) b.resize(len + 1);
      const float* iu[3]; const float* nu[3]; float* ou[3];
      for (int c = 0; c < 3; ++c) {
        std::copy(inc[c].begin(), inc[c].end(), buf[c].begin() + 1);
        std::copy(norm[c].begin(), norm[c].end(), buf[3 + c].begin() + 1);
        iu[c] = buf[c].data() + 1; nu[c] = buf[3 + c].data() + 1; ou[c] = buf[6 + c].data() + 1;
      }
      ASSERT_EQ(zvqStatusOk, q4_zvqrCastReflectionRay_32f(iu, gm.data(), nu, ou, len));
      for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(st::sameFloats(want[c], std::vector<float>(ou[c], ou[c] + len))) << len;
    }
    // Checks the zeros of masked elements directly, without relying on the reference.
    const ref::Planes got = go.planes();
    for (size_t k = 0; k < size_t(len); ++k) {
      if (mask[k] >= 0) continue;
      for (int c = 0; c < 3; ++c) EXPECT_TRUE(st::sameFloat(0.0f, got[c][k]));
    }
  }
}

// The reflected planes may be the incident or the normal planes.
TEST(CastReflection, InPlaceOverIncidentOrNormals) {
  st::Rng rng(8);
  for (int len : {7, 12}) {
    const ref::Planes inc = rng.planes(len, -2, 2), norm = rng.planes(len, -1, 1);
    const std::vector<int> mask = rng.mask(len);
    ref::Planes want(len);
    // The expected planes are computed from the untouched inputs before any call, because each
    // call below overwrites one of its own inputs.
    ref::reflect(inc, mask, norm, want, len % 4 != 0);
    for (bool overInc : {true, false}) {
      // Fresh copies for each pass, since the previous one has replaced a, or b, with reflected
      // rays.
      ref::Planes a = inc, b = norm;
      auto pa = st::ptrs(a), pb = st::ptrs(b);
      const float* ci[3] = {pa[0], pa[1], pa[2]};
      const float* cn[3] = {pb[0], pb[1], pb[2]};
      ASSERT_EQ(zvqStatusOk, q4_zvqrCastReflectionRay_32f(ci, mask.data(), cn, overInc ? pa.data() : pb.data(), len));
      EXPECT_TRUE(st::samePlanes(want, overInc ? a : b)) << len << " " << overInc;
    }
  }
}

TEST(CastReflection, SpecialValuesActiveAndMasked) {
  const float n = st::kNaN, inf = st::kInf;
  // x components carry the specials; y, z plain. Masked copies give zeros whatever they hold.
  const struct { float ix, nx; } rows[] = {{n, 1}, {1, n}, {inf, 1}, {1, inf}, {-0.0f, -0.0f}, {-0.0f, 1}};
  // The six rows repeat by index. With len 6 all are active; with len 12 the second six hold the
  // same specials but are masked, and the group of elements 4 to 7 mixes both kinds.
  for (int len : {6, 12}) {
    ref::Planes inc(len), norm(len), out(len);
    std::vector<int> mask(len);
    for (int i = 0; i < len; ++i) {
      inc.x[i] = rows[i % 6].ix; inc.y[i] = 0.5f; inc.z[i] = -0.0f;
      norm.x[i] = rows[i % 6].nx; norm.y[i] = 0.25f; norm.z[i] = 0.0f;
      mask[i] = i < 6 ? 0 : -1;
    }
    ASSERT_EQ(zvqStatusOk, reflect(inc, mask, norm, out));
    ref::Planes want(len);
    ref::reflect(inc, mask, norm, want, len % 4 != 0);
    EXPECT_TRUE(st::samePlanes(want, out));
    // A NaN in either x input makes the dot product NaN, which spreads to y as well. An infinite
    // I.x gives an infinite dot product, and x becomes inf - inf = NaN.
    EXPECT_TRUE(std::isnan(out.x[0]) && std::isnan(out.y[1]) && std::isnan(out.x[2]));
  }
}

// ---------------------------------------------------------------- shadow rays

struct ShadowCall {
  // Every element starts as one that passes: with the light at the origin h = -2, and D = -1 gives
  // D * h = 2 > 0. A test then changes only the elements it is about.
  explicit ShadowCall(size_t n) : dotIn(n, -1.0f), norm(n), hit(n), mask(n, 0), dotRay(n), ray(n) {
    for (size_t i = 0; i < n; ++i) { norm.z[i] = 1.0f; hit.z[i] = -2.0f; }  // facing the light
  }
  // The mask is both input and output: elements that fail are marked in it, so a second run would
  // start from the first one's result.
  ZvqStatusCode run() {
    auto n = st::cptrs(norm), h = st::cptrs(hit);
    auto r = st::ptrs(ray);
    return q4_zvqrCastShadowSO_32f(light, dotIn.data(), n.data(), h.data(), mask.data(),
                                   dotRay.data(), r.data(), int(mask.size()));
  }
  float light[3] = {0.0f, 0.0f, 0.0f};
  std::vector<float> dotIn;
  ref::Planes norm, hit;
  std::vector<int> mask;
  std::vector<float> dotRay;
  ref::Planes ray;
};

// A masked element in the groups of eight gets -1; in the one-at-a-time tail it keeps its value.
TEST(CastShadow, AlreadyMaskedAtLengthNine) {
  // Nine elements make one group of eight and a tail of one, so index 3 and index 8 take different
  // paths.
  ShadowCall s(9);
  s.mask[3] = -5;
  s.mask[8] = -5;
  s.mask[5] = 7;
  ASSERT_EQ(zvqStatusOk, s.run());
  EXPECT_EQ(-1, s.mask[3]);
  EXPECT_EQ(-5, s.mask[8]);
  EXPECT_EQ(7, s.mask[5]);
  for (int i : {3, 8}) {
    EXPECT_TRUE(st::sameFloat(0.0f, s.dotRay[i]));
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(st::sameFloat(0.0f, s.ray[c][i]));
  }
  // dotRay holds the magnitude of h, while the ray is the plain difference H - L, with its sign
  // and without normalization.
  EXPECT_EQ(2.0f, s.dotRay[5]);  // |h| with h = (H - L) . N = -2
  EXPECT_EQ(-2.0f, s.ray.z[5]);
}

// Facing test per element: h = (H - L) . N, pass when |h| >= 0.0017453292 and D * h > 0.
// Each case sits at index 2 (groups of eight) and at index 9 (tail) of a len-10 call.
TEST(CastShadow, FacingTestTable) {
  // Taken from its bits so that the equality case lands exactly on the limit, whatever the
  // rounding of a decimal literal.
  const float thr = zt::floatFromBits(0x3AE4C388u);
  // With the light at the origin and N along z, h equals hz. The two 1e-45f rows need subnormal
  // floats: the product with 2 stays above zero, while the one with 0.002 rounds to zero. Flushing
  // subnormals to zero would fail the 2.0f row.
  const struct { float hz, dot; int mask; bool pass; } cases[] = {
      {-2.0f, -1.0f, 7, true},           // facing the light: mask 7 kept
      {-0.0017f, -1.0f, 0, false},       // |h| below the threshold
      {-thr, -1.0f, 0, true},            // exactly at it
      {2.0f, 1.0f, 3, true},             // both positive
      {-2.0f, 0.0f, 0, false},           // D = 0
      {-2.0f, -0.0f, 0, false},          // D = -0
      {-2.0f, 1.0f, 0, false},           // facing away
      {st::kNaN, -1.0f, 0, false},       // NaN h
      {-2.0f, st::kNaN, 0, false},       // NaN D
      {0.002f, 1e-45f, 0, false},        // D * h underflows to 0
      {2.0f, 1e-45f, 0, true},           // D * h = 3e-45 > 0
      {-st::kInf, -1.0f, 0, true},
  };
  for (const auto& k : cases)
    for (int at : {2, 9}) {
      ShadowCall s(10);
      s.hit.z[at] = k.hz;
      s.dotIn[at] = k.dot;
      s.mask[at] = k.mask;
      ASSERT_EQ(zvqStatusOk, s.run());
      EXPECT_EQ(k.pass ? k.mask : -1, s.mask[at]) << k.hz << " " << k.dot << " at " << at;
      EXPECT_TRUE(st::sameFloat(k.pass ? std::fabs(k.hz) : 0.0f, s.dotRay[at]));
      EXPECT_TRUE(st::sameFloat(k.pass ? k.hz : 0.0f, s.ray.z[at]));
      // The other position keeps its default passing input, so its mask must stay 0; a verdict
      // leaking between elements would show here.
      EXPECT_EQ(0, s.mask[at == 2 ? 9 : 2]);
    }
}

TEST(CastShadow, LengthsAgainstGuardPages) {
  st::Rng rng(21);
  // A light off the origin on all three axes makes each component of H - L count, unlike the zero
  // light of ShadowCall.
  const float light[3] = {0.5f, 4.0f, -1.0f};
  for (int len = 0; len <= 33; ++len) {
    std::vector<float> dotIn = rng.floats(len, -1, 1);
    const ref::Planes norm = rng.planes(len, -1, 1), hit = rng.planes(len, -3, 3);
    std::vector<int> mask = rng.mask(len);
    // D = 0 can never give D * h > 0, so element 5 fails at every length that has it: in the tail
    // for 6 and 7, in the group of eight from 8 on.
    if (len > 5) dotIn[5] = 0.0f;
    GuardedArray<float> gd(dotIn), gr(len);
    GuardedArray<int> gm(mask);
    GuardedPlanes gn(norm), gh(hit), gs(len);
    auto n = st::cptrs(gn.ptrs()), h = st::cptrs(gh.ptrs());
    auto s = gs.ptrs();
    ASSERT_EQ(zvqStatusOk, q4_zvqrCastShadowSO_32f(light, gd.data(), n.data(), h.data(), gm.data(),
                                                   gr.data(), s.data(), len));
    std::vector<float> wantDot(len);
    ref::Planes wantRay(len);
    // The reference updates mask in place, so it must run after gm was built from the input mask;
    // otherwise the kernel would start with the failed elements already marked.
    ref::shadow(light, dotIn, norm, hit, mask, wantDot, wantRay);
    EXPECT_EQ(mask, gm.vec()) << len;
    EXPECT_TRUE(st::sameFloats(wantDot, gr.vec())) << len;
    EXPECT_TRUE(st::samePlanes(wantRay, gs.planes())) << len;
  }
}

}  // namespace
