// Masked shading arithmetic: dot products, normal turning, attenuation, multiply, divide and
// colour accumulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "raytrace/shading.h"
#include "sentinel.h"
#include "test_shading_util.h"

namespace {

using st::GuardedArray;
using st::GuardedPlanes;
using st::kInf;
using st::kNaN;

// Each operation is run on buffers of len elements that end at a guard page (so len a multiple
// of 4 gives aligned planes and the aligned kernels) and, with `misalign`, on buffers one element
// longer whose data start at their beginning (misaligned, the element loops).
struct Layout {
  int len;
  bool misalign;
  size_t alloc() const { return size_t(len) + (misalign ? 1 : 0); }
};

std::vector<Layout> layouts() {
  std::vector<Layout> v;
  for (int len = 0; len <= 33; ++len) v.push_back({len, false});
  for (int len : {4, 8, 12, 16, 32}) v.push_back({len, true});
  return v;
}

GuardedPlanes planesIn(const ref::Planes& p, const Layout& l) {
  GuardedPlanes g(l.alloc());
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < l.len; ++i) g.p[c][i] = p[c][i];
  return g;
}
template <class T>
GuardedArray<T> arrayIn(const std::vector<T>& v, const Layout& l) {
  GuardedArray<T> g(l.alloc());
  for (int i = 0; i < l.len; ++i) g[i] = v[i];
  return g;
}
ref::Planes planesOut(const GuardedPlanes& g, int len) {
  ref::Planes r(len);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < len; ++i) r[c][i] = g.p[c][i];
  return r;
}
template <class T>
std::vector<T> arrayOut(const GuardedArray<T>& g, int len) {
  return std::vector<T>(g.data(), g.data() + len);
}

// ---------------------------------------------------------------- dot product

TEST(ShadeDot, LayoutsAgainstReference) {
  st::Rng rng(31);
  for (const Layout& l : layouts()) {
    ref::Planes a = rng.planes(l.len, -4, 4), b = rng.planes(l.len, -4, 4);
    const std::vector<int> mask = rng.mask(l.len);
    GuardedPlanes ga = planesIn(a, l), gb = planesIn(b, l);
    GuardedArray<int> gm = arrayIn(mask, l);
    GuardedArray<float> gd(l.alloc());
    auto pa = st::cptrs(ga.ptrs()), pb = st::cptrs(gb.ptrs());
    ASSERT_EQ(zvqStatusOk, q4_zvqrDot_32f_P3C1M(pa.data(), pb.data(), gm.data(), gd.data(), l.len));
    const std::vector<float> got = arrayOut(gd, l.len);
    for (int i = 0; i < l.len; ++i) {
      const float want = mask[i] < 0 ? 0.0f : ref::dot3(a.x[i], a.y[i], a.z[i], b.x[i], b.y[i], b.z[i]);
      EXPECT_TRUE(st::sameFloat(want, got[i])) << "len " << l.len << " i " << i;
    }
  }
}

TEST(ShadeDot, LengthElevenLeavesEleven) {
  std::vector<float> one(11, 1.0f);
  const float* a[3] = {one.data(), one.data(), one.data()};
  std::vector<int> mask(11, 0);
  mask[4] = -1;
  zt::SentinelBuffer<float> dot(12);
  ASSERT_EQ(zvqStatusOk, q4_zvqrDot_32f_P3C1M(a, a, mask.data(), dot.data(), 11));
  for (int i = 0; i < 11; ++i) EXPECT_EQ(i == 4 ? 0.0f : 3.0f, dot[i]);
  EXPECT_TRUE(zt::isSentinel(dot[11]) && dot.marginsIntact());
}

// ---------------------------------------------------------------- dot and turn

