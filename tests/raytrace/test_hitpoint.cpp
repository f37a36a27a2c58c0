// Hit points and flat and smooth surface normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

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

TEST(HitPoint, NullPointers) {
  float a[4] = {}, b[4] = {}, c[4] = {};
  int m[4] = {};
  const float* cp[3] = {a, b, c};
  float* wp[3] = {a, b, c};
  const float o[3] = {};
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrHitPoint3DEpsS0_32f_M(o, cp, nullptr, m, wp, 4, 1));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrHitPoint3DEpsS0_32f_M(o, cp, a, nullptr, wp, 4, 1));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrHitPoint3DEpsS0_32f_M(o, nullptr, a, m, wp, 4, 1));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrHitPoint3DEpsS0_32f_M(o, cp, a, m, nullptr, 4, 1));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrHitPoint3DEpsM0_32f_M(cp, cp, nullptr, m, wp, 4, 1));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrHitPoint3DEpsM0_32f_M(cp, cp, a, nullptr, wp, 4, 1));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrHitPoint3DEpsM0_32f_M(cp, nullptr, a, m, wp, 4, 1));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrHitPoint3DEpsM0_32f_M(cp, cp, a, m, nullptr, 4, 1));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrHitPoint3DEpsM0_32f_M(nullptr, cp, a, m, wp, 4, 1));
  EXPECT_EQ(zvqStatusOk, q4_zvqrHitPoint3DEpsM0_32f_M(cp, cp, a, m, wp, 0, 1));
}

// ---------------------------------------------------------------- flat normals

// Per-triangle normals 0..4; triangle 2 holds a signalling NaN to show the floats are copied
// bit for bit, triangle 4 a negative zero.
std::vector<float> triNormals() {
  std::vector<float> v = {0, 0, 1, 1, 0, 0, 0.6f, -0.8f, 0, 0, 1, 0, -0.0f, 0, -1, 0};
  v[8] = zt::floatFromBits(0x7F800001u);  // 16 floats, so that the guarded copy is aligned
  return v;
}

// Flat normals through the four-wide kernel (aligned, len a multiple of 4) and the element loop
// (offset planes or odd lengths), against a direct copy of the triangle's three floats.
TEST(SurfFlatNormal, CopiesTriangleNormalBits) {
  const std::vector<float> tn = triNormals();
  const std::vector<std::vector<int>> tables = {
      {-1, 2, 2, -7}, {2, 2, 2, 2}, {-1, -1, -1, -1}, {0, 1, 2, 3, 4, 4, 4, 4, -1, 3, 3, 3},
      {2, -1, 4, 1, 0}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2}};
  for (const auto& tri : tables)
    for (int offset : {0, 1}) {
      const int len = int(tri.size());
      GuardedArray<float> gtn(tn);
      GuardedArray<int> gt(tri);
      GuardedPlanes out(len + offset);
      auto p = out.ptrs();
      float* q[3] = {p[0], p[1], p[2]};  // end one float before the page when offset is 1
      if (offset == 0 && len % 4 == 0) {
        ASSERT_TRUE(alignedAll(gtn.data(), gt.data(), q[0], q[1], q[2]));
      }
      ASSERT_EQ(zvqStatusOk, q4_zvqrSurfFlatNormal_32f(gtn.data(), gt.data(), q, len));
      for (int i = 0; i < len; ++i)
        for (int c = 0; c < 3; ++c) {
          const float want = tri[i] < 0 ? 0.0f : tn[3 * tri[i] + c];
          EXPECT_EQ(zt::bits(want), zt::bits(q[c][i])) << "len " << len << " i " << i << " c " << c;
        }
    }
}

TEST(SurfFlatNormal, NullPointersAndEmpty) {
  float n[3] = {0, 0, 1};
  int t[4] = {0, 0, 0, 0};
  float a[4], b[4], c[4];
  float* p[3] = {a, b, c};
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrSurfFlatNormal_32f(nullptr, t, p, 4));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrSurfFlatNormal_32f(n, nullptr, p, 4));
  EXPECT_EQ(zvqStatusOk, q4_zvqrSurfFlatNormal_32f(n, t, p, 0));
}

