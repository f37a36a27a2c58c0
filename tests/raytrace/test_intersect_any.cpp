// Any-hit shadow segments: worked cases, the side of a tiny negative component, and random
// segments against a double-precision list of every crossing, on the per-ray kernel and through
// the front end (which takes the 4-wide path for aligned blocks of whole tiles).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "intersect4_fixture.h"
#include "raytrace/intersect_any.h"
#include "reference/raytrace_blocks.h"

namespace {

using rtt::Mesh;
using rtt::Scene;

// Segments of one block from a shared start point.
struct Segments {
  int w, h;
  float o[3] = {0, 0, 0};
  rtt::AlignedVector<float> d[3];
  rtt::AlignedVector<int> mask, blocker;
  Segments(int width, int height) : w(width), h(height) {
    const size_t n = size_t(std::max(0, width)) * size_t(std::max(0, height));
    for (auto& p : d) p.assign(n, 0.0f);
    mask.assign(n, 0);
    blocker.assign(n, 777);
  }
  size_t size() const { return mask.size(); }
  void set(size_t i, const float di[3], int m) {
    for (int a = 0; a < 3; ++a) d[a][i] = di[a];
    mask[i] = m;
  }
  enum Path { kPerRay, kFrontEnd };
  void trace(Path path, const ZvqrSceneContext& ctx) {
    const float* dir[3] = {d[0].data(), d[1].data(), d[2].data()};
    if (path == kPerRay)
      ASSERT_EQ(zvqStatusOk, q4_ownIntersectAnyBlock(o, dir, ctx.pRecords, ctx.pRoot, blocker.data(), mask.data(), w, h));
    else
      ASSERT_EQ(zvqStatusOk, q4_zvqrIntersectAnySO_32f(o, dir, blocker.data(), mask.data(), {w, h}, &ctx));
  }
};

constexpr Segments::Path kPaths[] = {Segments::kPerRay, Segments::kFrontEnd};

Mesh oneTriangle(float z) {
  Mesh m;
  const float A[3] = {0, 0, z}, B[3] = {1, 0, z}, C[3] = {0, 1, z};
  m.add(A, B, C);
  return m;
}

// One segment from (0.25, 0.25, 0) along (0, 0, len) under the triangle at z = 0.5 (t = 0.5 / len).
struct SegmentCase {
  const char* what;
  float len;  // z extent of the segment
  int mask;
  int wantMask, wantBlocker;
};

TEST(IntersectAny, SegmentEndsAndMasks) {
  const SegmentCase cases[] = {
      {"crossed at t = 0.5", 1.0f, 7, -1, 0},
      {"crossed at t = 1 (the end point)", 0.5f, 7, 7, -1},
      {"crossed at t = 1.00005", 0.5f / 1.00005f, 3, 3, -1},
      {"crossed beyond the end, t = 1.5", 0.5f / 1.5f, 0, 0, -1},
      {"mask -1 is not traced", 1.0f, -1, -1, -1},
      {"any negative mask is not traced", 1.0f, -20, -20, -1},
      {"mask above 2^24 is traced", 1.0f, 20000000, -1, 0},
      {"crossed behind the start", -1.0f, 5, 5, -1},
  };
  Scene s(oneTriangle(0.5f));
  for (const auto path : kPaths)
    for (const SegmentCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (path == Segments::kPerRay ? ", per ray" : ", front end"));
      Segments g(3, 1);  // per-ray path either way
      g.o[0] = g.o[1] = 0.25f;
      const float d[3] = {0, 0, c.len};
      for (size_t i = 0; i < g.size(); ++i) g.set(i, d, c.mask);
      g.trace(path, s.context());
      for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(c.wantMask, g.mask[i]);
        EXPECT_EQ(c.wantBlocker, g.blocker[i]);
      }
    }
  // The start point on the triangle: t = 0 does not occlude.
  Segments g(1, 1);
  g.o[0] = g.o[1] = 0.25f;
  g.o[2] = 0.5f;
  const float d[3] = {0, 0, 1};
  g.set(0, d, 0);
  g.trace(Segments::kPerRay, s.context());
  EXPECT_EQ(0, g.mask[0]);
  EXPECT_EQ(-1, g.blocker[0]);
}

