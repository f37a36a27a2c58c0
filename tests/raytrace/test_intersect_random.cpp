// Nearest hit on random meshes: bits against the plain float reference over all records, hits
// against a double-precision solve from the vertices, and the same bits through hand-built trees
// of every leaf encoding as through the simple tree.
#include <gtest/gtest.h>

#include <algorithm>

#include "intersect_fixture.h"
#include "reference/raytrace_blocks.h"

namespace {

using rtt::Rays;
using rtt::Scene;

// Rays of one block: most aimed at the mesh, some along the axes, some in random directions;
// a fifth of them with a short entry distance. The eye form shares r.eye.
void fillRays(std::mt19937& rng, Rays& r, bool mo) {
  std::uniform_real_distribution<float> around(-1.0f, 2.0f), inside(0.0f, 1.0f), unit(-1.0f, 1.0f),
      scale(0.1f, 10.0f), shortDist(0.0f, 4.0f), kind(0.0f, 1.0f);
  for (float& x : r.eye) x = around(rng);
  for (size_t i = 0; i < r.size(); ++i) {
    float o[3], d[3];
    for (int a = 0; a < 3; ++a) o[a] = mo ? around(rng) : r.eye[a];
    const float k = kind(rng);
    if (k < 0.7f) {
      const float s = scale(rng);
      for (int a = 0; a < 3; ++a) d[a] = (inside(rng) - o[a]) * s;
    } else if (k < 0.85f) {
      const int axis = int(kind(rng) * 3) % 3;
      d[0] = d[1] = d[2] = 0.0f;
      d[axis] = (kind(rng) < 0.5f ? -1.0f : 1.0f) * scale(rng);
      if (mo)  // start where an axis ray can meet the mesh
        for (int a = 0; a < 3; ++a)
          if (a != axis) o[a] = inside(rng);
    } else {
      for (float& x : d) x = unit(rng);
    }
    r.set(i, o, d, kind(rng) < 0.2f ? shortDist(rng) : 1e30f);
  }
}

struct MeshCase {
  int triangles;
  float size;
  int blocks;  // of 40 x 25 rays in each form
};

// Every ray: the same bits as the plain reference; unambiguous rays: the same triangle, distance
// and weights as the double solve.
TEST(IntersectNearestRandom, MatchesReferences) {
  const MeshCase meshes[] = {{1, 0.9f, 13}, {2, 0.7f, 13}, {100, 0.25f, 13}, {1000, 0.08f, 13}, {5, 0.5f, 2},
                             {7, 0.5f, 2},  {13, 0.4f, 2}};
  std::mt19937 rng(1234);
  long compared = 0, exactChecked = 0, hits = 0;
  for (const MeshCase& mc : meshes) {
    Scene s(rtt::randomMesh(rng, mc.triangles, mc.size));
    const ZvqrSceneContext ctx = s.context();
    for (int b = 0; b < mc.blocks; ++b) {
      for (bool mo : {false, true}) {
        SCOPED_TRACE(std::to_string(mc.triangles) + " triangles, block " + std::to_string(b) + (mo ? " MO" : " eye"));
        Rays r(40, 25);
        fillRays(rng, r, mo);
        const Rays before = r;
        r.trace(mo, ctx);
        for (size_t i = 0; i < r.size(); ++i) {
          float o[3], d[3];
          before.origin(i, o, mo);
          before.direction(i, d);
          const ref::Hit want =
              ref::nearestAllRecords(mo, o, d, s.box, s.rec.data(), s.mesh.count(), before.entry(i));
          const ref::Hit got = r.result(i);
          ASSERT_TRUE(rtt::sameHit(want, got)) << "ray " << i << ": " << rtt::describe(want) << " vs "
                                               << rtt::describe(got);
          ++compared;

          const double od[3] = {o[0], o[1], o[2]}, dd[3] = {d[0], d[1], d[2]};
          const ref::ExactHit e = ref::nearestExact(od, dd, before.dist[i], s.mesh.v.data(), s.mesh.t.data(),
                                                    s.mesh.count(), 1e-4);
          if (e.ambiguous) continue;
          if (e.tri >= 0 && (e.edge < 1e-4 || e.second - e.t < 1e-5 * std::max(1.0, e.t))) continue;
          ++exactChecked;
          ASSERT_EQ(e.tri, got.tri) << "ray " << i << " t " << e.t;
          if (e.tri < 0) continue;
          ++hits;
          // Relative to the larger of t and one unit of length along the ray: num is formed from
          // coordinates of magnitude about 1, so its rounding error is absolute in scene units and
          // a hit a thousandth of a unit from the origin may be off by 1e-4 relative to t.
          const double len = std::sqrt(dd[0] * dd[0] + dd[1] * dd[1] + dd[2] * dd[2]);
          EXPECT_NEAR(e.t, got.dist, 1e-5 * std::max(e.t, 1.0 / len)) << "ray " << i;
          EXPECT_NEAR(e.a, got.wA, 1e-4) << "ray " << i;
          EXPECT_NEAR(e.b, got.wB, 1e-4) << "ray " << i;
        }
      }
    }
  }
  EXPECT_GE(compared, 100000);
  EXPECT_GE(exactChecked, compared * 9 / 10);
  EXPECT_GE(hits, compared / 4);
}

// Hand-built trees list each triangle in every leaf its box meets, so the nearest hit is the
// same: bit for bit, except where two crossings are so close that the order of tests decides.
TEST(IntersectNearestRandom, TreeIndependence) {
  std::mt19937 rng(99);
  ref::BlockStats total;
  int deepest = 0;
  for (int n : {60, 400}) {
    Scene s(rtt::randomMesh(rng, n, n < 100 ? 0.15f : 0.1f));
    const ref::Cell cell{{s.box.minX, s.box.minY, s.box.minZ}, {s.box.maxX, s.box.maxY, s.box.maxZ}};
    std::vector<std::unique_ptr<ref::TreeNode>> trees;
    trees.push_back(ref::buildBalanced(s.mesh.v.data(), s.mesh.t.data(), n, cell, 3, 24));
    trees.push_back(ref::buildBalanced(s.mesh.v.data(), s.mesh.t.data(), n, cell, 12, 40));
    trees.push_back(ref::buildChain(s.mesh.v.data(), s.mesh.t.data(), n, cell, 50));
    std::vector<std::vector<int64_t>> blocks;
    for (const auto& tree : trees) {
      ref::BlockStats st;
      blocks.push_back(ref::writeBlock(*tree, &st));
      ASSERT_LE(st.maxInteriorDepth, 50);
      deepest = std::max(deepest, st.maxInteriorDepth);
      total.empty += st.empty;
      total.inlineEmpty += st.inlineEmpty;
      total.inline1 += st.inline1;
      total.inline2 += st.inline2;
      total.inline3 += st.inline3;
      total.general += st.general;
    }
    for (bool mo : {false, true}) {
      for (int b = 0; b < 3; ++b) {
        Rays viaSimple(40, 25);
        fillRays(rng, viaSimple, mo);
        const Rays before = viaSimple;
        viaSimple.trace(mo, s.context());
        // Rays whose two nearest crossings are too close for the order of tests not to matter.
        std::vector<bool> skip(before.size());
        for (size_t i = 0; i < before.size(); ++i) {
          float o[3], d[3];
          before.origin(i, o, mo);
          before.direction(i, d);
          std::vector<float> t = ref::crossingDistances(mo, o, d, s.rec.data(), s.mesh.count(), before.dist[i]);
          std::sort(t.begin(), t.end());
          skip[i] = t.size() >= 2 && t[1] - t[0] < 1e-4f * std::max(1.0f, t[0]);
        }
        EXPECT_LE(std::count(skip.begin(), skip.end(), true), long(before.size() / 10));
        for (size_t k = 0; k < blocks.size(); ++k) {
          SCOPED_TRACE(std::to_string(n) + " triangles, tree " + std::to_string(k) + (mo ? " MO" : " eye"));
          Rays viaTree = before;
          ZvqrSceneContext ctx = s.context();
          ctx.pRoot = reinterpret_cast<const ZvqrKDNode*>(blocks[k].data());
          viaTree.trace(mo, ctx);
          for (size_t i = 0; i < before.size(); ++i) {
            if (skip[i]) continue;
            ASSERT_TRUE(rtt::sameHit(viaSimple.result(i), viaTree.result(i)))
                << "ray " << i << ": " << rtt::describe(viaSimple.result(i)) << " vs "
                << rtt::describe(viaTree.result(i));
          }
        }
      }
    }
  }
  EXPECT_EQ(50, deepest);
  EXPECT_GT(total.empty, 0);
  EXPECT_GT(total.inlineEmpty, 0);
  EXPECT_GT(total.inline1, 0);
  EXPECT_GT(total.inline2, 0);
  EXPECT_GT(total.inline3, 0);
  EXPECT_GT(total.general, 0);
}

}  // namespace
