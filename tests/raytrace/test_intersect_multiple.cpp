// Multiple hits: worked cases, the skip of the triangle just hit, depth 1 against the nearest
// hit, and random rays against the sorted double-precision crossings, on the per-ray kernel and
// through the front end (the 4-wide path for aligned blocks of whole tiles).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "intersect4_fixture.h"
#include "raytrace/intersect_multiple.h"
#include "reference/raytrace_blocks.h"

namespace {

using rtt::Mesh;
using rtt::Scene;

constexpr float kDistSentinel = -3.0f, kWeightSentinel0 = -7.0f, kWeightSentinel1 = -9.0f;

// A block of rays from one origin with depth result layers.
struct Layers {
  int w, h, depth;
  float o[3] = {0, 0, 0};
  rtt::AlignedVector<float> d[3], dist, wt[2];
  rtt::AlignedVector<int> hit;
  Layers(int width, int height, int layers) : w(width), h(height), depth(layers) {
    const size_t n = size_t(std::max(0, w)) * size_t(std::max(0, h));
    for (auto& p : d) p.assign(n, 0.0f);
    dist.assign(n * size_t(std::max(1, depth)), kDistSentinel);
    wt[0].assign(dist.size(), kWeightSentinel0);
    wt[1].assign(dist.size(), kWeightSentinel1);
    hit.assign(dist.size(), 555);
  }
  size_t rays() const { return d[0].size(); }
  size_t at(int layer, size_t i) const { return size_t(layer) * rays() + i; }
  void set(size_t i, const float di[3], float maxDist) {
    for (int a = 0; a < 3; ++a) d[a][i] = di[a];
    dist[i] = maxDist;
  }
  enum Path { kPerRay, kFrontEnd };
  void trace(Path path, const ZvqrSceneContext& ctx) {
    const float* dir[3] = {d[0].data(), d[1].data(), d[2].data()};
    float* weights[2] = {wt[0].data(), wt[1].data()};
    if (path == kPerRay)
      q4_ownIntersectMultipleBlock(o, dir, ctx.pBox, ctx.pRecords, ctx.pRoot, dist.data(), weights, hit.data(), w, h,
                                   depth);
    else
      ASSERT_EQ(zvqStatusOk, q4_zvqrIntersectMultipleSO_32f(o, dir, dist.data(), weights, hit.data(), {w, h, depth},
                                                            &ctx));
  }
};

constexpr Layers::Path kPaths[] = {Layers::kPerRay, Layers::kFrontEnd};

Mesh square(float z, int copies = 1) {
  Mesh m;
  for (int c = 0; c < copies; ++c) {
    const float A[3] = {-1, -1, z}, B[3] = {7, -1, z}, C[3] = {-1, 7, z};
    m.add(A, B, C);
  }
  return m;
}

// Two parallel triangles crossed at t = 2 and t = 5 by rays from the origin along (0, 0, 1).
TEST(IntersectMultiple, TwoPlanes) {
  Mesh m = square(2.0f);
  const Mesh far = square(5.0f);
  m.add(&far.v[0], &far.v[3], &far.v[6]);
  Scene s(m);
  const float dir[3] = {0.25f, 0.5f, 1.0f};
  for (const auto path : kPaths) {
    SCOPED_TRACE(path == Layers::kPerRay ? "per ray" : "front end");
    Layers g(3, 1, 3);  // per-ray path either way
    for (size_t i = 0; i < g.rays(); ++i) g.set(i, dir, 10.0f);
    g.trace(path, s.context());
    for (size_t i = 0; i < g.rays(); ++i) {
      EXPECT_EQ(0, g.hit[g.at(0, i)]);
      EXPECT_EQ(2.0f, g.dist[g.at(0, i)]);
      EXPECT_EQ(1, g.hit[g.at(1, i)]);
      EXPECT_FLOAT_EQ(5.0f, g.dist[g.at(1, i)]);
      // Hit points (0.5, 1) and (1.25, 2.5) in x, y: the weight of B is (x + 1) / 8, of C (y + 1) / 8.
      EXPECT_NEAR(0.5625f, g.wt[0][g.at(0, i)], 1e-6);
      EXPECT_NEAR(0.1875f, g.wt[1][g.at(0, i)], 1e-6);
      EXPECT_NEAR(0.28125f, g.wt[0][g.at(1, i)], 1e-6);
      EXPECT_NEAR(0.28125f, g.wt[1][g.at(1, i)], 1e-6);
      EXPECT_EQ(-1, g.hit[g.at(2, i)]);
      EXPECT_EQ(FLT_MAX, g.dist[g.at(2, i)]);
      EXPECT_EQ(kWeightSentinel0, g.wt[0][g.at(2, i)]);
    }
    // A maximum distance of 1: no hit; layer 0 keeps it, later layers are not written.
    Layers n(1, 1, 3);
    n.set(0, dir, 1.0f);
    n.trace(path, s.context());
    for (int L = 0; L < 3; ++L) EXPECT_EQ(-1, n.hit[n.at(L, 0)]);
    EXPECT_EQ(1.0f, n.dist[0]);
    EXPECT_EQ(kDistSentinel, n.dist[n.at(1, 0)]);
    EXPECT_EQ(kDistSentinel, n.dist[n.at(2, 0)]);
    EXPECT_EQ(kWeightSentinel0, n.wt[0][0]);
    EXPECT_EQ(kWeightSentinel1, n.wt[1][0]);
    // Maximum distance 0 or below: nothing accepted.
    for (float maxDist : {0.0f, -4.0f}) {
      Layers z(1, 1, 2);
      z.set(0, dir, maxDist);
      z.trace(path, s.context());
      EXPECT_EQ(-1, z.hit[0]);
      EXPECT_EQ(maxDist, z.dist[0]);
    }
  }
}

// A 4 x 4 tile before the planes z = 2 and z = 5 (depth 3) on the 4-wide path. Ray 0 misses
// the box; `mixed` turns ray 15 to another octant, so that the tile goes in 4 x 1 packets;
// `unreachable` gives all sixteen rays a maximum distance of 0.
struct TileCase {
  const char* what;
  bool mixed, unreachable;
  float missedLater;  // layer 1 and 2 distance of ray 0
};

TEST(IntersectMultiple4, TilesBeforeTwoPlanes) {
  Mesh m = square(2.0f);
  const Mesh far = square(5.0f);
  m.add(&far.v[0], &far.v[3], &far.v[6]);
  Scene s(m);
  const TileCase cases[] = {
      {"4 x 2 packets: the packet's later layers get 0 where ray 0 no longer searches", false, false, 0.0f},
      {"4 x 1 packets leave them", true, false, kDistSentinel},
      {"a tile out of reach is skipped", false, true, kDistSentinel},
  };
  for (const TileCase& c : cases) {
    SCOPED_TRACE(c.what);
    Layers g(4, 4, 3);
    ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(g.d[0].data()) % 16);
    for (size_t i = 0; i < 16; ++i) {
      const float d[3] = {i == 0 ? 4.0f : 0.05f * float(i % 4), i == 15 && c.mixed ? -0.01f : 0.05f * float(i / 4), 1};
      g.set(i, d, c.unreachable ? 0.0f : 10.0f);
    }
    g.trace(Layers::kFrontEnd, s.context());
    for (size_t i = 0; i < 16; ++i) {
      SCOPED_TRACE("ray " + std::to_string(i));
      if (c.unreachable || i == 0) {
        for (int L = 0; L < 3; ++L) {
          EXPECT_EQ(-1, g.hit[g.at(L, i)]);
          EXPECT_EQ(kWeightSentinel0, g.wt[0][g.at(L, i)]);
        }
        EXPECT_EQ(c.unreachable ? 0.0f : 10.0f, g.dist[i]);
        EXPECT_EQ(c.unreachable ? kDistSentinel : c.missedLater, g.dist[g.at(1, i)]);
        EXPECT_EQ(c.unreachable ? kDistSentinel : c.missedLater, g.dist[g.at(2, i)]);
        continue;
      }
      EXPECT_EQ(0, g.hit[g.at(0, i)]);
      EXPECT_FLOAT_EQ(2.0f, g.dist[g.at(0, i)]);
      EXPECT_EQ(1, g.hit[g.at(1, i)]);
      EXPECT_FLOAT_EQ(5.0f, g.dist[g.at(1, i)]);
      EXPECT_EQ(-1, g.hit[g.at(2, i)]);
      EXPECT_EQ(FLT_MAX, g.dist[g.at(2, i)]);
      EXPECT_EQ(kWeightSentinel1, g.wt[1][g.at(2, i)]);
    }
  }
}