TEST(IntersectAny, DegenerateParallelAndEmpty) {
  Mesh m = oneTriangle(0.5f);
  const float A[3] = {0.2f, 0.2f, 0.3f}, B[3] = {0.4f, 0.4f, 0.3f};
  m.add(A, B, B);  // a record of zero bytes
  Scene s(m);
  struct Case {
    float o[3], d[3];
  };
  const Case cases[] = {
      {{0.3f, 0.3f, 0.0f}, {0, 0, 0.31f}},          // through the zero record's segment only
      {{0.1f, 0.1f, 0.5f}, {0.3f, 0.2f, 0.0f}},     // in the triangle's plane: den = 0
      {{0.1f, 0.1f, 0.4f}, {0.3f, 0.2f, 0.0f}},     // parallel below it
  };
  for (const Case& c : cases) {
    Segments g(1, 1);
    std::copy(c.o, c.o + 3, g.o);
    g.set(0, c.d, 1);
    g.trace(Segments::kPerRay, s.context());
    EXPECT_EQ(1, g.mask[0]);
    EXPECT_EQ(-1, g.blocker[0]);
  }

  for (const auto& [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-4, 4}}) {
    Segments e(4, 4);
    const rtt::AlignedVector<int> mask = e.mask, blocker = e.blocker;
    e.w = w;
    e.h = h;
    for (const auto path : kPaths) {
      e.trace(path, s.context());
      EXPECT_EQ(mask, e.mask);
      EXPECT_EQ(blocker, e.blocker);
    }
  }
}

// Triangles crossed at t = 0.3 (index 1) and t = 0.6 (index 0).
TEST(IntersectAny, NearestOccluder) {
  Mesh m = oneTriangle(0.6f);
  const Mesh near = oneTriangle(0.3f);
  m.add(&near.v[0], &near.v[3], &near.v[6]);
  Scene s(m);
  const float o[3] = {0.25f, 0.25f, 0.0f};
  const float dx = 0, dy = 0, dz = 1;
  float tmax = 1.0f;
  int best = 99;
  EXPECT_EQ(0, q4_ownIntersectNearestOccl(o, &dx, &dy, &dz, s.rec.data(), s.root, &tmax, &best));
  EXPECT_EQ(1, best);
  EXPECT_FLOAT_EQ(0.3f, tmax);
  const float up = -1;
  tmax = 1.0f;
  q4_ownIntersectNearestOccl(o, &dx, &dy, &up, s.rec.data(), s.root, &tmax, &best);
  EXPECT_EQ(-1, best);
  EXPECT_EQ(1.0f, tmax);
  // The per-ray path reports the first one accepted: both lie in one leaf, index 0 first.
  Segments g(1, 1);
  std::copy(o, o + 3, g.o);
  const float d[3] = {0, 0, 1};
  g.set(0, d, 0);
  g.trace(Segments::kPerRay, s.context());
  EXPECT_EQ(0, g.blocker[0]);
}

// A segment with a tiny negative x component below a split at x = 0.5 whose lower leaf holds
// the crossing triangle: the substitute inverse keeps the component's sign, so the traversal
// stays on the side where the segment runs.
TEST(IntersectAny, TinyNegativeComponentKeepsItsSide) {
  Mesh m;
  const float A[3] = {0.0f, 0.0f, 0.5f}, B[3] = {0.45f, 0.0f, 0.5f}, C[3] = {0.0f, 1.0f, 0.5f};
  m.add(A, B, C);
  Scene s(m);
  ref::TreeNode root;
  root.leaf = false;
  root.axis = 0;
  root.split = 0.5f;
  root.below = std::make_unique<ref::TreeNode>();
  root.below->tris = {0};
  root.above = std::make_unique<ref::TreeNode>();
  const std::vector<int64_t> block = ref::writeBlock(root);
  ZvqrSceneContext ctx = s.context();
  ctx.pRoot = reinterpret_cast<const ZvqrKDNode*>(block.data());
  for (float dx : {-1e-8f, -1e-30f, -0.0f, 0.0f, 1e-8f}) {
    SCOPED_TRACE(dx);
    Segments g(1, 1);
    g.o[0] = 0.2f;
    g.o[1] = 0.2f;
    const float d[3] = {dx, 0.0f, 1.0f};
    g.set(0, d, 0);
    g.trace(Segments::kPerRay, ctx);
    EXPECT_EQ(-1, g.mask[0]);
    EXPECT_EQ(0, g.blocker[0]);
    const float dy = 0, dz = 1;
    float tmax = 1.0f;
    int best = -1;
    q4_ownIntersectNearestOccl(g.o, &dx, &dy, &dz, s.rec.data(), ctx.pRoot, &tmax, &best);
    EXPECT_EQ(0, best);
  }
}

// Segments from the origin to (column + 0.5, row + 0.5, -1) over a block of 12 x 4: three tiles.
// In the plane z = -0.5 they pass at half those x, y: X covers tile 0, Y tiles 1 and 2; Z, in
// the plane z = -0.6 and listed first, covers tile 2. Indices: Z 0, Y 1, X 2.
struct CacheCase {
  const char* what;
  std::vector<std::pair<int, int>> inactive;  // (row, column) with mask -1
  bool shortRay;                              // the segment of row 3, column 5 ends above both planes
  std::array<int, 3> want;                    // blocker of the rays of each tile
};

