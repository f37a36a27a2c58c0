// Surface-area builds end to end: memory thresholds, trees valid by the independent checker on
// random, degenerate and artist meshes, nearest hits equal to those through the simple tree,
// the same bytes under every thread arrangement, and nothing left allocated after a failure.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <limits>
#include <random>

#include "core_hooks.h"
#include "mesh_io.h"
#include "sah_fixture.h"

namespace {

using rtt::Mesh;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 4;  // smaller meshes under the sanitizers
#else
constexpr int kScale = 1;
#endif

Mesh vertexOnly(int vertices) {
  Mesh m;
  m.v.assign(3 * size_t(vertices), 0.5f);
  return m;
}

Mesh oneTriangle() {
  Mesh m;
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  m.add(a, b, c);
  return m;
}

TEST(SAHBuild, MemoryThresholds) {
  struct Case {
    const char* name;
    Mesh mesh;
    int limitMB;
    ZvqStatusCode expected;
  };
  const Case cases[] = {
      {"empty, 32 MiB", Mesh{}, 32, zvqStatusNoMemory},
      {"empty, 33 MiB", Mesh{}, 33, zvqStatusMemLimitReached},
      {"empty, 48 MiB", Mesh{}, 48, zvqStatusMemLimitReached},
      {"empty, 49 MiB", Mesh{}, 49, zvqStatusOk},
      {"87361 vertices, 33 MiB", vertexOnly(87361), 33, zvqStatusMemLimitReached},
      {"87362 vertices, 33 MiB", vertexOnly(87362), 33, zvqStatusNoMemory},
      {"one triangle, 80 MiB", oneTriangle(), 80, zvqStatusMemLimitReached},
      {"one triangle, 81 MiB", oneTriangle(), 81, zvqStatusOk},
      {"one triangle, 4096 MiB", oneTriangle(), 4096, zvqStatusOk},
      {"one triangle, INT32_MAX MiB", oneTriangle(), INT32_MAX, zvqStatusOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zt::AllocWatch watch;
    sat::Params p;
    p.memLimitMB = c.limitMB;
    {
      const sat::Tree t = sat::build(c.mesh, p);
      EXPECT_EQ(c.expected, t.status);
      if (t.status == zvqStatusOk) {
        EXPECT_EQ("", sat::check(t, c.mesh, p));
      }
    }
    EXPECT_TRUE(watch.balanced());
  }
}

// Triangle counts that (t << 5) | n cannot hold are refused before anything is read or allocated.
TEST(SAHBuild, RefusesTooManyTriangles) {
  const float v[3] = {0, 0, 0};
  const int t[4] = {0, 0, 0, 0};
  const ZvqrKDTreeSAHParams params{zvqKDTreeAlgPSAH, 10, 0.5f, INT32_MAX, nullptr};
  zt::AllocWatch watch;
  int* tree = reinterpret_cast<int*>(0x10);
  int size = -3;
  EXPECT_EQ(zvqStatusNoMemory, q4_zvqrKDTreeBuildAlloc(&tree, v, t, 1, 1 << 26, &size, &params));
  EXPECT_EQ(0, watch.calls());
  EXPECT_EQ(reinterpret_cast<int*>(0x10), tree);
  EXPECT_EQ(-3, size);
}

// Root leaves: depth 0, a quality that is not a number, no vertices (a zero root box).
TEST(SAHBuild, RootLeaves) {
  std::mt19937 rng(3);
  const Mesh m = rtt::randomMesh(rng, 200, 0.1f);
  struct Case {
    const char* name;
    int maxDepth;
    float quality;
    bool noVertices;
  };
  const Case cases[] = {{"depth 0", 0, 1.0f, false},
                        {"quality NaN", 50, std::numeric_limits<float>::quiet_NaN(), false},
                        {"no vertices", 50, 1.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZvqrKDTreeSAHParams params{zvqKDTreeAlgPSAH, c.maxDepth, c.quality, 256, nullptr};
    int* tree = nullptr;
    int size = 0;
    ASSERT_EQ(zvqStatusOk, q4_zvqrKDTreeBuildAlloc(&tree, m.v.data(), m.t.data(), c.noVertices ? 0 : int(m.v.size() / 3),
                                                  m.count(), &size, &params));
    std::vector<int> want = {-16, m.count(), 0, 0};
    for (int i = 0; i < m.count(); ++i) want.push_back(i);
    EXPECT_EQ(want, std::vector<int>(tree, tree + size / 4));
    q4_zvqrKDTreeFree(tree);
  }
}

// Meshes whose shapes reach the build's special cases.
Mesh gridPlane(int n, int axis) {  // 2 n^2 triangles in a plane normal to `axis`
  Mesh m;
  auto put = [&](float u, float v, float out[3]) {
    out[axis] = 0.25f;
    out[(axis + 1) % 3] = u;
    out[(axis + 2) % 3] = v;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      float a[3], b[3], c[3], d[3];
      put(float(i) / n, float(j) / n, a);
      put(float(i + 1) / n, float(j) / n, b);
      put(float(i + 1) / n, float(j + 1) / n, c);
      put(float(i) / n, float(j + 1) / n, d);
      m.add(a, b, c);
      m.add(a, c, d);
    }
  return m;
}

Mesh terrain(int n, unsigned seed) {  // a height field of 2 n^2 triangles
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> h(0.0f, 0.05f);
  Mesh m;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const float x = float(i) / n, y = float(j) / n;
      m.v.insert(m.v.end(), {x, y, 0.3f * std::sin(6 * x) * std::cos(5 * y) + h(rng)});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j, b = a + n + 1;
      m.t.insert(m.t.end(), {a, b, b + 1, 0, a, b + 1, a + 1, 0});
    }
  return m;
}

Mesh stackedPlanes(int layers, int n) {  // axis-aligned slabs: planar events at many positions
  Mesh m;
  for (int l = 0; l < layers; ++l) {
    Mesh g = gridPlane(n, l % 3);
    const int base = int(m.v.size() / 3);
    for (size_t i = 0; i < g.v.size(); i += 3) g.v[i + l % 3] = float(l) / layers;
    m.v.insert(m.v.end(), g.v.begin(), g.v.end());
    for (size_t i = 0; i < g.t.size(); ++i) m.t.push_back(i % 4 == 3 ? 0 : g.t[i] + base);
  }
  return m;
}

struct MeshCase {
  std::string name;
  Mesh mesh;
};

std::vector<MeshCase> meshes() {
  std::mt19937 rng(77);
  std::vector<MeshCase> out;
  out.push_back({"random 75", rtt::randomMesh(rng, 75, 0.3f)});
  out.push_back({"random 76", rtt::randomMesh(rng, 76, 0.3f)});
  out.push_back({"random 2000", rtt::randomMesh(rng, 2000 / kScale, 0.06f)});
  out.push_back({"flat grid", gridPlane(20, 2)});
  out.push_back({"terrain", terrain(40 / kScale, 9)});
  out.push_back({"stacked planes", stackedPlanes(9, 6)});
  Mesh degenerate = rtt::randomMesh(rng, 300, 0.2f);
  for (size_t i = 0; i < degenerate.t.size(); i += 12) degenerate.t[i + 1] = degenerate.t[i];  // two equal vertices
  out.push_back({"degenerate", degenerate});
  return out;
}

TEST(SAHBuild, TreesAreValid) {
  const ZvqrBoundBox_32f inner{0.2f, 0.1f, 0.15f, 0.7f, 0.8f, 0.6f};
  const ZvqrBoundBox_32f flat{0.0f, 0.0f, 0.25f, 1.0f, 1.0f, 0.25f};
  struct ParamCase {
    const char* name;
    sat::Params p;
  };
  const ParamCase params[] = {
      {"quality 1", {50, 1.0f, 1024, nullptr}}, {"quality 0", {50, 0.0f, 1024, nullptr}},
      {"quality 0.5, depth 6", {6, 0.5f, 1024, nullptr}}, {"depth 1", {1, 1.0f, 1024, nullptr}},
      {"inner box", {50, 1.0f, 1024, &inner}}, {"flat box", {50, 1.0f, 1024, &flat}},
  };
  for (const MeshCase& mc : meshes())
    for (const ParamCase& pc : params) {
      SCOPED_TRACE(mc.name + ", " + pc.name);
      ref::TreeFacts facts;
      const sat::Tree t = sat::build(mc.mesh, pc.p);
      ASSERT_EQ(zvqStatusOk, t.status);
      EXPECT_EQ("", sat::check(t, mc.mesh, pc.p, &facts));
      if (pc.p.maxDepth == 50 && pc.p.box == nullptr && mc.mesh.count() >= 500) {
        EXPECT_GT(facts.depth, 6);  // the build does subdivide
      }
    }
}

// Hits through the surface-area tree have the same bits as through the simple tree, for every ray
// whose double-precision hit is unambiguous.
void expectSameHits(const Mesh& mesh, const sat::Tree& tree, int blocks, unsigned seed) {
  rtt::Scene s(mesh);
  rtt::Scene viaTree(mesh);
  viaTree.root = tree.root();
  const ref::CheckBox c = sat::rootCell(mesh, nullptr);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  long compared = 0;
  for (int b = 0; b < blocks; ++b)
    for (bool mo : {false, true}) {
      rtt::Rays r(16, 16);
      for (int a = 0; a < 3; ++a) r.eye[a] = float(c.lo[a] + (c.hi[a] - c.lo[a]) * (2.2 * u(rng) - 0.6));
      for (size_t i = 0; i < r.size(); ++i) {
        float o[3], d[3];
        for (int a = 0; a < 3; ++a) {
          const float span = float(c.hi[a] - c.lo[a]);
          o[a] = mo ? float(c.lo[a]) + span * (2.2f * u(rng) - 0.6f) : r.eye[a];
          d[a] = float(c.lo[a]) + span * u(rng) - o[a];
        }
        r.set(i, o, d, 1e30f);
      }
      rtt::Rays viaSimple = r;
      viaSimple.trace(mo, s.context());
      r.trace(mo, viaTree.context());
      for (size_t i = 0; i < r.size(); ++i) {
        float o[3], d[3];
        r.origin(i, o, mo);
        r.direction(i, d);
        const double od[3] = {o[0], o[1], o[2]}, dd[3] = {d[0], d[1], d[2]};
        if (ref::nearestExact(od, dd, 1e30, mesh.v.data(), mesh.t.data(), mesh.count(), 1e-4).ambiguous) continue;
        ASSERT_TRUE(rtt::sameHit(viaSimple.result(i), r.result(i)))
            << "ray " << i << ": " << rtt::describe(viaSimple.result(i)) << " vs " << rtt::describe(r.result(i));
        ++compared;
      }
    }
  EXPECT_GT(compared, blocks * 256);
}

TEST(SAHBuild, SameHitsAsTheSimpleTree) {
  for (const MeshCase& mc : meshes()) {
    SCOPED_TRACE(mc.name);
    const sat::Tree t = sat::build(mc.mesh);
    ASSERT_EQ(zvqStatusOk, t.status);
    expectSameHits(mc.mesh, t, 3, 11);
  }
}

// The same bytes on the calling thread, with forking refused, and from inside teams whose
// nested regions run serialized, several builds at once.
TEST(SAHBuild, SameBytesForEveryThreadArrangement) {
  std::mt19937 rng(21);
  const Mesh m = rtt::randomMesh(rng, 1500 / kScale, 0.08f);
  const sat::Tree t = sat::build(m);
  ASSERT_EQ(zvqStatusOk, t.status);
  const std::vector<int32_t> want = t.bytes();

  const int levels = omp_get_max_active_levels();
  omp_set_max_active_levels(0);
  EXPECT_EQ(want, sat::build(m).bytes());
  omp_set_max_active_levels(levels);
  // The runtime may grant fewer threads; the library's own thread count plays no part.
  const int dynamic = omp_get_dynamic();
  omp_set_dynamic(1);
  EXPECT_EQ(want, sat::build(m).bytes());
  omp_set_dynamic(dynamic);
  for (int n : {1, 2, 3, 8}) {
    zt::ScopedThreads threads(n);
    EXPECT_EQ(want, sat::build(m).bytes()) << n;
  }

  for (int team : {1, 2, 3, 8}) {
    std::vector<std::vector<int32_t>> got(team);
#pragma omp parallel num_threads(team)
    got[omp_get_thread_num()] = sat::build(m).bytes();
    for (const auto& g : got) EXPECT_EQ(want, g) << team;
  }
}

// Failing each allocation in turn: every status but success leaves nothing allocated.
TEST(SAHBuild, NothingOutstandingAfterFailures) {
  std::mt19937 rng(8);
  const Mesh m = rtt::randomMesh(rng, 120, 0.2f);
  const ZvqrBoundBox_32f box{0.1f, 0.1f, 0.1f, 0.9f, 0.9f, 0.9f};
  for (const ZvqrBoundBox_32f* b : {static_cast<const ZvqrBoundBox_32f*>(nullptr), &box}) {
    sat::Params p;
    p.box = b;
    long calls;
    {
      zt::AllocWatch watch;
      ASSERT_EQ(zvqStatusOk, sat::build(m, p).status);
      calls = watch.calls();
    }
    for (long n = 1; n <= calls; ++n) {
      zt::AllocWatch watch(n);
      EXPECT_EQ(zvqStatusNoMemory, sat::build(m, p).status) << n;
      EXPECT_TRUE(watch.balanced()) << n;
    }
  }
}

// Coordinates that are not numbers (the first vertex kept, so the root box is a box) end the
// build with a mismatch of the partition counts, never out of bounds; nothing is left allocated.
TEST(SAHBuild, CoordinatesNotNumbers) {
  std::mt19937 rng(4);
  for (int every : {7, 50, 400}) {
    Mesh m = rtt::randomMesh(rng, 400, 0.2f);
    for (size_t i = 31; i < m.v.size(); i += size_t(every)) m.v[i] = std::numeric_limits<float>::quiet_NaN();
    zt::AllocWatch watch;
    EXPECT_EQ(zvqStatusInternalMismatch, sat::build(m).status);
    EXPECT_TRUE(watch.balanced());
  }
}

TEST(SAHBuild, ArtistMeshes) {
  for (const char* file : {"OBJ/WusonOBJ.obj", "OBJ/spider.obj", "STL/Wuson.stl"}) {
    SCOPED_TRACE(file);
    const std::string path = zt::modelPath(file);
    zt::MeshData data;
    if (path.empty() || !zt::readMesh(path, data)) {
      GTEST_SKIP() << "test models not installed";
    }
    Mesh m;
    m.v = data.v;
    m.t = data.t;
    const sat::Params p;
    const sat::Tree t = sat::build(m, p);
    ASSERT_EQ(zvqStatusOk, t.status);
    EXPECT_EQ("", sat::check(t, m, p));
    expectSameHits(m, t, 2, 5);
  }
}

}  // namespace