// d = (Nx*Sx + Ny*Sy) + Nz*Sz; d > 0 negates N and gives -d; a masked element gets dot 0 and
// keeps its normal. Kernel and element loop give the same bits.
TEST(ShadeDotChangeNorm, LayoutsAgainstReference) {
  st::Rng rng(41);
  for (const Layout& l : layouts()) {
    ref::Planes s = rng.planes(l.len, -1, 1), n = rng.planes(l.len, -1, 1);
    const std::vector<int> mask = rng.mask(l.len);
    GuardedPlanes gs = planesIn(s, l), gn = planesIn(n, l);
    GuardedArray<int> gm = arrayIn(mask, l);
    GuardedArray<float> gd(l.alloc());
    auto ps = st::cptrs(gs.ptrs());
    auto pn = gn.ptrs();
    ASSERT_EQ(zvqStatusOk, q4_zvqrDotChangeNorm_32f_IM(ps.data(), gm.data(), pn.data(), gd.data(), l.len));
    const ref::Planes gotN = planesOut(gn, l.len);
    const std::vector<float> gotD = arrayOut(gd, l.len);
    for (int i = 0; i < l.len; ++i) {
      const float d = ref::dot3(n.x[i], n.y[i], n.z[i], s.x[i], s.y[i], s.z[i]);
      const bool flip = mask[i] >= 0 && d > 0;
      const float wantD = mask[i] < 0 ? 0.0f : flip ? -d : d;
      EXPECT_TRUE(st::sameFloat(wantD, gotD[i])) << "len " << l.len << " i " << i;
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(zt::bits(flip ? -n[c][i] : n[c][i]), zt::bits(gotN[c][i])) << l.len << " " << i;
      if (mask[i] >= 0 && !std::isnan(gotD[i])) {
        EXPECT_LE(gotD[i], 0.0f);
      }
    }
  }
}

// Incident (0, 0, 1) and N = (nx, 0, nz), on the element path (lengths 1 and 3) and the kernel
// (length 4). At d = 0 the normal stays and the dot is +0.
TEST(ShadeDotChangeNorm, WorkedCases) {
  const struct { float nx, nz; int mask; float wantNx, wantNz, wantDot; } cases[] = {
      {0.0f, 1.0f, 0, -0.0f, -1.0f, -1.0f},
      {0.0f, -1.0f, 0, 0.0f, -1.0f, -1.0f},
      {0.0f, 1.0f, -1, 0.0f, 1.0f, 0.0f},
      {1.0f, 0.0f, 0, 1.0f, 0.0f, 0.0f}};
  for (const auto& k : cases)
    for (int len : {1, 3, 4}) {
      std::vector<float> zero(len, 0.0f), one(len, 1.0f), nx(len, k.nx), ny(len, 0.0f), nz(len, k.nz), dot(len);
      const float* s[3] = {zero.data(), zero.data(), one.data()};
      float* n[3] = {nx.data(), ny.data(), nz.data()};
      const std::vector<int> mask(len, k.mask);
      ASSERT_EQ(zvqStatusOk, q4_zvqrDotChangeNorm_32f_IM(s, mask.data(), n, dot.data(), len));
      for (int i = 0; i < len; ++i) {
        ZT_EXPECT_BITS_EQ(k.wantNx, nx[i]) << "len " << len << " nx " << k.nx << " nz " << k.nz;
        ZT_EXPECT_BITS_EQ(k.wantNz, nz[i]) << "len " << len << " nx " << k.nx << " nz " << k.nz;
        ZT_EXPECT_BITS_EQ(k.wantDot, dot[i]) << "len " << len << " nx " << k.nx << " nz " << k.nz;
      }
    }
}

// ---------------------------------------------------------------- attenuation

TEST(ShadeDistAttenuation, LayoutsAgainstReference) {
  st::Rng rng(51);
  const float light[3] = {0.5f, -1.0f, 2.0f};
  for (const Layout& l : layouts()) {
    ref::Planes h = rng.planes(l.len, -3, 4);
    const std::vector<int> mask = rng.mask(l.len);
    GuardedPlanes gh = planesIn(h, l);
    GuardedArray<int> gm = arrayIn(mask, l);
    GuardedArray<float> gd(l.alloc());
    auto ph = st::cptrs(gh.ptrs());
    ASSERT_EQ(zvqStatusOk, q4_zvqrDistAttenuationSO_32f_M(light, ph.data(), gm.data(), gd.data(), l.len));
    const bool kernel = l.len % 4 == 0 && !l.misalign;
    const std::vector<float> got = arrayOut(gd, l.len);
    for (int i = 0; i < l.len; ++i) {
      const float want = mask[i] < 0 ? 1.0f : ref::attenuation(light, h.x[i], h.y[i], h.z[i], kernel);
      EXPECT_TRUE(st::sameFloat(want, got[i])) << "len " << l.len << " i " << i;
    }
  }
}