TEST(IntersectAny4, CachedOccluder) {
  Mesh m;
  const float Z[3][3] = {{4.8f, -10, -0.6f}, {4.8f, 30, -0.6f}, {20, -10, -0.6f}};
  const float Y[3][3] = {{2, -10, -0.5f}, {2, 30, -0.5f}, {10, -10, -0.5f}};
  const float X[3][3] = {{-10, -10, -0.5f}, {2, -10, -0.5f}, {2, 30, -0.5f}};
  m.add(Z[0], Z[1], Z[2]);
  m.add(Y[0], Y[1], Y[2]);
  m.add(X[0], X[1], X[2]);
  Scene s(m);
  const CacheCase cases[] = {
      // X from the first active ray of row 3 covers tile 0; tile 1's packets find Y and cache it
      // (row 3 all occluded), which tile 2 then takes before Z.
      {"cache from the representative, then from tile 1", {}, false, {2, 1, 1}},
      // Tile 1's row 3 keeps an unoccluded ray: the cache empties and tile 2's packets find Z first.
      {"cache emptied by tile 1", {}, true, {2, 1, 0}},
      // No active ray among row 3's first four: no cache at the start; tile 0 goes in 4 x 1 packets.
      {"no representative", {{3, 0}, {3, 1}, {3, 2}, {3, 3}}, false, {2, 1, 1}},
      // The first active ray of row 3 is column 3.
      {"representative in column 3", {{3, 0}, {3, 1}, {3, 2}}, false, {2, 1, 1}},
  };
  for (const CacheCase& c : cases) {
    SCOPED_TRACE(c.what);
    Segments g(12, 4);
    for (int r = 0; r < 4; ++r)
      for (int q = 0; q < 12; ++q) {
        const bool shortRay = c.shortRay && r == 3 && q == 5;
        const float d[3] = {q + 0.5f, r + 0.5f, shortRay ? -0.4f : -1.0f};
        g.set(size_t(r) * 12 + q, d, 0);
      }
    for (auto [r, q] : c.inactive) g.mask[size_t(r) * 12 + q] = -1;
    const Segments before = g;
    ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(g.d[0].data()) % 16);
    g.trace(Segments::kFrontEnd, s.context());
    for (size_t i = 0; i < g.size(); ++i) {
      const int q = int(i % 12);
      SCOPED_TRACE("ray " + std::to_string(i));
      if (before.mask[i] < 0 || (c.shortRay && i == 3 * 12 + 5)) {
        EXPECT_EQ(before.mask[i], g.mask[i]);
        EXPECT_EQ(-1, g.blocker[i]);
      } else {
        EXPECT_EQ(-1, g.mask[i]);
        EXPECT_EQ(c.want[q / 4], g.blocker[i]);
      }
    }
    // The per-ray path reports the first triangle in list order; so does the front end when a
    // plane is off alignment.
    Segments p = before;
    p.trace(Segments::kPerRay, s.context());
    rtt::AlignedVector<float> shifted(p.d[1].size() + 1);
    std::copy(before.d[1].begin(), before.d[1].end(), shifted.begin() + 1);
    Segments f = before;
    const float* dir[3] = {f.d[0].data(), shifted.data() + 1, f.d[2].data()};
    const ZvqrSceneContext ctx = s.context();
    q4_zvqrIntersectAnySO_32f(f.o, dir, f.blocker.data(), f.mask.data(), {12, 4}, &ctx);
    for (size_t i = 0; i < g.size(); ++i) {
      const bool hit = p.blocker[i] >= 0;
      EXPECT_EQ(g.mask[i], p.mask[i]) << "ray " << i;
      if (hit) {
        EXPECT_EQ(i % 12 >= 8 ? 0 : i % 12 >= 4 ? 1 : 2, p.blocker[i]) << "ray " << i;
      }
      EXPECT_EQ(p.blocker[i], f.blocker[i]) << "ray " << i;
      EXPECT_EQ(p.mask[i], f.mask[i]) << "ray " << i;
    }
  }
}

// A tile under one triangle: sixteen inactive rays keep their masks and get -1 blockers; masks of
// any size from 0 up are active alike.
TEST(IntersectAny4, MaskValues) {
  Scene s(oneTriangle(-0.5f));
  for (int base : {-1, 0, 20000000}) {
    SCOPED_TRACE(base);
    Segments g(4, 4);
    g.o[0] = g.o[1] = 0.1f;
    const float d[3] = {0, 0, -1};
    for (size_t i = 0; i < g.size(); ++i) g.set(i, d, base < 0 ? base - int(i) : base + int(i));
    g.trace(Segments::kFrontEnd, s.context());
    for (size_t i = 0; i < g.size(); ++i) {
      EXPECT_EQ(base < 0 ? base - int(i) : -1, g.mask[i]);
      EXPECT_EQ(base < 0 ? -1 : 0, g.blocker[i]);
    }
  }
}

