// Hit points and flat and smooth surface normals.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "raytrace/shading.h"
#include "sentinel.h"
#include "test_shading_util.h"

namespace {

using st::GuardedArray;
using st::GuardedPlanes;

template <class... P>
bool alignedAll(const P*... p) {
  return ((reinterpret_cast<uintptr_t>(p) % 16 == 0) && ...);
}

// v padded with junk to a multiple of four elements, so that its guarded copy is 16-byte aligned.
template <class T>
std::vector<T> padded(std::vector<T> v) {
  while (v.size() % 4) v.push_back(T(-77));
  return v;
}

// ---------------------------------------------------------------- hit points

TEST(HitPoint, WorkedExampleBothForms) {
  const float o[3] = {1, 2, 3};
  float ox[1] = {1}, oy[1] = {2}, oz[1] = {3};
  const float* om[3] = {ox, oy, oz};
  float dx[1] = {0}, dy[1] = {0}, dz[1] = {2}, t[1] = {5};
  const float* d[3] = {dx, dy, dz};
  const int mask[1] = {0};
  for (bool single : {true, false}) {
    float px[1], py[1], pz[1];
    float* p[3] = {px, py, pz};
    const ZvqStatusCode s = single ? q4_zvqrHitPoint3DEpsS0_32f_M(o, d, t, mask, p, 1, 0.5f)
                                   : q4_zvqrHitPoint3DEpsM0_32f_M(om, d, t, mask, p, 1, 0.5f);
    ASSERT_EQ(zvqStatusOk, s);
    EXPECT_EQ(1.0f, px[0]);
    EXPECT_EQ(2.0f, py[0]);
    EXPECT_EQ(8.0f, pz[0]);
  }
}

// Lengths 0..33 against guard pages for both forms: reference bits, zeros for masked
// elements (also when their inputs are NaN), and for eps 1 the point O + tD.
TEST(HitPoint, LengthsAgainstGuardPages) {
  st::Rng rng(3);
  for (int len = 0; len <= 33; ++len)
    for (bool single : {true, false}) {
      const ref::Planes org = rng.planes(single ? 1 : len, -5, 5);
      ref::Planes dir = rng.planes(len, -1, 1);
      std::vector<float> t = rng.floats(len, 0, 20);
      if (len > 3) {  // specials in elements that may be active
        dir.x[1] = st::kNaN;
        t[2] = st::kInf;
        dir.z[3] = -0.0f;
        t[3] = -0.0f;
      }
      std::vector<int> mask = rng.mask(len);
      if (len >= 8) std::fill(mask.begin(), mask.begin() + 8, -3);  // a whole masked group
      if (len > 9) { mask[9] = -1; t[9] = st::kNaN; }
      const float eps = len % 2 ? 1.0f : 0.999f;
      GuardedPlanes go(org), gd(dir), gp(len);
      GuardedArray<float> gt(t);
      GuardedArray<int> gm(mask);
      auto d = st::cptrs(gd.ptrs()), o = st::cptrs(go.ptrs());
      auto p = gp.ptrs();
      const float o1[3] = {single ? org.x[0] : 0, single ? org.y[0] : 0, single ? org.z[0] : 0};
      const ZvqStatusCode s =
          single ? q4_zvqrHitPoint3DEpsS0_32f_M(o1, d.data(), gt.data(), gm.data(), p.data(), len, eps)
                 : q4_zvqrHitPoint3DEpsM0_32f_M(o.data(), d.data(), gt.data(), gm.data(), p.data(), len, eps);
      ASSERT_EQ(zvqStatusOk, s);
      ref::Planes want(len);
      ref::hitPoints(org, single, dir, t, mask, eps, want);
      const ref::Planes got = gp.planes();
      EXPECT_TRUE(st::samePlanes(want, got)) << len << " " << single;
      for (int i = 0; i < len; ++i)
        for (int c = 0; c < 3; ++c) {
          if (mask[i] < 0) {
            EXPECT_TRUE(st::sameFloat(0.0f, got[c][i]));
          } else if (eps == 1.0f && std::isfinite(got[c][i])) {
            const double want = double(org[c][single ? 0 : i]) + double(t[i]) * dir[c][i];
            EXPECT_NEAR(want, got[c][i], 1e-5);
          }
        }
    }
}

TEST(HitPoint, LengthThirteenLeavesElementThirteen) {
  zt::SentinelBuffer<float> x(14), y(14), z(14);
  std::vector<float> d(13, 1.0f), t(13, 2.0f);
  const std::vector<int> mask(13, 0);
  const float o[3] = {0, 0, 0};
  const float* dir[3] = {d.data(), d.data(), d.data()};
  float* p[3] = {x.data(), y.data(), z.data()};
  ASSERT_EQ(zvqStatusOk, q4_zvqrHitPoint3DEpsS0_32f_M(o, dir, t.data(), mask.data(), p, 13, 1.0f));
  for (int i = 0; i < 13; ++i) EXPECT_EQ(2.0f, x[i]);
  EXPECT_TRUE(zt::isSentinel(x[13]) && zt::isSentinel(y[13]) && zt::isSentinel(z[13]));
  EXPECT_TRUE(x.marginsIntact() && y.marginsIntact() && z.marginsIntact());
}

// ---------------------------------------------------------------- normals: shared fixtures

// The data of v at the start of a buffer that ends at a guard page; with `shift` the buffer is one
// element longer, so data whose size is a multiple of 4 sit 4 bytes off 16-byte alignment.
template <class T>
GuardedArray<T> placed(const std::vector<T>& v, bool shift) {
  GuardedArray<T> g(v.size() + (shift ? 1 : 0));
  for (size_t i = 0; i < v.size(); ++i) g[i] = v[i];
  return g;
}

std::vector<float> filled(int len) { return std::vector<float>(size_t(len), 77.0f); }

// Per-triangle normals 0..4; triangle 2 holds a signalling NaN to show the floats are copied
// bit for bit, triangle 4 a negative zero.
std::vector<float> triNormals() {
  std::vector<float> v = {0, 0, 1, 1, 0, 0, 0.6f, -0.8f, 0, 0, 1, 0, -0.0f, 0, -1, 0};
  v[8] = zt::floatFromBits(0x7F800001u);  // 16 floats, so that the guarded copy is aligned
  return v;
}

// Flat normals of tri; `shift` misaligns every array (the element loop).
ref::Planes flat(const std::vector<float>& tn, const std::vector<int>& tri, bool shift) {
  const int len = int(tri.size());
  GuardedArray<float> gtn = placed(padded(tn), shift);
  GuardedArray<int> gt = placed(tri, shift);
  GuardedArray<float> out[3] = {placed(filled(len), shift), placed(filled(len), shift),
                                placed(filled(len), shift)};
  float* q[3] = {out[0].data(), out[1].data(), out[2].data()};
  if (len % 4 == 0 && len > 0) {
    EXPECT_EQ(!shift, alignedAll(gtn.data(), gt.data(), q[0], q[1], q[2]));
  }
  EXPECT_EQ(zvqStatusOk, q4_zvqrSurfFlatNormal_32f(gtn.data(), gt.data(), q, len));
  ref::Planes r(len);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < len; ++i) r[c][i] = q[c][i];
  return r;
}

