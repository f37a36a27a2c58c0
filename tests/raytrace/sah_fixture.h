// Surface-area builds for tests: a build call with its parameters, the checker's root cell, and a
// hand-made build context for calling the build's steps directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "intersect_fixture.h"
#include "raytrace/sah/sah.h"
#include "reference/raytrace_tree_check.h"
#include "vector/zvqs.h"

namespace sat {

struct Params {
  int maxDepth = 50;
  float quality = 1.0f;
  int memLimitMB = 1024;
  const ZvqrBoundBox_32f* box = nullptr;
};

struct Tree {
  std::unique_ptr<int, rtt::TreeDeleter> block;
  int size = 0;
  ZvqStatusCode status = zvqStatusOk;
  const int32_t* words() const { return block.get(); }
  std::vector<int32_t> bytes() const { return {block.get(), block.get() + size / 4}; }
  const ZvqrKDNode* root() const { return reinterpret_cast<const ZvqrKDNode*>(block.get()); }
};

inline Tree build(const rtt::Mesh& m, const Params& p = {}) {
  const ZvqrKDTreeSAHParams params{zvqKDTreeAlgPSAH, p.maxDepth, p.quality, p.memLimitMB, p.box};
  Tree t;
  int* tree = nullptr;
  static const float noVertex[3] = {};
  static const int noTriangle[4] = {};
  t.status = q4_zvqrKDTreeBuildAlloc(&tree, m.v.empty() ? noVertex : m.v.data(), m.t.empty() ? noTriangle : m.t.data(),
                                     int(m.v.size() / 3), m.count(), &t.size, &params);
  if (t.status == zvqStatusOk) t.block.reset(tree);
  return t;
}

// The root cell the build uses: the caller's box, or the vertices' bounding box.
inline ref::CheckBox rootCell(const rtt::Mesh& m, const ZvqrBoundBox_32f* box) {
  ref::CheckBox c{};
  if (box != nullptr) {
    const float lo[3] = {box->minX, box->minY, box->minZ}, hi[3] = {box->maxX, box->maxY, box->maxZ};
    for (int k = 0; k < 3; ++k) c.lo[k] = lo[k], c.hi[k] = hi[k];
    return c;
  }
  for (int k = 0; k < 3; ++k) c.lo[k] = c.hi[k] = m.v.empty() ? 0.0 : m.v[k];
  for (size_t i = 0; i < m.v.size(); ++i) {
    const int k = int(i % 3);
    c.lo[k] = std::min(c.lo[k], double(m.v[i]));
    c.hi[k] = std::max(c.hi[k], double(m.v[i]));
  }
  return c;
}

// Checks the tree over the mesh with a margin of 1e-5 of the root cell's extent.
inline std::string check(const Tree& t, const rtt::Mesh& m, const Params& p, ref::TreeFacts* facts = nullptr) {
  const ref::CheckBox c = rootCell(m, p.box);
  double extent = 0;
  for (int k = 0; k < 3; ++k) extent = std::max(extent, c.hi[k] - c.lo[k]);
  return ref::checkTree(t.words(), t.size, m.v.data(), m.t.data(), m.count(), c, p.maxDepth, 1e-5 * extent + 1e-30,
                        facts);
}

// A build context over caller vertices with small stacks and an unlimited budget.
struct Context {
  zvqr::sah::KDTreeBuildContext* ctx;
  std::vector<float> clip;
  std::vector<zvqr::sah::KDTreePatch> patches;

  explicit Context(const float* vertices, int vertCount, int clipCapacity = 64, int patchCapacity = 64)
      : ctx(new zvqr::sah::KDTreeBuildContext{}), clip(3 * size_t(clipCapacity)), patches(patchCapacity) {
    for (auto& h : ctx->freeList) h = zvqr::sah::kNullHandle;
    ctx->budgetLeft = ctx->limit = uint64_t(1) << 40;
    ctx->vertices = vertices;
    ctx->vertCount = vertCount;
    ctx->clipBase = clip.data();
    ctx->clipEndBytes = 12 * int64_t(clipCapacity);
    ctx->patchBase = patches.data();
    ctx->patchEndBytes = 12 * int64_t(patchCapacity);
  }
  ~Context() {
    for (auto* pool : {&ctx->nodePool, &ctx->leafPool, &ctx->arrayPool})
      for (int i = 0; i < pool->blockCount; ++i) q4_zvqsFree(pool->blocks[i]);
    delete ctx;
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // A patch of triangle t over the given vertex handles.
  zvqr::sah::KDTreePatch patch(int t, const std::vector<uint32_t>& verts) {
    zvqr::sah::Handle h;
    EXPECT_EQ(zvqStatusOk, zvqr::sah::arrayRequest(*ctx, int(verts.size()), h));
    std::memcpy(ctx->array(h), verts.data(), 4 * verts.size());
    return {t << 5 | int(verts.size()), zvqr::sah::extremesWord(*ctx, ctx->array(h), int(verts.size())), h};
  }
  // The polygon of a patch as coordinates.
  std::vector<std::array<float, 3>> polygon(const zvqr::sah::KDTreePatch& p) const {
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < p.count(); ++i) {
      const float* v = ctx->vertex(ctx->array(p.verts)[i]);
      out.push_back({v[0], v[1], v[2]});
    }
    return out;
  }
};

}  // namespace sat