// ---------------------------------------------------------------- smooth normals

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

struct SmoothCall {
  ref::Planes out;
  ZvqStatusCode status;
};

SmoothCall smooth(const SmoothMesh& m, const std::vector<int>& tri, const std::vector<float>& u,
                  const std::vector<float>& v, int offset) {
  const int len = int(tri.size());
  GuardedArray<float> gvn(padded(m.vn)), gu(len + offset), gv(len + offset);
  GuardedArray<int> gidx(padded(m.index)), gt(len + offset);
  for (int i = 0; i < len; ++i) {
    gu[i] = u[i];
    gv[i] = v[i];
    gt[i] = tri[i];
  }
  // The data start at the beginning of each buffer: with offset 1 they end one element before
  // the page and are misaligned when len is a multiple of 4.
  GuardedPlanes out(len + offset);
  auto p = out.ptrs();
  float* q[3] = {p[0], p[1], p[2]};
  const float* w[2] = {gu.data(), gv.data()};
  if (offset == 0 && len % 4 == 0) {
    EXPECT_TRUE(alignedAll(gvn.data(), gidx.data(), gt.data(), w[0], w[1], q[0], q[1], q[2]));
  }
  SmoothCall r;
  r.status = q4_zvqrSurfSmoothNormal_32f(gvn.data(), gidx.data(), gt.data(), w, q, len, m.step);
  r.out = ref::Planes(len);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < len; ++i) r.out[c][i] = q[c][i];
  return r;
}

// Element path (offset planes) gives the reference bits; the four-wide kernel (aligned, len a
// multiple of 4) agrees within a few ulp (estimated reciprocal square root) and is of unit length.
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
      const SmoothCall loop = smooth(m, tri, u, v, 1);
      const SmoothCall kern = smooth(m, tri, u, v, 0);
      ASSERT_EQ(zvqStatusOk, loop.status);
      ASSERT_EQ(zvqStatusOk, kern.status);
      for (int i = 0; i < len; ++i) {
        float want[3];
        ref::smoothNormal(m.vn.data(), m.index.data(), tri[i], step, u[i], v[i], want);
        double l2 = 0;
        for (int c = 0; c < 3; ++c) {
          EXPECT_TRUE(st::sameFloat(want[c], loop.out[c][i])) << "step " << step << " len " << len << " i " << i;
          EXPECT_LE(zt::ulpDiff(want[c], kern.out[c][i]), len % 4 == 0 ? 4 : 0) << want[c] << " " << kern.out[c][i];
          l2 += double(kern.out[c][i]) * kern.out[c][i];
        }
        if (tri[i] >= 0) {
          EXPECT_NEAR(1.0, l2, 1e-6);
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
        EXPECT_NEAR(want, r.out[c][len - 1], 5e-7) << "tri " << k.tri << " len " << len << " c " << c;
      }
    }
}

TEST(SurfSmoothNormal, NullPointersInOrder) {
  float vn[3] = {0, 0, 1}, u[4] = {}, v[4] = {}, a[4], b[4], c[4];
  int idx[3] = {0, 0, 0}, t[4] = {0, 0, 0, 0};
  const float* w[2] = {u, v};
  float* p[3] = {a, b, c};
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrSurfSmoothNormal_32f(nullptr, idx, t, w, p, 4, 3));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrSurfSmoothNormal_32f(vn, nullptr, t, w, p, 4, 3));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrSurfSmoothNormal_32f(vn, idx, nullptr, w, p, 4, 3));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrSurfSmoothNormal_32f(vn, idx, t, nullptr, p, 4, 3));
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrSurfSmoothNormal_32f(vn, idx, t, w, nullptr, 4, 3));
  EXPECT_EQ(zvqStatusOk, q4_zvqrSurfSmoothNormal_32f(vn, idx, t, w, p, -1, 3));
}

}  // namespace