// Flat normal of element i: the triangle's three floats bit for bit, or zeros.
void expectFlat(const std::vector<float>& tn, const std::vector<int>& tri, const ref::Planes& got,
                const std::string& what) {
  for (size_t i = 0; i < tri.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const float want = tri[i] < 0 ? 0.0f : tn[3 * size_t(tri[i]) + c];
      EXPECT_EQ(zt::bits(want), zt::bits(got[c][i])) << what << " i " << i << " c " << c;
    }
}

// A small mesh of vertex normals and index rows of a given step.
struct SmoothMesh {
  int step;
  std::vector<float> vn;
  std::vector<int> index;
};

// Ten random vertex normals and `tris` index rows; the words past the three of a row are junk.
SmoothMesh randomMesh(int tris, int step, st::Rng& rng) {
  SmoothMesh m{step, rng.floats(3 * 10, -1, 1), std::vector<int>(size_t(tris) * step, -99)};
  for (int t = 0; t < tris; ++t)
    for (int k = 0; k < 3; ++k) m.index[size_t(t) * step + k] = rng.pick(0, 9);
  return m;
}

// Bits of the smooth-normal arrays to misalign, one per pointer the path choice looks at.
enum : unsigned {
  kVn = 1, kIdx = 2, kTri = 4, kU = 8, kV = 16, kOutX = 32, kOutY = 64, kOutZ = 128, kAllShifted = 255
};

struct SmoothCall {
  ref::Planes out;
  ZvqStatusCode status;
};