// Empty blocks and depth 0 write nothing.
TEST(IntersectMultiple, EmptyWritesNothing) {
  Scene s(square(2.0f));
  struct Size {
    int w, h, depth;
  };
  for (const Size& z : {Size{0, 4, 2}, Size{4, 0, 2}, Size{4, 4, 0}, Size{4, 4, -1}, Size{-4, 4, 1}})
    for (const auto path : kPaths) {
      Layers g(4, 4, 2);
      const float dir[3] = {0, 0, 1};
      for (size_t i = 0; i < g.rays(); ++i) g.set(i, dir, 10.0f);
      const Layers before = g;
      g.w = z.w;
      g.h = z.h;
      g.depth = z.depth;
      g.trace(path, s.context());
      EXPECT_EQ(before.hit, g.hit);
      EXPECT_EQ(before.dist, g.dist);
    }
}

// Copies of one tilted triangle, met along a direction for which the rounded restart points
// fall short of its plane twice, in the arithmetic of both paths (found by search: the plain
// reference for the per-ray path, the packets' grouping of num and den and their division by a
// reciprocal for the 4-wide path): from there the copy just hit, and the one before it, would be
// met again at a tiny positive distance and are not accepted; each copy is reported once.
TEST(IntersectMultiple, RestartSkipsRecentHits) {
  Mesh m;
  const float A[3] = {-1, -1, 0.1f}, B[3] = {7, -1, 0.3f}, C[3] = {-1, 7, 0.5f};
  m.add(A, B, C);
  const Scene one(m);
  const ZvqrTriangleRecord& R = one.rec[0];
  const int k = (R.flags >> 4) & 3, u = (R.flags >> 2) & 3, v = R.flags & 3;
  auto perRayT = [&](const float S[3], const float d[3]) {
    const std::vector<float> t = ref::crossingDistances(false, S, d, one.rec.data(), 1, 10.0f);
    return t.empty() ? 0.0f : t[0];
  };
  auto packetT = [&](const float S[3], const float d[3]) {  // the crossing only; it lies inside
    const float den = (R.nU * d[u] + d[k]) + R.nV * d[v];
    const float num = ((R.cK - S[k]) + R.nV * (R.cV - S[v])) + R.nU * (R.cU - S[u]);
    return num * (1.0f / den);
  };
  const float o[3] = {0.1f, 0.2f, -0.5f};
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> spread(-0.3f, 0.3f);
  float dir[3] = {0, 0, 0};
  for (int tries = 0; tries < 200000 && dir[2] == 0; ++tries) {
    const float d[3] = {spread(rng), spread(rng), 1.0f};
    bool found = true;
    for (int form = 0; form < 2 && found; ++form) {
      float S[3] = {o[0], o[1], o[2]};
      for (int ahead = 0; ahead < 3 && found; ++ahead) {
        const float t = form == 0 ? perRayT(S, d) : packetT(S, d);
        found = t > 0.0f;
        for (int a = 0; a < 3; ++a) S[a] = S[a] + t * d[a];
      }
    }
    if (found) std::copy(d, d + 3, dir);
  }
  ASSERT_NE(0.0f, dir[2]) << "no direction found whose restart points fall short of the plane";
  for (int copies : {1, 2, 3}) {
    SCOPED_TRACE(copies);
    Mesh mc;
    for (int c = 0; c < copies; ++c) mc.add(A, B, C);
    Scene s(mc);
    for (const auto path : kPaths) {
      // One ray per-ray; through the front end a whole tile of it, in 4 x 2 packets.
      const int side = path == Layers::kPerRay ? 1 : 4;
      Layers g(side, side, 4);
      std::copy(o, o + 3, g.o);
      for (size_t i = 0; i < g.rays(); ++i) g.set(i, dir, 10.0f);
      g.trace(path, s.context());
      for (size_t i = 0; i < g.rays(); ++i)
        for (int L = 0; L < 4; ++L) EXPECT_EQ(L < copies ? L : -1, g.hit[g.at(L, i)]) << "ray " << i << " layer " << L;
    }
  }
}

