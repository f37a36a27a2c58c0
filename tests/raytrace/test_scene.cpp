// Scene preparation: bounding box, triangle records and triangle normals.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "bits.h"
#include "core_hooks.h"
#include "guard.h"
#include "raytrace/raytrace.h"
#include "reference/raytrace_ref.h"
#include "sentinel.h"

namespace {

void expectSameBox(const ZvqrBoundBox_32f& e, const ZvqrBoundBox_32f& a) {
  ZT_EXPECT_BITS_EQ(e.minX, a.minX);
  ZT_EXPECT_BITS_EQ(e.minY, a.minY);
  ZT_EXPECT_BITS_EQ(e.minZ, a.minZ);
  ZT_EXPECT_BITS_EQ(e.maxX, a.maxX);
  ZT_EXPECT_BITS_EQ(e.maxY, a.maxY);
  ZT_EXPECT_BITS_EQ(e.maxZ, a.maxZ);
}

void expectSameRecord(const ZvqrTriangleRecord& e, const ZvqrTriangleRecord& a) {
  EXPECT_EQ(0, std::memcmp(&e, &a, sizeof e))
      << std::hex << "flags " << e.flags << " vs " << a.flags << std::dec << " nU " << e.nU << "/"
      << a.nU << " nV " << e.nV << "/" << a.nV << " bU " << e.bU << "/" << a.bU << " bV " << e.bV
      << "/" << a.bV << " aU " << e.aU << "/" << a.aU << " aV " << e.aV << "/" << a.aV;
}

std::vector<float> randomVertices(std::mt19937& rng, int n, float scale) {
  std::uniform_real_distribution<float> u(-scale, scale);
  std::vector<float> v(size_t(3) * n);
  for (auto& x : v) x = u(rng);
  return v;
}

// ---- bounding box ----

TEST(SetBoundBox, WorkedExamples) {
  ZvqrBoundBox_32f box;
  const float one[3] = {1, 2, 3};
  ASSERT_EQ(zvqStatusOk, q4_zvqrSetBoundBox_32f(one, 1, &box));
  const float pad = 9.99999975e-05f * 3.0f;
  expectSameBox({1 - pad, 2 - pad, 3 - pad, 1 + pad, 2 + pad, 3 + pad}, box);

  const float origin[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(zvqStatusOk, q4_zvqrSetBoundBox_32f(origin, 2, &box));
  const float tiny = 9.99999975e-05f * 1.17549435e-38f;
  EXPECT_GT(tiny, 0.0f);
  expectSameBox({-tiny, -tiny, -tiny, tiny, tiny, tiny}, box);

  // No vertices: the start values padded, an inverted box; a negative count likewise.
  for (int len : {0, -5}) {
    ASSERT_EQ(zvqStatusOk, q4_zvqrSetBoundBox_32f(origin, len, &box));
    expectSameBox({3.4024831e38f, 3.4024831e38f, 3.4024831e38f, -3.4024831e38f, -3.4024831e38f,
                   -3.4024831e38f},
                  box);
    EXPECT_EQ(zt::bits(3.4028233e34f), zt::bits(9.99999975e-05f * FLT_MAX));
  }
}

TEST(SetBoundBox, NullVerticesLeavesBoxAlone) {
  ZvqrBoundBox_32f box;
  std::memset(&box, 0xA5, sizeof box);
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrSetBoundBox_32f(nullptr, 4, &box));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(zt::isSentinel((&box.minX)[i]));
}

TEST(SetBoundBox, NaNCoordinatesChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 rng(7);
  for (int n : {2, 7, 8, 9, 17, 24, 31}) {
    std::vector<float> v = randomVertices(rng, n, 10.0f);
    // Expected: the box of the vertices with each NaN replaced by vertex 0's coordinate on that
    // axis, a value that moves no minimum or maximum.
    std::vector<float> clean = v;
    for (int i = 1; i < n; i += 3) {
      v[3 * i + (i % 2)] = nan;
      v[3 * i + 2] = -nan;
      clean[3 * i + (i % 2)] = clean[i % 2];
      clean[3 * i + 2] = clean[2];
    }
    ZvqrBoundBox_32f box;
    ASSERT_EQ(zvqStatusOk, q4_zvqrSetBoundBox_32f(v.data(), n, &box));
    expectSameBox(ref::boundBox(clean.data(), n), box);
  }
}

// Every count around the eight-vertex groups, data ending right at a guard page.
TEST(SetBoundBox, MatchesReferenceWithoutOverread) {
  std::mt19937 rng(11);
  for (int n = 1; n <= 41; ++n) {
    for (float scale : {1e-3f, 1.0f, 1e6f}) {
      zt::Guarded<float> v(size_t(3) * n);
      const std::vector<float> src = randomVertices(rng, n, scale);
      std::memcpy(v.data(), src.data(), src.size() * 4);
      ZvqrBoundBox_32f box;
      ASSERT_EQ(zvqStatusOk, q4_zvqrSetBoundBox_32f(v.data(), n, &box));
      expectSameBox(ref::boundBox(src.data(), n), box);
    }
  }
}

// Extremes met in every lane position of the vector groups.
TEST(SetBoundBox, ExtremeInEveryPosition) {
  for (int n : {8, 16, 19}) {
    for (int pos = 0; pos < 3 * n; ++pos) {
      std::vector<float> v(size_t(3) * n, 0.5f);
      v[pos] = (pos % 2) ? -7.0f : 9.0f;
      ZvqrBoundBox_32f box;
      ASSERT_EQ(zvqStatusOk, q4_zvqrSetBoundBox_32f(v.data(), n, &box));
      expectSameBox(ref::boundBox(v.data(), n), box);
    }
  }
}

// ---- record size ----

TEST(TriangleAccelGetSize, SizeAndNull) {
  EXPECT_EQ(zvqStatusNullPointer, q4_zvqrTriangleAccelGetSize(nullptr));
  int size = 0;
  EXPECT_EQ(zvqStatusOk, q4_zvqrTriangleAccelGetSize(&size));
  EXPECT_EQ(40, size);
}

// ---- triangle records ----

struct RecordCase {
  const char* name;
  float A[3], B[3], C[3];
  ZvqrTriangleRecord expected;
};

TEST(TriangleAccelInit, WorkedExamples) {
  const RecordCase cases[] = {
      {"plane z=5", {1, 0, 5}, {0, 1, 5}, {0, 0, 5}, {0x80000021u, 0, 5, 0, 0, 0, 0, 1, 1, 0}},
      {"plane y=0", {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0x80000012u, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
      // The u and v tests of the no-u-and-v rule are strict: a component of exactly 2^-52 counts
      // (N_y of the first is -0: (-2^-52) x 0 - 1 x 0).
      {"N_x at the threshold", {1, 0, -0x1p-52f}, {0, 1, 0}, {0, 0, 0}, {0x21u, 0x1p-52f, 0, -0.0f, 0, 0, 0, 1, 1, 0}},
      {"N_y at the threshold", {1, 0, 0}, {0, 1, 0x1p-52f}, {0, 0, 0}, {0x21u, 0, 0, -0x1p-52f, 0, 0, 0, 1, 1, 0}},
      {"N_x below the threshold", {1, 0, -0x1p-53f}, {0, 1, 0}, {0, 0, 0}, {0x80000021u, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
      {"coincident", {2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {}},
      {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const float v[9] = {c.A[0], c.A[1], c.A[2], c.B[0], c.B[1], c.B[2], c.C[0], c.C[1], c.C[2]};
    const int tri[4] = {0, 1, 2, 99};
    ZvqrTriangleRecord r;
    std::memset(&r, 0xA5, sizeof r);
    ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleAccelInit(&r, v, tri, 1));
    expectSameRecord(c.expected, r);
  }
}

// Ties of |N| components keep the lower axis: (a, b) with C at the origin give N = a x b.
TEST(TriangleAccelInit, DominantAxisTies) {
  struct Case {
    float a[3], b[3];
    uint32_t flags;
  };
  const Case cases[] = {
      {{0, 0, 1}, {1, -1, 0}, 0x06},   // N = (1, 1, 0): x
      {{0, 1, 0}, {1, 0, -1}, 0x06},   // N = (-1, 0, -1): x
      {{1, 0, 0}, {0, 1, -1}, 0x12},   // N = (0, 1, 1): y
      {{1, 0, 0}, {0, 1, 0}, 0x80000021},  // N = (0, 0, 1): z, no u and v component
      {{1, 0, 0}, {0, 1, 2}, 0x12},    // N = (0, -2, 1): y
  };
  for (const Case& c : cases) {
    const float v[9] = {c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2], 0, 0, 0};
    const int tri[4] = {0, 1, 2, 0};
    ZvqrTriangleRecord r;
    ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleAccelInit(&r, v, tri, 1));
    EXPECT_EQ(c.flags & 0x3f, r.flags & 0x3f) << std::hex << c.flags;
    expectSameRecord(ref::triangleRecord(c.a, c.b, v + 6), r);
  }
}

// nU is the product of the rounded reciprocal 1 / N_k and N_u: for these triangles (C at the
// origin, N = (ay bz - az, -m bz, m)) the quotient N_u / N_k rounds to the neighbouring float.
TEST(TriangleAccelInit, ReciprocalThenProduct) {
  struct Case {
    float A[3], B[3];
    float nU;
  };
  const Case cases[] = {
      {{0x1.c00974p+1f, 0x1.fd26p+1f, -0x1.263c4p-29f}, {0, 1, 0x1.52aa28p-2f}, 0x1.80dba6p-2f},   // quotient ...a4
      {{0x1.44dd4p+1f, 0x1.d4e9cep+1f, -0x1.0a0858p-25f}, {0, 1, 0x1.4bfd2cp-2f}, 0x1.df327ap-2f},  // quotient ...7c
  };
  for (const Case& c : cases) {
    const float v[9] = {c.A[0], c.A[1], c.A[2], c.B[0], c.B[1], c.B[2], 0, 0, 0};
    const int tri[4] = {0, 1, 2, 0};
    ZvqrTriangleRecord r;
    ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleAccelInit(&r, v, tri, 1));
    EXPECT_EQ(0x21u, r.flags);
    ZT_EXPECT_BITS_EQ(c.nU, r.nU);
    expectSameRecord(ref::triangleRecord(c.A, c.B, v + 6), r);
  }
}

TEST(TriangleAccelInit, MatchesReference) {
  std::mt19937 rng(3);
  const int nv = 64, nt = 500;
  std::vector<float> v = randomVertices(rng, nv, 4.0f);
  // A few exact-plane and near-degenerate triangles among random ones.
  v[0] = v[3] = v[6] = 1.5f;  // triangle 0 lies in the plane x = 1.5
  std::uniform_int_distribution<int> pick(0, nv - 1);
  std::vector<int> tri(size_t(4) * nt);
  for (int j = 0; j < nt; ++j) {
    tri[4 * j] = pick(rng);
    tri[4 * j + 1] = pick(rng);
    tri[4 * j + 2] = pick(rng);
    tri[4 * j + 3] = -123456;  // never read
  }
  tri[0] = 0, tri[1] = 1, tri[2] = 2;
  tri[4] = 3, tri[5] = 4, tri[6] = 3;
  zt::SentinelBuffer<ZvqrTriangleRecord> out(nt, 2);
  ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleAccelInit(out.data(), v.data(), tri.data(), nt));
  EXPECT_TRUE(out.marginsIntact());
  for (int j = 0; j < nt; ++j) {
    SCOPED_TRACE(j);
    const int* t = &tri[4 * j];
    expectSameRecord(ref::triangleRecord(&v[3 * t[0]], &v[3 * t[1]], &v[3 * t[2]]), out[j]);
  }
}

TEST(TriangleAccelInit, NoCountWritesNothing) {
  const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int tri[4] = {0, 1, 2, 0};
  for (int cnt : {0, -1}) {
    zt::SentinelBuffer<ZvqrTriangleRecord> out(1, 1);
    EXPECT_EQ(zvqStatusOk, q4_zvqrTriangleAccelInit(out.data(), v, tri, cnt));
    EXPECT_TRUE(zt::isSentinel(out[0]));
    EXPECT_TRUE(out.marginsIntact());
  }
}

// ---- triangle normals ----

TEST(TriangleNormal, CheckOrder) {
  const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int tri[4] = {0, 1, 2, 0};
  float n[3];
  struct Case {
    const float* v;
    const int* t;
    float* n;
  };
  const Case cases[] = {{nullptr, tri, n}, {v, nullptr, n}, {v, tri, nullptr}, {nullptr, nullptr, nullptr}};
  for (const Case& c : cases) {
    n[0] = n[1] = n[2] = zt::sentinelValue<float>();
    EXPECT_EQ(zvqStatusNullPointer, q4_zvqrTriangleNormal_32f(c.v, c.t, c.n, 1));
    EXPECT_TRUE(zt::isSentinel(n[0]) && zt::isSentinel(n[1]) && zt::isSentinel(n[2]));
  }
}

TEST(TriangleNormal, WorkedExamples) {
  struct Case {
    float v[9];
    float n[3];
  };
  const Case cases[] = {
      {{1, 0, 5, 0, 1, 5, 0, 0, 5}, {0, 0, 1}},
      {{1, 0, 0, 0, 0, 1, 0, 0, 0}, {0, -1, 0}},
      {{2, 3, 4, 2, 3, 4, 2, 3, 4}, {0, 0, 0}},
      {{0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0}},
      // |N|^2 of about 1e-16 lies below the threshold of 2.2e-16, 4e-16 above it.
      {{1e-4f, 0, 0, 0, 1e-4f, 0, 0, 0, 0}, {0, 0, 0}},
      {{2e-4f, 0, 0, 0, 1e-4f, 0, 0, 0, 0}, {0, 0, 1}},
      // N = (2^-26, 0, 0): |N|^2 is exactly 2^-52, not below the threshold.
      {{0, 0x1p-13f, 0, 0, 0, 0x1p-13f, 0, 0, 0}, {1, 0, 0}},
  };
  // Five copies on one thread, so that the groups of four and the tail both see each case.
  zt::ScopedThreads one(1);
  for (const Case& c : cases) {
    std::vector<int> tri;
    for (int j = 0; j < 5; ++j) tri.insert(tri.end(), {0, 1, 2, 0});
    std::vector<float> n(15, 7.0f);
    ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleNormal_32f(c.v, tri.data(), n.data(), 5));
    for (int j = 0; j < 5; ++j)
      for (int a = 0; a < 3; ++a) ZT_EXPECT_BITS_EQ(c.n[a], n[3 * j + a]);
  }
}

// A triangle whose normal changes in the last bit when q is summed as x^2 + (y^2 + z^2).
TEST(TriangleNormal, SquaredLengthSummedInOrder) {
  const float v[9] = {0x1.ap-6f,       -0x1.6e735p-3f,  -0x1.a391bap-1f, -0x1.db28a8p-1f, -0x1.b30574p-1f,
                      -0x1.97c3f4p-1f, -0x1.14a78cp-1f, 0x1.2aa854p-1f,  0x1.7ad4b4p-1f};
  std::vector<int> tri;
  for (int j = 0; j < 5; ++j) tri.insert(tri.end(), {0, 1, 2, 0});
  zt::ScopedThreads one(1);  // a group of four and the tail
  float e[3];
  ref::triangleNormal(v, v + 3, v + 6, e);
  std::vector<float> n(15);
  ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleNormal_32f(v, tri.data(), n.data(), 5));
  for (int j = 0; j < 5; ++j)
    for (int a = 0; a < 3; ++a) ZT_EXPECT_BITS_EQ(e[a], n[3 * j + a]);
}