// Smooth normals of tri with the arrays named in `shift` misaligned; the others are 16-byte
// aligned when len is a multiple of 4.
SmoothCall smooth(const SmoothMesh& m, const std::vector<int>& tri, const std::vector<float>& u,
                  const std::vector<float>& v, unsigned shift) {
  const int len = int(tri.size());
  GuardedArray<float> gvn = placed(padded(m.vn), shift & kVn);
  GuardedArray<int> gidx = placed(padded(m.index), shift & kIdx), gt = placed(tri, shift & kTri);
  GuardedArray<float> gu = placed(u, shift & kU), gv = placed(v, shift & kV);
  GuardedArray<float> out[3] = {placed(filled(len), shift & kOutX), placed(filled(len), shift & kOutY),
                                placed(filled(len), shift & kOutZ)};
  float* q[3] = {out[0].data(), out[1].data(), out[2].data()};
  const float* w[2] = {gu.data(), gv.data()};
  if (len % 4 == 0 && len > 0) {
    EXPECT_EQ(shift == 0, alignedAll(gvn.data(), gidx.data(), gt.data(), w[0], w[1], q[0], q[1], q[2]));
  }
  SmoothCall r;
  r.status = q4_zvqrSurfSmoothNormal_32f(gvn.data(), gidx.data(), gt.data(), w, q, len, m.step);
  r.out = ref::Planes(len);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < len; ++i) r.out[c][i] = q[c][i];
  return r;
}

// Every element against the element rule (bits) or, on the four-wide path, its own rule.
void expectSmooth(const SmoothMesh& m, const std::vector<int>& tri, const std::vector<float>& u,
                  const std::vector<float>& v, const SmoothCall& r, bool kernel,
                  const std::string& what) {
  ASSERT_EQ(zvqStatusOk, r.status) << what;
  for (size_t i = 0; i < tri.size(); ++i) {
    float want[3];
    if (kernel)
      ref::smoothNormalKernel(m.vn.data(), m.index.data(), tri[i], m.step, u[i], v[i], want);
    else
      ref::smoothNormal(m.vn.data(), m.index.data(), tri[i], m.step, u[i], v[i], want);
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(kernel ? st::nearNormal(want[c], r.out[c][i]) : st::sameFloat(want[c], r.out[c][i]))
          << what << " i " << i << " c " << c;
  }
}

// ---------------------------------------------------------------- flat normals

// Index patterns through the four-wide kernel (aligned, len a multiple of 4: all missed, shared
// triangle, mixed) and the element loop (misaligned, or odd lengths).
TEST(SurfFlatNormal, CopiesTriangleNormalBits) {
  const std::vector<float> tn = triNormals();
  const std::vector<std::vector<int>> tables = {
      {-1, 2, 2, -7}, {2, 2, 2, 2}, {-1, -1, -1, -1}, {0, 1, 2, 3, 4, 4, 4, 4, -1, 3, 3, 3},
      {2, -1, 4, 1, 0}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2}};
  for (const auto& tri : tables)
    for (bool shift : {false, true})
      expectFlat(tn, tri, flat(tn, tri, shift), "len " + std::to_string(tri.size()) + " shift " + std::to_string(shift));
}

// ---------------------------------------------------------------- smooth normals