// A tree of small leaves over the scene's mesh, every triangle in each leaf its box meets.
rtt::Tree balancedTree(const Scene& s) {
  return rtt::handBuilt(ref::buildBalanced(s.mesh.v.data(), s.mesh.t.data(), s.mesh.count(), rtt::cellOf(s.box), 4, 30));
}

using rtt::kBlocksDivisor;

// Rays from a random eye into the unit cube, scaled, a fifth with a short maximum distance.
Layers randomRays(std::mt19937& rng, int w, int h, int depth) {
  std::uniform_real_distribution<float> around(-1.0f, 2.0f), inside(0.0f, 1.0f), scale(0.3f, 5.0f),
      kind(0.0f, 1.0f), shortDist(0.0f, 3.0f);
  Layers g(w, h, depth);
  for (float& x : g.o) x = around(rng);
  for (size_t i = 0; i < g.rays(); ++i) {
    const float sc = scale(rng);
    float d[3];
    for (int a = 0; a < 3; ++a) d[a] = (inside(rng) - g.o[a]) * sc;
    if (kind(rng) < 0.05f) d[int(kind(rng) * 3) % 3] = 0.0f;
    g.set(i, d, kind(rng) < 0.2f ? shortDist(rng) : 1e30f);
  }
  return g;
}