// Each component is N divided by the length: multiplying by the rounded inverse of the length
// gives the neighbouring float for the marked component of these triangles (C at the origin).
TEST(TriangleNormal, DividedByTheLength) {
  struct Case {
    float v[9];
    int axis;
    float component;
  };
  const Case cases[] = {
      {{-0x1.e489ecp-2f, 0x1.8ed7e8p-1f, -0x1.1ece54p-1f, 0x1.da2c4p-2f, 0x1.3cf9ap-2f, 0x1.6f98cp-4f, 0, 0, 0},
       0, 0x1.9d3e5ep-2f},
      {{-0x1.9358fcp-2f, -0x1.dcef0cp-1f, 0x1.0771ep-3f, 0x1.9d1288p-1f, 0x1.31ce1p-2f, -0x1.fc8518p-2f, 0, 0, 0},
       1, -0x1.e999e8p-4f},
  };
  zt::ScopedThreads one(1);  // a group of four and the tail
  for (const Case& c : cases) {
    std::vector<int> tri;
    for (int j = 0; j < 5; ++j) tri.insert(tri.end(), {0, 1, 2, 0});
    float e[3];
    ref::triangleNormal(c.v, c.v + 3, c.v + 6, e);
    ZT_ASSERT_BITS_EQ(c.component, e[c.axis]);
    std::vector<float> n(15);
    ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleNormal_32f(c.v, tri.data(), n.data(), 5));
    for (int j = 0; j < 5; ++j)
      for (int a = 0; a < 3; ++a) ZT_EXPECT_BITS_EQ(e[a], n[3 * j + a]);
  }
}

