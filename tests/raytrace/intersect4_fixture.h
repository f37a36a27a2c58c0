// Shared pieces of the 4-wide nearest-hit tests: the table of tree sources, the per-ray kernels
// called directly, the packets that the tiling rules form, and the robust-ray filter.
#pragma once

#include <optional>

#include "intersect_fixture.h"
#include "reference/raytrace_blocks.h"

namespace rtt {

// A tree block for a scene, owned here; a null root when the source cannot build one yet.
struct Tree {
  std::vector<int64_t> words;
  std::unique_ptr<int, TreeDeleter> built;
  const ZvqrKDNode* root = nullptr;
};

struct TreeSource {
  const char* name;
  std::function<Tree(const Scene&)> build;
  int share;  // of the rays in tests that spread a budget over the sources
};

inline ref::Cell cellOf(const ZvqrBoundBox_32f& b) {
  return {{b.minX, b.minY, b.minZ}, {b.maxX, b.maxY, b.maxZ}};
}

inline Tree handBuilt(std::unique_ptr<ref::TreeNode> t) {
  Tree r;
  r.words = ref::writeBlock(*t);
  r.root = reinterpret_cast<const ZvqrKDNode*>(r.words.data());
  return r;
}

// The library's surface-area build; no root while it is not provided.
inline Tree sahTree(const Scene& s) {
  Tree r;
  const ZvqrKDTreeSAHParams params{zvqKDTreeAlgPSAH, 40, 1.0f, 256, nullptr};
  int* block = nullptr;
  int size = 0;
  if (q4_zvqrKDTreeBuildAlloc(&block, s.mesh.v.data(), s.mesh.t.data(), int(s.mesh.v.size() / 3), s.mesh.count(),
                              &size, &params) == zvqStatusOk) {
    r.built.reset(block);
    r.root = reinterpret_cast<const ZvqrKDNode*>(block);
  }
  return r;
}

// Every tree the packet tests run through.
inline const std::vector<TreeSource>& treeSources() {
  static const std::vector<TreeSource> sources = {
      {"simple", [](const Scene& s) { Tree t; t.root = s.root; return t; }, 1},
      {"median, leaves of 3",
       [](const Scene& s) {
         return handBuilt(ref::buildBalanced(s.mesh.v.data(), s.mesh.t.data(), s.mesh.count(), cellOf(s.box), 3, 24));
       },
       1},
      {"median, leaves of 12",
       [](const Scene& s) {
         return handBuilt(ref::buildBalanced(s.mesh.v.data(), s.mesh.t.data(), s.mesh.count(), cellOf(s.box), 12, 40));
       },
       1},
      {"chain of 50", [](const Scene& s) {
         return handBuilt(ref::buildChain(s.mesh.v.data(), s.mesh.t.data(), s.mesh.count(), cellOf(s.box), 50));
       }, 1},
      {"surface area", sahTree, 2},
  };
  return sources;
}

// The per-ray kernel of one form over the whole block, whatever its shape.
inline void tracePerRay(bool mo, Rays& r, const ZvqrSceneContext& s) {
  const float* dir[3] = {r.d[0].data(), r.d[1].data(), r.d[2].data()};
  float* weights[2] = {r.wt[0].data(), r.wt[1].data()};
  const float* org[3] = {r.o[0].data(), r.o[1].data(), r.o[2].data()};
  if (mo)
    q4_ownIntersectBlock(org, dir, s.pBox, s.pRecords, s.pRoot, r.dist.data(), weights, r.hit.data(), r.w, r.h);
  else
    q4_ownIntersectEyeBlock(r.eye, dir, s.pBox, s.pRecords, s.pRoot, r.dist.data(), weights, r.hit.data(), r.w, r.h);
}

// The packet each ray of a block of whole 4 x 4 tiles belongs to: a tile whose 16 direction
// octants agree makes two packets of two rows; any other one packet per row and octant.
class PacketMap {
 public:
  explicit PacketMap(const Rays& r) : id_(r.size()) {
    auto octant = [&](size_t i) {
      return (r.d[0][i] < 0 ? 1 : 0) | (r.d[1][i] < 0 ? 2 : 0) | (r.d[2][i] < 0 ? 4 : 0);
    };
    int next = 0;
    for (int ty = 0; ty < r.h; ty += 4)
      for (int tx = 0; tx < r.w; tx += 4) {
        auto at = [&](int row, int col) { return size_t(ty + row) * r.w + tx + col; };
        bool coherent = true;
        for (int k = 0; k < 16; ++k) coherent = coherent && octant(at(k / 4, k % 4)) == octant(at(0, 0));
        for (int row = 0; row < 4; ++row)
          for (int col = 0; col < 4; ++col)
            id_[at(row, col)] = coherent ? next + row / 2 : next + 2 + row * 8 + octant(at(row, col));
        next += 2 + 32;
      }
    count_ = size_t(next);
  }
  size_t of(size_t i) const { return size_t(id_[i]); }
  size_t count() const { return count_; }

 private:
  std::vector<int> id_;
  size_t count_ = 0;
};

// The double-precision nearest hit of a robust ray, or nothing: every direction component of
// magnitude 1e-6 or more, and either no crossing near the range or an edge, or a nearest crossing
// with all weights >= 1e-4 and the next one at least 1e-4 t further on.
inline std::optional<ref::ExactHit> robust(const Scene& s, const float o[3], const float d[3], float maxDist) {
  for (int a = 0; a < 3; ++a)
    if (!(std::fabs(d[a]) >= 1e-6f)) return std::nullopt;
  const double od[3] = {o[0], o[1], o[2]}, dd[3] = {d[0], d[1], d[2]};
  const ref::ExactHit e = ref::nearestExact(od, dd, maxDist, s.mesh.v.data(), s.mesh.t.data(), s.mesh.count(), 1e-4);
  if (e.ambiguous) return std::nullopt;
  if (e.tri >= 0 && (e.edge < 1e-4 || e.second - e.t < 1e-4 * e.t)) return std::nullopt;
  return e;
}

// What one ray must end with: a hit's distance and weights within 1e-5 (analytic values), every
// output of a ray without a hit bit for bit.
struct Expect4 {
  int tri;
  float dist, wA, wB;
};

inline void expectResult(const Expect4& e, const ref::Hit& got) {
  EXPECT_EQ(e.tri, got.tri);
  if (e.tri >= 0) {
    EXPECT_NEAR(e.dist, got.dist, 1e-5 * e.dist);
    EXPECT_NEAR(e.wA, got.wA, 1e-5);
    EXPECT_NEAR(e.wB, got.wB, 1e-5);
    return;
  }
  EXPECT_TRUE(sameHit({e.dist, e.wA, e.wB, e.tri}, got)) << describe(got);
}

}  // namespace rtt