// Layers of each ray below which a 4 x 2 packet of the 4-wide path stored 0 where the ray no
// longer searched: rays of tiles whose sixteen directions share one octant travel in 4 x 2
// packets, and a packet starts a further layer while one of its eight rays found a hit in the last
// (up to the depth). Hit counts are read from the results.
std::vector<int> zeroedLayers(const Layers& in, const Layers& out) {
  std::vector<int> zeroed(in.rays(), 0);
  auto code = [&](size_t i) {
    return (in.d[0][i] < 0 ? 1 : 0) | (in.d[1][i] < 0 ? 2 : 0) | (in.d[2][i] < 0 ? 4 : 0);
  };
  auto hits = [&](size_t i) {
    int h = 0;
    while (h < out.depth && out.hit[out.at(h, i)] >= 0) ++h;
    return h;
  };
  for (int ty = 0; ty < in.h; ty += 4)
    for (int tx = 0; tx < in.w; tx += 4) {
      const size_t first = size_t(ty) * in.w + tx;
      bool coherent = true;
      for (int r = 0; r < 4; ++r)
        for (int q = 0; q < 4; ++q) coherent &= code(first + size_t(r) * in.w + q) == code(first);
      if (!coherent) continue;
      for (int pr = 0; pr < 4; pr += 2) {
        int started = 1;
        for (int r = pr; r < pr + 2; ++r)
          for (int q = 0; q < 4; ++q) started = std::max(started, std::min(in.depth, 1 + hits(first + size_t(r) * in.w + q)));
        for (int r = pr; r < pr + 2; ++r)
          for (int q = 0; q < 4; ++q) zeroed[first + size_t(r) * in.w + q] = started;
      }
    }
  return zeroed;
}