// Element path (misaligned planes) gives the reference bits; the four-wide kernel (aligned, len a
// multiple of 4) agrees with it within a relative 1e-6 (see nearNormal) and is of unit length.
TEST(SurfSmoothNormal, PathsAgainstReference) {
  st::Rng rng(17);
  for (int step : {3, 4, 7}) {
    const SmoothMesh m = randomMesh(6, step, rng);
    for (int len : {4, 8, 12, 32, 5, 13}) {
      std::vector<int> tri(len);
      for (auto& t : tri) t = rng.pick(-2, 5);
      if (len >= 8) std::fill(tri.begin() + 4, tri.begin() + 8, 3);  // a shared-triangle group
      std::vector<float> u = rng.floats(len, 0, 1), v(len);
      for (int i = 0; i < len; ++i) v[i] = rng.uni(0, 1 - u[i]);
      const SmoothCall loop = smooth(m, tri, u, v, kAllShifted);
      const SmoothCall kern = smooth(m, tri, u, v, 0);
      ASSERT_EQ(zvqStatusOk, loop.status);
      ASSERT_EQ(zvqStatusOk, kern.status);
      for (int i = 0; i < len; ++i) {
        float want[3];
        ref::smoothNormal(m.vn.data(), m.index.data(), tri[i], step, u[i], v[i], want);
        double l2 = 0;
        for (int c = 0; c < 3; ++c) {
          EXPECT_TRUE(st::sameFloat(want[c], loop.out[c][i])) << "step " << step << " len " << len << " i " << i;
          EXPECT_TRUE(st::nearNormal(want[c], kern.out[c][i])) << "step " << step << " len " << len << " i " << i;
          l2 += double(kern.out[c][i]) * kern.out[c][i];
        }
        if (tri[i] >= 0) {
          EXPECT_NEAR(1.0, l2, 2e-6);
          // Against the blend normalised in double precision.
          const int* idx = &m.index[size_t(tri[i]) * step];
          double nd[3], len2 = 0;
          for (int c = 0; c < 3; ++c) {
            nd[c] = double(u[i]) * m.vn[3 * idx[0] + c] + double(v[i]) * m.vn[3 * idx[1] + c] +
                    (1.0 - u[i] - v[i]) * m.vn[3 * idx[2] + c];
            len2 += nd[c] * nd[c];
          }
          for (int c = 0; len2 > 1e-2 && c < 3; ++c) EXPECT_NEAR(nd[c] / std::sqrt(len2), loop.out[c][i], 1e-5);
        } else {
          for (int c = 0; c < 3; ++c) EXPECT_EQ(0u, zt::bits(kern.out[c][i]));
        }
      }
    }
  }
}

// Worked cases, each run through the element path (len 1) and the kernel (len 4, aligned).
TEST(SurfSmoothNormal, BlendCases) {
  const float tiny = 2.44140625e-4f;  // 2^-12: a blend of squared length 2^-23 exactly
  // Vertex normals: 0 (0,0,1), 1 (0,0,-1), 2 (3,0,4), 3 (2^-12, 2^-12, 0), 4 (0,1,0).
  const std::vector<float> vn = {0, 0, 1, 0, 0, -1, 3, 0, 4, tiny, tiny, 0, 0, 1, 0};
  // Triangles: 0 -> (0, 1, 2); 1 -> (0, 1, 3); 2 unused; 3 -> (4, 4, 4) at positions 12..14.
  const SmoothMesh m{4, vn, {0, 1, 2, -9, 0, 1, 3, -9, -9, -9, -9, -9, 4, 4, 4, -9}};
  const struct { int tri; float u, v; float want[3]; bool kernelZero; } cases[] = {
      {0, 0.0f, 0.0f, {0.6f, 0.0f, 0.8f}, false},  // vertex 2 normalised
      {0, 0.5f, 0.5f, {0.0f, 0.0f, 0.0f}, false},  // (0,0,1) and (0,0,-1) cancel
      {3, 0.25f, 0.25f, {0.0f, 1.0f, 0.0f}, false},  // step 4: indices at 12, 13, 14
      {-1, 0.3f, 0.3f, {0.0f, 0.0f, 0.0f}, false},
      {1, 0.0f, 0.0f, {0.70710677f, 0.70710677f, 0.0f}, true},  // s = 2^-23: the kernel gives 0
  };
  for (const auto& k : cases)
    for (int len : {1, 4}) {
      const SmoothCall r = smooth(m, std::vector<int>(len, k.tri), std::vector<float>(len, k.u),
                                  std::vector<float>(len, k.v), 0);
      ASSERT_EQ(zvqStatusOk, r.status);
      for (int c = 0; c < 3; ++c) {
        const float want = len == 4 && k.kernelZero ? 0.0f : k.want[c];
        EXPECT_NEAR(want, r.out[c][len - 1], 1e-6) << "tri " << k.tri << " len " << len << " c " << c;
      }
    }
}