// A tree of small leaves over the scene's mesh, every triangle in each leaf its box meets.
rtt::Tree balancedTree(const Scene& s) {
  return rtt::handBuilt(ref::buildBalanced(s.mesh.v.data(), s.mesh.t.data(), s.mesh.count(), rtt::cellOf(s.box), 4, 30));
}

using rtt::kBlocksDivisor;

struct MeshCase {
  int triangles;
  float size;
  int blocks;  // of 64 x 64 segments, divided by kBlocksDivisor
};

// Random shadow segments from a light near the mesh: on robust segments (no crossing near an
// edge or an end) the occluded set is exactly that of the double-precision crossings, and every
// reported blocker crosses its segment. Checked on both paths, the one-leaf tree and a deep balanced one.
TEST(IntersectAnyRandom, MatchesCrossings) {
  const MeshCase meshes[] = {{1, 0.9f, 30}, {30, 0.4f, 100}, {300, 0.12f, 20}, {3000, 0.05f, 2}};
  std::mt19937 rng(4321);
  std::uniform_real_distribution<float> around(-0.5f, 1.5f), inside(0.0f, 1.0f), kind(0.0f, 1.0f);
  long robust[2] = {0, 0}, occluded = 0;
  for (const MeshCase& mc : meshes) {
    Scene s(rtt::randomMesh(rng, mc.triangles, mc.size));
    const rtt::Tree tree = balancedTree(s);
    for (int b = 0; b < std::max(1, mc.blocks / kBlocksDivisor); ++b) {
      ZvqrSceneContext ctx = s.context();
      if (b % 2) ctx.pRoot = tree.root;
      Segments g(64, 64);
      for (float& x : g.o) x = around(rng);
      for (size_t i = 0; i < g.size(); ++i) {
        float d[3];
        const float k = kind(rng);
        for (int a = 0; a < 3; ++a) d[a] = inside(rng) - g.o[a];
        if (k < 0.05f) d[int(kind(rng) * 3) % 3] = 0.0f;  // a component of exactly zero
        const int mask = k > 0.9f ? -1 - int(kind(rng) * 5) : int(kind(rng) * 100);
        g.set(i, d, mask);
      }
      // Per segment, once for both paths: the crossings within the tolerance of it.
      const double tol = 1e-4;
      std::vector<std::vector<ref::Crossing>> near(g.size());
      for (size_t i = 0; i < g.size(); ++i) {
        if (g.mask[i] < 0) continue;
        const double o[3] = {g.o[0], g.o[1], g.o[2]}, d[3] = {g.d[0][i], g.d[1][i], g.d[2][i]};
        for (const ref::Crossing& c : ref::lineCrossings(o, d, s.mesh.v.data(), s.mesh.t.data(), mc.triangles))
          if (c.minWeight > -tol && c.t > -tol && c.t < 1 + tol) near[i].push_back(c);
      }
      for (const auto path : kPaths) {
        SCOPED_TRACE(std::to_string(mc.triangles) + " triangles, block " + std::to_string(b) +
                     (path == Segments::kPerRay ? ", per ray" : ", front end"));
        Segments r = g;
        r.trace(path, ctx);
        for (size_t i = 0; i < r.size(); ++i) {
          if (g.mask[i] < 0) {
            ASSERT_EQ(g.mask[i], r.mask[i]);
            ASSERT_EQ(-1, r.blocker[i]);
            continue;
          }
          bool fragile = false, crossed = false;
          for (const ref::Crossing& c : near[i]) {
            fragile |= c.minWeight < tol || c.t < tol || c.t > 1 - tol;
            crossed |= c.minWeight > 0 && c.t > 0 && c.t < 1;
          }
          if (r.blocker[i] >= 0) {  // the blocker crosses, robust segment or not
            ASSERT_EQ(-1, r.mask[i]) << "ray " << i;
            const auto c = std::find_if(near[i].begin(), near[i].end(),
                                        [&](const ref::Crossing& x) { return x.tri == r.blocker[i]; });
            ASSERT_NE(near[i].end(), c) << "ray " << i << ": blocker " << r.blocker[i] << " does not cross";
          } else {
            ASSERT_EQ(g.mask[i], r.mask[i]) << "ray " << i;
          }
          if (fragile) continue;
          ++robust[path];
          occluded += crossed;
          ASSERT_EQ(crossed, r.blocker[i] >= 0) << "ray " << i;
        }
      }
    }
  }
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_GE(robust[0], 500000);
  EXPECT_GE(robust[1], 500000);
#endif
  EXPECT_GE(occluded, robust[0] / 5);
}

}  // namespace