// Depth 1 is the nearest hit: bit for bit the nearest-hit kernel of one origin on the one-leaf
// tree; on a deep tree the same wherever the two nearest crossings are apart.
TEST(IntersectMultipleRandom, DepthOneIsNearestHit) {
  std::mt19937 rng(77);
  for (int n : {1, 40, 400}) {
    Scene s(rtt::randomMesh(rng, n, n < 10 ? 0.8f : 0.15f));
    const rtt::Tree tree = balancedTree(s);
    for (int b = 0; b < std::max(1, 6 / kBlocksDivisor); ++b) {
      ZvqrSceneContext ctx = s.context();
      if (b % 2) ctx.pRoot = tree.root;
      const Layers g = randomRays(rng, 40, 25, 1);
      Layers r = g;
      r.trace(Layers::kPerRay, ctx);
      rtt::Rays want(g.w, g.h);
      for (size_t i = 0; i < g.rays(); ++i) {
        const float d[3] = {g.d[0][i], g.d[1][i], g.d[2][i]};
        want.set(i, g.o, d, g.dist[i]);
      }
      std::copy(g.o, g.o + 3, want.eye);
      std::fill(want.wt[0].begin(), want.wt[0].end(), kWeightSentinel0);
      std::fill(want.wt[1].begin(), want.wt[1].end(), kWeightSentinel1);
      want.trace(false, ctx);
      for (size_t i = 0; i < g.rays(); ++i) {
        if (b % 2) {
          const float d[3] = {g.d[0][i], g.d[1][i], g.d[2][i]};
          std::vector<float> t = ref::crossingDistances(false, g.o, d, s.rec.data(), n, g.dist[i]);
          std::sort(t.begin(), t.end());
          if (t.size() >= 2 && t[1] - t[0] < 1e-4f * std::max(1.0f, t[0])) continue;
        }
        ASSERT_TRUE(rtt::sameHit(want.result(i), {r.dist[i], r.wt[0][i], r.wt[1][i], r.hit[i]}))
            << "ray " << i << ": " << rtt::describe(want.result(i)) << " vs tri " << r.hit[i];
      }
    }
  }
}