// NaN, infinities and negative zeros in vertex normals and weights, on the element path (len 1)
// and the kernel (len 4, one shared triangle; and mixed with a missed lane 0, which stays +0).
// Where the paths differ: a NaN squared length normalises to NaN in the element path but scales
// by 0 in the kernel; an infinite one divides the finite components to zeros in the element path
// but gives NaN through the Newton step; a too short blend gives +0.0 in the element path and
// zeros carrying the blend's signs in the kernel.
TEST(SurfSmoothNormal, SpecialValuesOnBothPaths) {
  const float nan = st::kNaN, inf = st::kInf, e = 1.0f / 8192;  // e*e*2 = 2^-25 < 2^-23
  const struct { float n0[3], n1[3], n2[3], u, v, loop[3], kern[3]; } rows[] = {
      {{0, 0, 1}, {0, 0, 1}, {nan, 0, 1}, 0, 0, {nan, nan, nan}, {nan, 0, 0}},
      {{0, 0, 1}, {0, 0, 1}, {0, 0, inf}, 0, 0, {0, 0, nan}, {nan, nan, nan}},
      {{0, -inf, 0}, {0, 0, 1}, {1, 0, 0}, 0.5f, 0.25f, {0, nan, 0}, {nan, nan, nan}},
      {{1, 1, 0}, {1, 1, 0}, {-0.0f, -0.0f, -1}, -0.0f, -0.0f, {-0.0f, -0.0f, -1}, {-0.0f, -0.0f, -1}},
      {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, nan, 0, {nan, nan, nan}, {nan, nan, nan}},
      {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, 0, inf, {nan, nan, nan}, {nan, nan, nan}},
      {{0, 0, 1}, {0, 0, 1}, {-e, 0, e}, 0, 0, {0, 0, 0}, {-0.0f, 0, 0}},
      {{0, 0, 1}, {0, 0, 1}, {-e, -0.0f, -e}, -0.0f, -0.0f, {0, 0, 0}, {-0.0f, -0.0f, -0.0f}},
  };
  int r = 0;
  for (const auto& k : rows) {
    const std::string what = "row " + std::to_string(r++);
    SmoothMesh m{3, {}, {0, 1, 2}};
    for (const float* n : {k.n0, k.n1, k.n2}) m.vn.insert(m.vn.end(), n, n + 3);
    const SmoothCall one = smooth(m, {0}, {k.u}, {k.v}, 0);
    ASSERT_EQ(zvqStatusOk, one.status);
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(st::sameFloat(k.loop[c], one.out[c][0])) << what << " c " << c;
    for (const std::vector<int>& tri : {std::vector<int>{0, 0, 0, 0}, std::vector<int>{-1, 0, 0, 0}}) {
      const SmoothCall four = smooth(m, tri, std::vector<float>(4, k.u), std::vector<float>(4, k.v), 0);
      ASSERT_EQ(zvqStatusOk, four.status);
      for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
          EXPECT_TRUE(st::nearNormal(tri[i] < 0 ? 0.0f : k.kern[c], four.out[c][i]))
              << what << " tri " << tri[0] << " i " << i << " c " << c;
    }
  }
}