// 0.5 away gives 1, 3 away gives 3, masked gives 1; a NaN squared distance gives 1 in the
// kernel (len 4, aligned) and NaN in the element loop (len 1).
TEST(ShadeDistAttenuation, WorkedCases) {
  const struct { float hx; int mask; float want4, want1; } cases[] = {
      {0.5f, 0, 1.0f, 1.0f}, {3.0f, 0, 3.0f, 3.0f}, {3.0f, -2, 1.0f, 1.0f},
      {kNaN, 0, 1.0f, kNaN}, {1.0f, 0, 1.0f, 1.0f}, {kInf, 0, kInf, kInf}};
  const float light[3] = {0, 0, 0};
  for (const auto& k : cases)
    for (int len : {1, 4}) {
      GuardedArray<float> x(len), y(len), z(len), d(len);
      GuardedArray<int> m(len);
      for (int i = 0; i < len; ++i) { x[i] = k.hx; m[i] = k.mask; }
      const float* h[3] = {x.data(), y.data(), z.data()};
      ASSERT_EQ(zvqStatusOk, q4_zvqrDistAttenuationSO_32f_M(light, h, m.data(), d.data(), len));
      EXPECT_TRUE(st::sameFloat(len == 4 ? k.want4 : k.want1, d[len - 1])) << k.hx << " " << len;
    }
}

// ---------------------------------------------------------------- multiplication

// One plane: (srcdst * src) * 1 active, * 0 masked (a zero of the product's sign, or NaN).
TEST(ShadeMulC1, LayoutsAgainstReference) {
  st::Rng rng(61);
  for (const Layout& l : layouts()) {
    std::vector<float> src = rng.floats(l.len, -3, 3), sd = rng.floats(l.len, -3, 3);
    const std::vector<int> mask = rng.mask(l.len);
    GuardedArray<float> gs = arrayIn(src, l), gsd = arrayIn(sd, l);
    GuardedArray<int> gm = arrayIn(mask, l);
    ASSERT_EQ(zvqStatusOk, q4_zvqrMul_32f_C1IM(gs.data(), gm.data(), gsd.data(), l.len));
    const std::vector<float> got = arrayOut(gsd, l.len);
    for (int i = 0; i < l.len; ++i) {
      const float p = sd[i] * src[i];
      const float want = p * (mask[i] < 0 ? 0.0f : 1.0f);
      EXPECT_TRUE(st::sameFloat(want, got[i])) << "len " << l.len << " i " << i;
    }
  }
}

TEST(ShadeMulC1, MaskedProducts) {
  float src[3] = {2.0f, kInf, 2.0f}, sd[3] = {-3.0f, 1.0f, 3.0f};
  const int mask[3] = {-1, -1, 0};
  ASSERT_EQ(zvqStatusOk, q4_zvqrMul_32f_C1IM(src, mask, sd, 3));
  EXPECT_EQ(0x80000000u, zt::bits(sd[0]));  // -6 masked ends as -0.0
  EXPECT_TRUE(std::isnan(sd[1]));
  EXPECT_EQ(6.0f, sd[2]);
}

// Three planes: srcdst * src active, +0.0 masked.
TEST(ShadeMulC1P3, LayoutsAgainstReference) {
  st::Rng rng(71);
  for (const Layout& l : layouts()) {
    std::vector<float> src = rng.floats(l.len, -3, 3);
    ref::Planes sd = rng.planes(l.len, -3, 3);
    std::vector<int> mask = rng.mask(l.len);
    if (l.len >= 16) std::fill(mask.begin() + 8, mask.begin() + 16, -4);
    GuardedArray<float> gs = arrayIn(src, l);
    GuardedPlanes gsd = planesIn(sd, l);
    GuardedArray<int> gm = arrayIn(mask, l);
    auto p = gsd.ptrs();
    ASSERT_EQ(zvqStatusOk, q4_zvqrMul_32f_C1P3IM(gs.data(), gm.data(), p.data(), l.len));
    const ref::Planes got = planesOut(gsd, l.len);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < l.len; ++i) {
        const float want = mask[i] < 0 ? 0.0f : sd[c][i] * src[i];
        EXPECT_TRUE(st::sameFloat(want, got[c][i])) << "len " << l.len << " i " << i;
      }
  }
}