// On robust rays (every crossing away from edges, from the start, from the maximum distance and
// from the other crossings) the layers are the sorted crossings beyond the origin, the first
// below the maximum distance; the layer after the last hit holds -1 and FLT_MAX, later layers
// are untouched.
TEST(IntersectMultipleRandom, LayersAreSortedCrossings) {
  struct MeshCase {
    int triangles;
    float size;
    int blocks;  // of 64 x 64 rays, divided by kBlocksDivisor
  };
  const MeshCase meshes[] = {{3, 0.9f, 30}, {30, 0.4f, 100}, {200, 0.2f, 20}, {2000, 0.05f, 2}};
  constexpr int kDepth = 4;
  std::mt19937 rng(2468);
  long robust[2] = {0, 0}, layersChecked = 0;
  for (const MeshCase& mc : meshes) {
    Scene s(rtt::randomMesh(rng, mc.triangles, mc.size));
    const rtt::Tree tree = balancedTree(s);
    for (int b = 0; b < std::max(1, mc.blocks / kBlocksDivisor); ++b) {
      ZvqrSceneContext ctx = s.context();
      if (b % 2) ctx.pRoot = tree.root;
      const Layers g = randomRays(rng, 64, 64, kDepth);
      // Per ray, once for both paths: the crossings ahead sorted by distance, and whether the
      // ray is robust.
      const double tol = 1e-4;
      std::vector<std::vector<ref::Crossing>> ahead(g.rays());
      std::vector<bool> fragile(g.rays(), false);
      for (size_t i = 0; i < g.rays(); ++i) {
        const double o[3] = {g.o[0], g.o[1], g.o[2]}, d[3] = {g.d[0][i], g.d[1][i], g.d[2][i]};
        std::vector<ref::Crossing>& cs = ahead[i];
        for (const ref::Crossing& c : ref::lineCrossings(o, d, s.mesh.v.data(), s.mesh.t.data(), mc.triangles)) {
          if (c.minWeight < -tol || c.t < -tol) continue;
          const double tTol = tol * std::max(1.0, c.t);
          fragile[i] = fragile[i] || c.minWeight < tol || c.t < tol || std::fabs(c.t - g.dist[i]) < tTol;
          if (c.minWeight > 0 && c.t > 0) cs.push_back(c);
        }
        std::sort(cs.begin(), cs.end(), [](const ref::Crossing& a, const ref::Crossing& b) { return a.t < b.t; });
        for (size_t k = 1; k < cs.size(); ++k)
          fragile[i] = fragile[i] || cs[k].t - cs[k - 1].t < tol * std::max(1.0, cs[k].t);
      }
      for (const auto path : kPaths) {
        SCOPED_TRACE(std::to_string(mc.triangles) + " triangles, block " + std::to_string(b) +
                     (path == Layers::kPerRay ? ", per ray" : ", front end"));
        Layers r = g;
        r.trace(path, ctx);
        const std::vector<int> zeroed = path == Layers::kFrontEnd ? zeroedLayers(g, r) : std::vector<int>(g.rays(), 0);
        for (size_t i = 0; i < g.rays(); ++i) {
          if (fragile[i]) continue;
          const std::vector<ref::Crossing>& cs = ahead[i];
          const double maxDist = g.dist[i];
          const double len = std::sqrt(double(g.d[0][i]) * g.d[0][i] + double(g.d[1][i]) * g.d[1][i] +
                                       double(g.d[2][i]) * g.d[2][i]);
          ++robust[path];
          const int hits = cs.empty() || !(cs[0].t < maxDist) ? 0 : std::min<int>(kDepth, int(cs.size()));
          for (int L = 0; L < kDepth; ++L) {
            const size_t e = r.at(L, i);
            if (L < hits) {
              ASSERT_EQ(cs[L].tri, r.hit[e]) << "ray " << i << " layer " << L;
              // num's rounding is absolute in scene units: relative to t or to one unit of length.
              ASSERT_NEAR(cs[L].t, r.dist[e], 1e-4 * std::max(cs[L].t, 1.0 / len)) << "ray " << i << " layer " << L;
              ASSERT_NEAR(cs[L].a, r.wt[0][e], 5e-3) << "ray " << i << " layer " << L;
              ASSERT_NEAR(cs[L].b, r.wt[1][e], 5e-3) << "ray " << i << " layer " << L;
              ++layersChecked;
              continue;
            }
            ASSERT_EQ(-1, r.hit[e]) << "ray " << i << " layer " << L;
            const bool firstEmpty = L == hits && hits > 0;
            const float wantDist = L == 0       ? g.dist[i]
                                   : firstEmpty ? FLT_MAX
                                   : L < zeroed[i] ? 0.0f
                                                   : kDistSentinel;
            ASSERT_EQ(wantDist, r.dist[e]) << "ray " << i << " layer " << L;
            ASSERT_EQ(kWeightSentinel0, r.wt[0][e]) << "ray " << i << " layer " << L;
            ASSERT_EQ(kWeightSentinel1, r.wt[1][e]) << "ray " << i << " layer " << L;
          }
        }
      }
    }
  }
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_GE(robust[0], 500000);
  EXPECT_GE(robust[1], 500000);
#endif
  EXPECT_GE(layersChecked, robust[0] / 2);
}

}  // namespace