// The kernel runs only when all eight arrays are aligned: a blend of squared length exactly
// 2^-23 shows the path (zeros from the kernel, the unit normal from the element path).
TEST(SurfSmoothNormal, PathChosenPointerByPointer) {
  const float h = 1.0f / 4096;
  const SmoothMesh m{3, {h, h, 0}, {0, 0, 0}};
  const std::vector<int> tri(4, 0);
  const std::vector<float> u(4, 0.0f), v(4, 0.0f);
  for (unsigned shift : {0u, unsigned(kVn), unsigned(kIdx), unsigned(kTri), unsigned(kU),
                         unsigned(kV), unsigned(kOutX), unsigned(kOutY), unsigned(kOutZ)}) {
    const SmoothCall r = smooth(m, tri, u, v, shift);
    ASSERT_EQ(zvqStatusOk, r.status);
    const float want[3] = {shift ? 0.70710677f : 0.0f, shift ? 0.70710677f : 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(zt::bits(want[c]), zt::bits(r.out[c][i])) << "shift " << shift << " i " << i << " c " << c;
  }
}

// ---------------------------------------------------------------- both normals

// Every length 0..33 with all arrays ending at guard pages, aligned (the kernels at multiples of
// 4) and misaligned (the element loops); random indices with a shared and a missed group.
TEST(SurfNormals, LengthsAgainstGuardPages) {
  st::Rng rng(23);
  const std::vector<float> tn = triNormals();
  for (int len = 0; len <= 33; ++len)
    for (bool shift : {false, true}) {
      std::vector<int> tri(len);
      for (auto& t : tri) t = rng.pick(-2, 4);
      if (len >= 8) std::fill(tri.begin() + 4, tri.begin() + 8, 3);
      if (len >= 12) std::fill(tri.begin() + 8, tri.begin() + 12, -1);
      const std::string what = "len " + std::to_string(len) + " shift " + std::to_string(shift);
      expectFlat(tn, tri, flat(tn, tri, shift), what);
      const SmoothMesh m = randomMesh(5, 3 + len % 3, rng);
      std::vector<float> u = rng.floats(len, 0, 1), v(len);
      for (int i = 0; i < len; ++i) v[i] = rng.uni(0, 1 - u[i]);
      expectSmooth(m, tri, u, v, smooth(m, tri, u, v, shift ? unsigned(kAllShifted) : 0u), !shift && len % 4 == 0, what);
    }
}

// A missed ray (negative triangle index) reads no normal index and no normal: the per-triangle
// normals, the normal indices and the vertex normals start right after an inaccessible page, so
// a read at a negative index faults.
TEST(SurfNormals, MissedRaysReadNothingBelowTheArrays) {
  zt::Guarded<float> tn(8, zt::Guard::Before), vn(8, zt::Guard::Before);
  zt::Guarded<int> idx(8, zt::Guard::Before);
  const float tnv[8] = {0, 0, 1, 1, 0, 0, -5, -5}, vnv[8] = {0, 0, 1, 0, 1, 0, -5, -5};
  const int idxv[8] = {0, 1, 0, 1, 1, 1, -5, -5};  // step 3: triangle 0 (0, 1, 0), 1 (1, 1, 1)
  std::copy(tnv, tnv + 8, tn.data());
  std::copy(vnv, vnv + 8, vn.data());
  std::copy(idxv, idxv + 8, idx.data());
  alignas(16) const float u[4] = {0.25f, 0.5f, 0.125f, 0.0f}, v[4] = {0.5f, 0.25f, 0.0f, 1.0f};
  const float* w[2] = {u, v};
  const int tables[][4] = {{-1, -1, -1, -1}, {-1, 0, INT_MIN, 1}, {-3, 1, 1, 1}, {0, 0, 0, -1}};
  for (const auto& t : tables)
    for (int len : {4, 3})
      for (bool shift : {false, true}) {  // len 4 aligned: the kernels; otherwise the loops
        alignas(16) int tri[4];
        std::copy(t, t + 4, tri);
        alignas(16) float o[3][8];
        float* q[3] = {o[0] + shift, o[1] + shift, o[2] + shift};
        ASSERT_EQ(zvqStatusOk, q4_zvqrSurfFlatNormal_32f(tn.data(), tri, q, len));
        for (int i = 0; i < len; ++i)
          for (int c = 0; c < 3; ++c)
            EXPECT_EQ(zt::bits(tri[i] < 0 ? 0.0f : tnv[3 * tri[i] + c]), zt::bits(q[c][i])) << t[0] << " " << i;
        ASSERT_EQ(zvqStatusOk, q4_zvqrSurfSmoothNormal_32f(vn.data(), idx.data(), tri, w, q, len, 3));
        for (int i = 0; i < len; ++i) {
          float want[3];
          ref::smoothNormal(vnv, idxv, tri[i], 3, u[i], v[i], want);
          for (int c = 0; c < 3; ++c) EXPECT_TRUE(st::nearNormal(want[c], q[c][i])) << t[0] << " " << i;
        }
      }
}

// A sparse anonymous mapping: untouched pages read as zero and cost nothing. Its origin lies
// `below` bytes in, so that an offset wrapped to 32 bits still lands inside and reads zeros.
class SparseMap {
 public:
  SparseMap(size_t below, size_t above) : bytes_(below + above) {
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    map_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    origin_ = map_ ? map_ + below : nullptr;
  }
  ~SparseMap() {
    if (map_) munmap(map_, bytes_);
  }
  SparseMap(const SparseMap&) = delete;
  SparseMap& operator=(const SparseMap&) = delete;
  bool ok() const { return map_ != nullptr; }
  template <class T>
  T* origin() const { return reinterpret_cast<T*>(origin_); }

 private:
  size_t bytes_;
  char* map_ = nullptr;
  char* origin_ = nullptr;
};

constexpr size_t kGiB = size_t(1) << 30;
// Below the origin: a 32-bit element offset reaches 8 GiB down.
constexpr size_t kBelow = 8 * kGiB + 4096;

// Triangle index x 3 formed in 64 bits: indices whose products overflow int32 (and, from
// 0x55555556, uint32) find their normals 9 to 24 GiB into a sparse array, on both paths.
TEST(SurfFlatNormal, IndexTimesThreeIn64Bits) {
  SparseMap normals(kBelow, 24 * kGiB + 4096);
  if (!normals.ok()) GTEST_SKIP() << "no 32 GiB sparse mapping";
  float* tn = normals.origin<float>();
  const int big[4] = {0x2AAAAAAB, 0x30000000, 0x60000000, 0x7FFFFFFF};
  for (int j = 0; j < 4; ++j)
    for (int c = 0; c < 3; ++c) tn[3 * int64_t(big[j]) + c] = float(j + 1) * (c == 1 ? -0.5f : 1.0f) + 0.125f * float(c);
  const int b0 = big[0], b1 = big[1], b2 = big[2], b3 = big[3];
  const int tables[][4] = {{b0, b1, b2, b3}, {b1, b1, b1, b1}, {b3, b3, b3, b3}, {b3, -1, b3, b2}};
  for (const auto& t : tables)
    for (bool shift : {false, true}) {
      alignas(16) int tri[4];
      std::copy(t, t + 4, tri);
      alignas(16) float o[3][8];
      float* q[3] = {o[0] + shift, o[1] + shift, o[2] + shift};
      ASSERT_EQ(zvqStatusOk, q4_zvqrSurfFlatNormal_32f(tn, tri, q, 4));
      for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) {
          const float want = tri[i] < 0 ? 0.0f : tn[3 * int64_t(tri[i]) + c];
          ASSERT_NE(tri[i] >= 0, want == 0.0f);  // the planted normals are non-zero
          EXPECT_EQ(zt::bits(want), zt::bits(q[c][i])) << std::hex << tri[i] << " shift " << shift;
        }
    }
}