// ---------------------------------------------------------------- division

struct DivResult {
  std::vector<float> q;
  ZvqStatusCode status;
};

DivResult divide(const std::vector<float>& a, const std::vector<float>& d, const std::vector<int>& mask) {
  const int len = int(a.size());
  GuardedArray<float> ga(a), gd(d);
  GuardedArray<int> gm(mask);
  DivResult r;
  r.status = q4_zvqrDiv_32f_C1IM(gd.data(), gm.data(), ga.data(), len);
  r.q = ga.vec();
  return r;
}

// Quotients are correctly rounded; +0.0 divisors give signed infinities or the NaN 0x7FBFFFFF
// and the warning; a -0.0 divisor divides as IEEE does and does not warn.
TEST(ShadeDiv, ElementTable) {
  const float big = 1e38f;
  const struct { float a, d; uint32_t want; ZvqStatusCode status; } cases[] = {
      {1.0f, 0.0f, 0x7F800000u, zvqStatusWarnDegenerate},
      {-1.0f, 0.0f, 0xFF800000u, zvqStatusWarnDegenerate},
      {0.0f, 0.0f, 0x7FBFFFFFu, zvqStatusWarnDegenerate},
      {-0.0f, 0.0f, 0x7FBFFFFFu, zvqStatusWarnDegenerate},
      {kNaN, 0.0f, 0x7FBFFFFFu, zvqStatusWarnDegenerate},
      {-kInf, 0.0f, 0xFF800000u, zvqStatusWarnDegenerate},
      {6.0f, 3.0f, zt::bits(2.0f), zvqStatusOk},
      {big, big, zt::bits(1.0f), zvqStatusOk},
      {3e38f, 2e38f, zt::bits(3e38f / 2e38f), zvqStatusOk},
      {1.0f, kInf, 0u, zvqStatusOk},
      {-1.0f, kInf, 0x80000000u, zvqStatusOk},
      {1.0f, 3.0f, zt::bits(1.0f / 3.0f), zvqStatusOk},
      {1.0f, 1e-40f, 0x7F800000u, zvqStatusOk},  // overflow of a denormal divisor
      // -0.0 is no zero divisor here: it divides as IEEE does and does not warn.
      {1.0f, -0.0f, 0xFF800000u, zvqStatusOk},
      {-1.0f, -0.0f, 0x7F800000u, zvqStatusOk},
      {0.0f, -0.0f, 0xFFC00000u, zvqStatusOk},  // the processor's default NaN
  };
  for (const auto& k : cases)
    for (int len : {1, 8, 16, 21}) {  // partial group, group of eight, block of sixteen
      const DivResult r = divide(std::vector<float>(len, k.a), std::vector<float>(len, k.d), std::vector<int>(len, 0));
      EXPECT_EQ(k.status, r.status) << k.a << "/" << k.d << " len " << len;
      for (int i = 0; i < len; ++i)
        EXPECT_EQ(k.want, zt::bits(r.q[i])) << k.a << "/" << k.d << " len " << len << " i " << i;
    }
}