TEST(TriangleNormal, NoCountWritesNothing) {
  const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int tri[4] = {0, 1, 2, 0};
  for (int cnt : {0, -3}) {
    zt::SentinelBuffer<float> n(3, 4);
    EXPECT_EQ(zvqStatusOk, q4_zvqrTriangleNormal_32f(v, tri, n.data(), cnt));
    EXPECT_TRUE(zt::isSentinel(n[0]) && n.marginsIntact());
  }
}

// Counts around the groups of four, inputs and output against guard pages.
TEST(TriangleNormal, MatchesReferenceWithoutOverrun) {
  std::mt19937 rng(5);
  zt::ScopedThreads threads(3);
  for (int nt = 1; nt <= 23; ++nt) {
    const int nv = nt + 2;
    zt::Guarded<float> v(size_t(3) * nv);
    const std::vector<float> src = randomVertices(rng, nv, 2.0f);
    std::memcpy(v.data(), src.data(), src.size() * 4);
    zt::Guarded<int> tri(size_t(4) * nt);
    std::uniform_int_distribution<int> pick(0, nv - 1);
    for (int j = 0; j < nt; ++j) {
      tri[4 * j] = nv - 1;  // the last vertex, right at the guard page
      tri[4 * j + 1] = pick(rng);
      tri[4 * j + 2] = pick(rng);
      tri[4 * j + 3] = 0;
    }
    zt::Guarded<float> out(size_t(3) * nt);
    ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleNormal_32f(v.data(), tri.data(), out.data(), nt));
    for (int j = 0; j < nt; ++j) {
      float e[3];
      ref::triangleNormal(&src[3 * tri[4 * j]], &src[3 * tri[4 * j + 1]], &src[3 * tri[4 * j + 2]], e);
      for (int a = 0; a < 3; ++a) ZT_EXPECT_BITS_EQ(e[a], out[3 * j + a]) << nt << " " << j;
    }
  }
}