// Triangle index x step and normal index x 3 formed in 64 bits: t x step of 2^32 (which wraps to
// 0), 2^32 + 5 and 0x90000000 reach the index rows 9 to 16 GiB into a sparse array, and the
// normal indices reach vertex normals 12 to 16 GiB into another, on both paths.
TEST(SurfSmoothNormal, IndexArithmeticIn64Bits) {
  SparseMap vnMap(kBelow, 24 * kGiB + 4096), idxMap(kBelow, 16 * kGiB + 4096);
  if (!vnMap.ok() || !idxMap.ok()) GTEST_SKIP() << "no sparse mappings of 32 and 24 GiB";
  float* vn = vnMap.origin<float>();
  int* idx = idxMap.origin<int>();
  const int nidx[3] = {0x40000000, 0x55555556, 0x70000000};
  const float vert[3][3] = {{0.5f, 0, 0}, {0, 2, 0}, {0, 0, -4}};
  for (int j = 0; j < 3; ++j)
    for (int c = 0; c < 3; ++c) vn[3 * int64_t(nidx[j]) + c] = vert[j][c];
  const struct { int tri, step; } rows[] = {{1 << 29, 8}, {0x55555557, 3}, {0x30000000, 3}};
  for (const auto& r : rows)
    for (int j = 0; j < 3; ++j) idx[int64_t(r.tri) * r.step + j] = nidx[j];
  alignas(16) const float u[4] = {0.5f, 0.5f, 0.5f, 0.5f}, v[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  const float* w[2] = {u, v};
  for (const auto& r : rows)
    for (const bool mixed : {false, true})
      for (bool shift : {false, true}) {
        alignas(16) int tri[4] = {r.tri, mixed ? -1 : r.tri, r.tri, r.tri};
        alignas(16) float o[3][8];
        float* q[3] = {o[0] + shift, o[1] + shift, o[2] + shift};
        ASSERT_EQ(zvqStatusOk, q4_zvqrSurfSmoothNormal_32f(vn, idx, tri, w, q, 4, r.step));
        for (int i = 0; i < 4; ++i) {
          float want[3];
          if (shift)
            ref::smoothNormal(vn, idx, tri[i], r.step, u[i], v[i], want);
          else
            ref::smoothNormalKernel(vn, idx, tri[i], r.step, u[i], v[i], want);
          if (tri[i] >= 0) {
            ASSERT_LT(want[2], -0.8f);  // (0.25, 0.5, -1) normalised
          }
          for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(shift ? st::sameFloat(want[c], q[c][i]) : st::nearNormal(want[c], q[c][i]))
                << std::hex << r.tri << " x " << r.step << " mixed " << mixed << " i " << i;
        }
      }
}

}  // namespace