// Which +0.0 divisors are counted: all of them, masked ones too, except inside the group of
// eight after the blocks of sixteen when all eight of its masks are negative.
TEST(ShadeDiv, ZeroDivisorStatusByPosition) {
  const struct { int len, zeroAt; std::vector<int> maskedRange; ZvqStatusCode status; } cases[] = {
      {24, 20, {16, 24}, zvqStatusOk},               // skipped group of eight
      {24, 3, {3, 4}, zvqStatusWarnDegenerate},      // masked, in a block of sixteen
      {24, 20, {17, 24}, zvqStatusWarnDegenerate},   // group of eight with one active mask
      {27, 25, {24, 27}, zvqStatusWarnDegenerate},   // masked, in the last partial group
      {16, 10, {0, 16}, zvqStatusWarnDegenerate},    // masked block of sixteen still counts
      {8, 2, {0, 8}, zvqStatusOk},                   // len 8: the group of eight itself
      {40, 36, {32, 40}, zvqStatusOk},
      {44, 41, {40, 44}, zvqStatusWarnDegenerate},
  };
  for (const auto& k : cases) {
    std::vector<float> a(k.len, 5.0f), d(k.len, 2.0f);
    std::vector<int> mask(k.len, 1);
    for (int i = k.maskedRange[0]; i < k.maskedRange[1]; ++i) mask[i] = -1;
    d[k.zeroAt] = 0.0f;
    ASSERT_EQ(k.status == zvqStatusWarnDegenerate, ref::divisionWarns(d, mask));  // the oracle agrees
    const DivResult r = divide(a, d, mask);
    EXPECT_EQ(k.status, r.status) << "len " << k.len << " zero at " << k.zeroAt;
    for (int i = 0; i < k.len; ++i)
      EXPECT_EQ(zt::bits(mask[i] < 0 ? 0.0f : 2.5f), zt::bits(r.q[i])) << k.len << " " << i;
  }
}

TEST(ShadeDiv, RandomLengthsAgainstReference) {
  st::Rng rng(81);
  for (int len = 0; len <= 49; ++len) {
    std::vector<float> a = rng.floats(len, -10, 10), d = rng.floats(len, -10, 10);
    if (len % 3 == 0 && len > 0) d[rng.pick(0, len - 1)] = rng.pick(0, 1) ? 0.0f : -0.0f;
    std::vector<int> mask = rng.mask(len);
    const DivResult r = divide(a, d, mask);
    EXPECT_EQ(ref::divisionWarns(d, mask) ? zvqStatusWarnDegenerate : zvqStatusOk, r.status) << len;
    for (int i = 0; i < len; ++i)
      EXPECT_TRUE(st::sameFloat(mask[i] < 0 ? 0.0f : ref::divide(a[i], d[i]), r.q[i])) << len << " " << i;
  }
}

// ---------------------------------------------------------------- multiply-accumulate

// srcdst[p] += k[p] * src3[p] * src in the loop's order (k * src3) * src and the kernel's
// (src3 * src) * k; masked elements keep their three values.
TEST(ShadeAddMulMul, LayoutsAgainstReference) {
  st::Rng rng(91);
  const float k[3] = {0.3f, 1.7f, -2.9f};
  for (const Layout& l : layouts()) {
    std::vector<float> src = rng.floats(l.len, 0, 3);
    ref::Planes s3 = rng.planes(l.len, 0, 3), sd = rng.planes(l.len, -1, 1);
    std::vector<int> mask = rng.mask(l.len);
    if (l.len >= 8) std::fill(mask.begin() + 4, mask.begin() + 8, -1);
    GuardedArray<float> gs = arrayIn(src, l);
    GuardedArray<int> gm = arrayIn(mask, l);
    GuardedPlanes g3 = planesIn(s3, l), gsd = planesIn(sd, l);
    auto p3 = st::cptrs(g3.ptrs());
    auto psd = gsd.ptrs();
    ASSERT_EQ(zvqStatusOk, q4_zvqrAddMulMul_32f_AC1P3IM(k, gs.data(), p3.data(), gm.data(), psd.data(), l.len));
    const bool kernel = l.len % 4 == 0 && !l.misalign;
    const ref::Planes got = planesOut(gsd, l.len);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < l.len; ++i) {
        const float want = mask[i] < 0 ? sd[c][i] : ref::addMulMul(k[c], src[i], s3[c][i], sd[c][i], kernel);
        EXPECT_TRUE(st::sameFloat(want, got[c][i])) << "len " << l.len << " i " << i << " c " << c;
      }
  }
}