TEST(TriangleNormal, SameBitsForAnyThreadCount) {
  std::mt19937 rng(9);
  const int nv = 3000, nt = 10007;
  const std::vector<float> v = randomVertices(rng, nv, 50.0f);
  std::uniform_int_distribution<int> pick(0, nv - 1);
  std::vector<int> tri(size_t(4) * nt);
  for (auto& x : tri) x = pick(rng);
  std::vector<float> base(size_t(3) * nt);
  {
    zt::ScopedThreads one(1);
    ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleNormal_32f(v.data(), tri.data(), base.data(), nt));
  }
  for (int j = 0; j < nt; j += 97) {
    float e[3];
    ref::triangleNormal(&v[3 * tri[4 * j]], &v[3 * tri[4 * j + 1]], &v[3 * tri[4 * j + 2]], e);
    for (int a = 0; a < 3; ++a) ZT_ASSERT_BITS_EQ(e[a], base[3 * j + a]);
  }
  // Up to the largest team the core layer accepts; a refused count leaves the team as it was.
  for (int threads : {2, 3, 5, 8, zt::maxThreadCount()}) {
    zt::ScopedThreads scoped(threads);
    EXPECT_EQ(zvqStatusBadSize, zvqSetNumThreads(INT_MAX));
    std::vector<float> n(size_t(3) * nt, -1.0f);
    ASSERT_EQ(zvqStatusOk, q4_zvqrTriangleNormal_32f(v.data(), tri.data(), n.data(), nt));
    EXPECT_EQ(0, std::memcmp(base.data(), n.data(), n.size() * 4)) << threads << " threads";
  }
}

}  // namespace