// The two orders give different bits but stay within 2 ulp of each other for same-sign terms.
TEST(ShadeAddMulMul, KernelAndLoopWithinTwoUlp) {
  st::Rng rng(92);
  const int len = 64;
  const float k[3] = {0.37f, 1.93f, 2.71f};
  std::vector<float> src = rng.floats(len, 0.1f, 3);
  const ref::Planes s3 = rng.planes(len, 0.1f, 3), acc = rng.planes(len, 0.0f, 1);
  const std::vector<int> mask(len, 0);
  ref::Planes outK = acc, outL = acc;
  std::vector<float> srcShift(len + 1);
  std::copy(src.begin(), src.end(), srcShift.begin() + 1);  // misaligned src: element loop
  auto p3 = st::cptrs(s3);
  auto pk = st::ptrs(outK), pl = st::ptrs(outL);
  ASSERT_EQ(zvqStatusOk, q4_zvqrAddMulMul_32f_AC1P3IM(k, src.data(), p3.data(), mask.data(), pk.data(), len));
  ASSERT_EQ(zvqStatusOk, q4_zvqrAddMulMul_32f_AC1P3IM(k, srcShift.data() + 1, p3.data(), mask.data(), pl.data(), len));
  int differ = 0;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < len; ++i) {
      EXPECT_LE(zt::ulpDiff(outK[c][i], outL[c][i]), 2);
      EXPECT_TRUE(st::sameFloat(ref::addMulMul(k[c], src[i], s3[c][i], acc[c][i], true), outK[c][i]));
      EXPECT_TRUE(st::sameFloat(ref::addMulMul(k[c], src[i], s3[c][i], acc[c][i], false), outL[c][i]));
      differ += zt::bits(outK[c][i]) != zt::bits(outL[c][i]);
    }
  EXPECT_GT(differ, 0);  // the two orders really ran
}

TEST(ShadeAddMulMul, WorkedCase) {
  const float k[3] = {1, 2, 3};
  for (int len : {1, 4}) {
    std::vector<float> src(len, 2.0f), one(len, 1.0f), x(len, 10.0f), y(len, 10.0f), z(len, 10.0f);
    std::vector<int> mask(len, 0);
    mask[0] = -1;
    const float* s3[3] = {one.data(), one.data(), one.data()};
    float* sd[3] = {x.data(), y.data(), z.data()};
    ASSERT_EQ(zvqStatusOk, q4_zvqrAddMulMul_32f_AC1P3IM(k, src.data(), s3, mask.data(), sd, len));
    EXPECT_EQ(10.0f, x[0]);
    EXPECT_EQ(10.0f, z[0]);
    if (len == 4) {
      EXPECT_EQ(12.0f, x[3]);
      EXPECT_EQ(14.0f, y[3]);
      EXPECT_EQ(16.0f, z[3]);
    }
  }
}

// ---------------------------------------------------------------- special values and paths

// An element-wise operation seen as float columns per element (inputs, in-place values and
// outputs) plus a mask. `expect` turns an element's row into what the call must leave there.
struct ColumnOp {
  const char* name;
  int cols;
  std::vector<int> inputs;    // columns that take the special values
  bool fourWide;              // kernel when aligned and len % 4 == 0, else the element loop
  std::vector<int> pathCols;  // with the mask: the arrays whose alignment the path choice tests
  bool pathVisible;           // some row tells the kernel from the element loop
  std::vector<std::vector<float>> baselines;
  std::function<ZvqStatusCode(float* const* c, const int* mask, int len)> call;
  std::function<void(float* row, int mask, bool kernel)> expect;
};

const float kLight[3] = {1.0f, -2.0f, 0.5f};
const float kColour[3] = {1.5f, -0.0f, 3.0f};

std::vector<ColumnOp> columnOps() {
  auto planes = [](float* const* c, int first) {
    return std::array<float*, 3>{c[first], c[first + 1], c[first + 2]};
  };
  auto cplanes = [](float* const* c, int first) {
    return std::array<const float*, 3>{c[first], c[first + 1], c[first + 2]};
  };
  std::vector<ColumnOp> ops;
  ops.push_back({"dot", 7, {0, 1, 2, 3, 4, 5}, false, {}, false,
                 {{0.75f, -1.25f, 2.0f, 1.5f, 0.5f, -0.25f, 77.0f}},
                 [=](float* const* c, const int* m, int len) {
                   return q4_zvqrDot_32f_P3C1M(cplanes(c, 0).data(), cplanes(c, 3).data(), m, c[6], len);
                 },
                 [](float* r, int m, bool) { r[6] = m < 0 ? 0.0f : ref::dot3(r[0], r[1], r[2], r[3], r[4], r[5]); }});
  // Incident 0..2, normals 3..5, dot 6; one baseline keeps its normal, the other turns it.
  ops.push_back({"dot and turn", 7, {0, 1, 2, 3, 4, 5}, true, {0, 1, 2, 3, 4, 5, 6}, false,
                 {{0.3f, -0.4f, 0.5f, 0.6f, 0.8f, -0.1f, 77.0f}, {0.3f, -0.4f, 0.5f, 0.6f, -0.8f, 0.1f, 77.0f}},
                 [=](float* const* c, const int* m, int len) {
                   return q4_zvqrDotChangeNorm_32f_IM(cplanes(c, 0).data(), m, planes(c, 3).data(), c[6], len);
                 },
                 [](float* r, int m, bool) {
                   if (m < 0) {
                     r[6] = 0.0f;
                     return;
                   }
                   const float d = ref::dot3(r[3], r[4], r[5], r[0], r[1], r[2]);
                   if (d > 0.0f)
                     for (int c = 3; c < 6; ++c) r[c] = -r[c];
                   r[6] = d > 0.0f ? -d : d;
                 }});
  // Hit points 0..2, distance 3; squared distances of 17 and below 1.
  ops.push_back({"attenuation", 4, {0, 1, 2}, true, {0, 1, 2, 3}, true,
                 {{3.0f, 1.0f, -1.5f, 77.0f}, {1.25f, -1.75f, 0.25f, 77.0f}},
                 [=](float* const* c, const int* m, int len) {
                   return q4_zvqrDistAttenuationSO_32f_M(kLight, cplanes(c, 0).data(), m, c[3], len);
                 },
                 [](float* r, int m, bool kernel) {
                   r[3] = m < 0 ? 1.0f : ref::attenuation(kLight, r[0], r[1], r[2], kernel);
                 }});
  ops.push_back({"multiply", 2, {0, 1}, false, {}, false, {{-1.5f, 2.5f}},
                 [](float* const* c, const int* m, int len) { return q4_zvqrMul_32f_C1IM(c[0], m, c[1], len); },
                 [](float* r, int m, bool) {
                   const float p = r[1] * r[0];
                   r[1] = p * (m < 0 ? 0.0f : 1.0f);
                 }});
  ops.push_back({"multiply three planes", 4, {0, 1, 2, 3}, false, {}, false, {{-1.5f, 2.5f, -0.75f, 3.0f}},
                 [=](float* const* c, const int* m, int len) {
                   return q4_zvqrMul_32f_C1P3IM(c[0], m, planes(c, 1).data(), len);
                 },
                 [](float* r, int m, bool) {
                   for (int c = 1; c < 4; ++c) r[c] = m < 0 ? 0.0f : r[c] * r[0];
                 }});
  // src 0, src3 1..3, srcdst 4..6. With src 0.25, src3 FLT_MAX and k = 3 the loop's (k * src3)
  // overflows while the kernel's (src3 * src) * k does not.
  ops.push_back({"multiply-accumulate", 7, {0, 1, 2, 3, 4, 5, 6}, true, {0, 4, 5, 6}, true,
                 {{0.25f, 1.1f, 0.7f, 2.9f, -0.6f, 0.3f, 1.7f}},
                 [=](float* const* c, const int* m, int len) {
                   return q4_zvqrAddMulMul_32f_AC1P3IM(kColour, c[0], cplanes(c, 1).data(), m, planes(c, 4).data(), len);
                 },
                 [](float* r, int m, bool kernel) {
                   if (m < 0) return;
                   for (int c = 0; c < 3; ++c) r[4 + c] = ref::addMulMul(kColour[c], r[0], r[1 + c], r[4 + c], kernel);
                 }});
  return ops;
}

// Every baseline, and every input column of it set to each special value.
std::vector<std::vector<float>> specialRows(const ColumnOp& op) {
  const float specials[] = {kNaN, kInf, -kInf, -0.0f, 0.0f, std::numeric_limits<float>::max()};
  std::vector<std::vector<float>> rows;
  for (const auto& b : op.baselines) {
    rows.push_back(b);
    for (int c : op.inputs)
      for (float s : specials) {
        rows.push_back(b);
        rows.back()[c] = s;
      }
  }
  return rows;
}

// Elements: each row active and masked in turn (mixed groups), then each row masked again
// (whole masked groups), padded to a multiple of 8 with masked baselines.
struct Elements {
  std::vector<std::vector<float>> rows;
  std::vector<int> mask;
};

Elements layOut(const ColumnOp& op) {
  const int active[] = {0, 5, INT_MAX}, masked[] = {-1, INT_MIN, -2};
  const auto rows = specialRows(op);
  Elements e;
  for (size_t r = 0; r < rows.size(); ++r) {
    e.rows.push_back(rows[r]);
    e.mask.push_back(active[r % 3]);
    e.rows.push_back(rows[r]);
    e.mask.push_back(masked[r % 3]);
  }
  for (size_t r = 0; r < rows.size() || e.rows.size() % 8; ++r) {
    e.rows.push_back(r < rows.size() ? rows[r] : op.baselines[0]);
    e.mask.push_back(masked[r % 3]);
  }
  return e;
}

// Runs op over the first len elements with the arrays whose bit is set in `shift` one element
// off alignment (bit op.cols is the mask) and checks every column of every element.
void runColumns(const ColumnOp& op, const Elements& e, int len, uint64_t shift, bool kernel,
                const std::string& what) {
  const size_t n = e.rows.size();
  std::vector<GuardedArray<float>> col;
  std::vector<float*> ptr;
  for (int c = 0; c < op.cols; ++c) {
    col.emplace_back(n + (shift >> c & 1));
    for (size_t i = 0; i < n; ++i) col.back()[i] = e.rows[i][c];
    ptr.push_back(col.back().data());
  }
  GuardedArray<int> mask(n + (shift >> op.cols & 1));
  for (size_t i = 0; i < n; ++i) mask[i] = e.mask[i];
  ASSERT_EQ(zvqStatusOk, op.call(ptr.data(), mask.data(), len)) << op.name << " " << what;
  for (size_t i = 0; i < n; ++i) {
    std::vector<float> want = e.rows[i];
    if (int(i) < len) op.expect(want.data(), e.mask[i], kernel);  // later elements untouched
    for (int c = 0; c < op.cols; ++c)
      ASSERT_TRUE(st::sameFloat(want[c], col[c][i]))
          << op.name << " " << what << " element " << i << " mask " << e.mask[i] << " column " << c;
  }
}

// NaN, infinities, zeros of both signs and the largest float in every input, on active and
// masked elements, through each path: aligned with len a multiple of 8 (kernels, whole groups),
// len - 3 (element loops; the eight-wide kernels' partial group), and misaligned.
TEST(ShadeSpecials, ActiveAndMaskedOnEachPath) {
  for (const ColumnOp& op : columnOps()) {
    const Elements e = layOut(op);
    const int n = int(e.rows.size());
    runColumns(op, e, n, 0, op.fourWide, "aligned");
    runColumns(op, e, n - 3, 0, false, "len - 3");
    runColumns(op, e, n, ~uint64_t(0), false, "misaligned");
  }
}

// Misaligning one array at a time: the four-wide kernels run only when all the arrays of their
// alignment test are aligned (the multiply-accumulate's src3 planes are not among them).
TEST(ShadeSpecials, PathChosenPointerByPointer) {
  for (const ColumnOp& op : columnOps()) {
    if (!op.fourWide) continue;
    const Elements e = layOut(op);
    if (op.pathVisible) {
      bool differ = false;
      for (size_t i = 0; i < e.rows.size(); ++i) {
        std::vector<float> k = e.rows[i], l = e.rows[i];
        op.expect(k.data(), e.mask[i], true);
        op.expect(l.data(), e.mask[i], false);
        for (int c = 0; c < op.cols; ++c) differ |= !st::sameFloat(k[c], l[c]);
      }
      ASSERT_TRUE(differ) << op.name << ": no row tells the paths apart";
    }
    for (int c = 0; c <= op.cols; ++c) {
      const bool tested = c == op.cols || std::count(op.pathCols.begin(), op.pathCols.end(), c) > 0;
      runColumns(op, e, int(e.rows.size()), uint64_t(1) << c, !tested, "array " + std::to_string(c) + " misaligned");
    }
  }
}

}  // namespace
