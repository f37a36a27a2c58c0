// Steps of the surface-area build called directly: patch cut, clipping to the build box, the
// extremes word, the radix sort and the compaction of hand-made build trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "bits.h"
#include "sah_fixture.h"

namespace {

using zvqr::sah::KDTreeBuildNode;
using zvqr::sah::KDTreePatch;
using Poly = std::vector<std::array<float, 3>>;

TEST(SAHPatchCut, WorkedExamples) {
  struct Case {
    const char* name;
    std::vector<float> v;  // the triangle's vertices
    int axis;
    float x;
    Poly below, above;
    int newVertices;
  };
  const Case cases[] = {
      {"corner at the minimum", {0, 0, 0, 2, 0, 0, 0, 2, 0}, 0, 1.0f,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 2, 0}}, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, 2},
      {"vertex on the plane", {0, 0, 0, 1, 0, 0, 2, 1, 0}, 0, 1.0f,
       {{0, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}}, {{1, 0, 0}, {2, 1, 0}, {1, 0.5f, 0}}, 1},
      // Minimum at position 1 (the earlier of two), maximum at 0: the walks wrap around.
      {"along z", {0, 0, 4, 0, 1, 0, 1, 0, 0}, 2, 1.0f,
       {{0, 1, 0}, {1, 0, 0}, {0.75f, 0, 1}, {0, 0.75f, 1}}, {{0.75f, 0, 1}, {0, 0, 4}, {0, 0.75f, 1}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sat::Context ctx(c.v.data(), 3);
    const KDTreePatch src = ctx.patch(7, {0, 1, 2});
    KDTreePatch below{}, above{};
    ASSERT_EQ(zvqStatusOk, q4_localPatchCut(*ctx.ctx, &src, &below, &above, c.x, c.axis));
    EXPECT_EQ(c.below, ctx.polygon(below));
    EXPECT_EQ(c.above, ctx.polygon(above));
    EXPECT_EQ(7, below.triangle());
    EXPECT_EQ(7, above.triangle());
    EXPECT_EQ(c.newVertices, ctx.ctx->clipTop);
    // The source's array went to the free list of 3 entries.
    EXPECT_EQ(src.verts, ctx.ctx->freeList[3]);
  }
}

TEST(SAHPatchCut, FullClippedStack) {
  const float v[9] = {0, 0, 0, 2, 0, 0, 0, 2, 0};
  // Room for one vertex: the second crossing finds top + 12 not below the end.
  sat::Context ctx(v, 3, 2);
  const KDTreePatch src = ctx.patch(0, {0, 1, 2});
  KDTreePatch below{}, above{};
  EXPECT_EQ(zvqStatusMemLimitReached, q4_localPatchCut(*ctx.ctx, &src, &below, &above, 1.0f, 0));
}

TEST(SAHExtremes, EarliestPositionWinsTies) {
  const float v[9] = {0, 0, 0, 0, 1, 0, 1, 0, 0};
  sat::Context ctx(v, 3);
  const KDTreePatch p = ctx.patch(0, {0, 1, 2});
  EXPECT_EQ(0, zvqr::sah::minPos(p.extremes, 0));
  EXPECT_EQ(2, zvqr::sah::maxPos(p.extremes, 0));
  EXPECT_EQ(0, zvqr::sah::minPos(p.extremes, 1));
  EXPECT_EQ(1, zvqr::sah::maxPos(p.extremes, 1));
  EXPECT_EQ(0, zvqr::sah::minPos(p.extremes, 2));
  EXPECT_EQ(0, zvqr::sah::maxPos(p.extremes, 2));
  EXPECT_EQ(0u, p.extremes >> 30);
}

// Polygon of triangle 0 clipped to the box by the build's patch set-up.
struct ClipResult {
  ZvqStatusCode status;
  int count;
  Poly poly;
  std::vector<uint32_t> handles;
};
ClipResult clip(const std::vector<float>& v, const ZvqrBoundBox_32f& box) {
  sat::Context ctx(v.data(), 3);
  const int tri[4] = {0, 1, 2, 0};
  ClipResult r{};
  int64_t start = -1;
  r.status = q4_localInitPatchesFromTrianglesBB(tri, 1, &box, *ctx.ctx, start, r.count);
  if (r.count == 1) {
    r.poly = ctx.polygon(ctx.patches[start]);
    const uint32_t* a = ctx.ctx->array(ctx.patches[start].verts);
    r.handles.assign(a, a + r.poly.size());
  }
  return r;
}

TEST(SAHClip, KeepsDropsAndCuts) {
  const ZvqrBoundBox_32f unit{0, 0, 0, 1, 1, 1};
  struct Case {
    const char* name;
    std::vector<float> v;
    int count;         // patches made
    int vertices;      // of the polygon
    int callerKept;    // vertices that stay the caller's
  };
  const Case cases[] = {
      {"inside", {0.1f, 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.9f, 0.5f}, 1, 3, 3},
      {"on the face x = 0", {0, 0.1f, 0.1f, 0, 0.9f, 0.1f, 0, 0.1f, 0.9f}, 1, 3, 3},
      {"touching in one vertex", {1, 1, 1, 2, 1, 1, 1, 2, 2}, 0, 0, 0},
      {"touching along an edge", {1, 0, 0, 1, 1, 0, 2, 0.5f, 0.5f}, 0, 0, 0},
      {"outside", {2, 2, 2, 3, 2, 2, 2, 3, 2}, 0, 0, 0},
      {"not a number", {NAN, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.6f, 0.6f}, 0, 0, 0},
      // In the plane x + y + z = 1.5, turned against the cube's hexagonal section.
      {"nine vertices", {1.15f, 0.5f, -0.15f, 0.5f, -0.15f, 1.15f, -0.15f, 1.15f, 0.5f}, 1, 9, 0},
      {"one vertex out", {0.5f, 0.5f, 0.5f, 1.5f, 0.5f, 0.5f, 0.5f, 0.8f, 0.5f}, 1, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipResult r = clip(c.v, unit);
    ASSERT_EQ(zvqStatusOk, r.status);
    ASSERT_EQ(c.count, r.count);
    if (c.count == 0) continue;
    EXPECT_EQ(c.vertices, int(r.poly.size()));
    int kept = 0;
    for (size_t i = 0; i < r.poly.size(); ++i) {
      kept += (r.handles[i] & zvqr::sah::kClippedBit) == 0;
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(r.poly[i][k], 0.0f);
        EXPECT_LE(r.poly[i][k], 1.0f);
      }
    }
    EXPECT_EQ(c.callerKept, kept);
  }
  // Every vertex made by the clip lies on a face and carries its coordinate exactly.
  for (const auto& p : clip({1.15f, 0.5f, -0.15f, 0.5f, -0.15f, 1.15f, -0.15f, 1.15f, 0.5f}, unit).poly) {
    int onFaces = 0;
    for (float x : p) onFaces += x == 0.0f || x == 1.0f;
    EXPECT_GE(onFaces, 1);
  }
}

// Ascending order with -0 before +0 and NaNs by their sign, as a stable sort of the keys.
std::vector<uint32_t> referenceOrder(std::vector<float> v) {
  std::vector<uint32_t> bits(v.size());
  std::transform(v.begin(), v.end(), bits.begin(), [](float x) { return std::bit_cast<uint32_t>(x); });
  auto key = [](uint32_t b) { return (b & 0x80000000u) ? ~b : b | 0x80000000u; };
  std::stable_sort(bits.begin(), bits.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  return bits;
}

TEST(SAHRadixSort, OrdersLikeTheKeys) {
  std::mt19937 rng(5);
  // Wide, narrow (keys differing in 11 or 22 low bits) and constant values.
  struct Range {
    float lo, hi;
  };
  const Range ranges[] = {{-1e4f, 1e4f}, {0.3f, 0.30001f}, {0.3f, 0.31f}, {2.5f, 2.5f}};
  for (const Range r : ranges) {
    for (int n : {1, 2, 320, 321, 5000}) {
      std::uniform_real_distribution<float> u(r.lo, r.hi);
      std::vector<float> v(n);
      for (float& x : v) x = u(rng);
      if (n > 4 && r.lo < 0) {
        v[0] = -0.0f, v[1] = 0.0f, v[2] = std::numeric_limits<float>::infinity(), v[3] = -v[2];
        v[4] = std::bit_cast<float>(0x7fc00001u);
      }
      std::vector<uint32_t> scratch(n);
      const std::vector<uint32_t> want = referenceOrder(v);
      EXPECT_EQ(0, q4_ownRadixSortAccend_32f_j5(v.data(), scratch.data(), uint32_t(n)));
      std::vector<uint32_t> got(n);
      std::transform(v.begin(), v.end(), got.begin(), [](float x) { return std::bit_cast<uint32_t>(x); });
      EXPECT_EQ(want, got) << r.lo << " " << n;
    }
  }
}

// ---- compaction of hand-made build trees ----

struct HandTree {
  sat::Context ctx{nullptr, 0};
  KDTreeBuildNode* node() {
    zvqr::sah::Handle h;
    EXPECT_EQ(zvqStatusOk, zvqr::sah::poolRequest(*ctx.ctx, ctx.ctx->nodePool, 24, h));
    return ctx.ctx->nodes(h);
  }
  KDTreeBuildNode leaf(const std::vector<int32_t>& tris) {
    if (tris.empty()) return {zvqr::sah::kLeafKind, 0, zvqr::sah::kNullHandle};
    zvqr::sah::Handle h;
    EXPECT_EQ(zvqStatusOk, zvqr::sah::poolRequest(*ctx.ctx, ctx.ctx->leafPool, 4 * int64_t(tris.size()), h));
    std::copy(tris.begin(), tris.end(), ctx.ctx->at(ctx.ctx->leafPool, h));
    return {zvqr::sah::kLeafKind, int32_t(tris.size()), h};
  }
  KDTreeBuildNode split(int axis, float x, KDTreeBuildNode below, KDTreeBuildNode above) {
    zvqr::sah::Handle h;
    EXPECT_EQ(zvqStatusOk, zvqr::sah::poolRequest(*ctx.ctx, ctx.ctx->nodePool, 24, h));
    ctx.ctx->nodes(h)[0] = below;
    ctx.ctx->nodes(h)[1] = above;
    return {axis, std::bit_cast<int32_t>(x), h};
  }
  std::vector<uint32_t> compact(KDTreeBuildNode root, int& size) {
    int* tree = nullptr;
    EXPECT_EQ(zvqStatusOk, q4_ownCompactTreeRepresentation(*ctx.ctx, &root, &tree, &size));
    std::vector<uint32_t> words(tree, tree + size / 4);
    q4_zvqrKDTreeFree(tree);
    return words;
  }
};

TEST(SAHCompaction, WorkedExamples) {
  HandTree h;
  struct Case {
    const char* name;
    KDTreeBuildNode root;
    std::vector<uint32_t> words;
  };
  const Case cases[] = {
      {"one triangle", h.leaf({9}), {0x80000009, 0x80000001, 0, 0}},
      {"no triangle", h.leaf({}), {0xfffffff0, 0, 0, 0}},
      {"two triangles", h.leaf({5, 3}), {0x80000003, 0x80000016, 0, 0}},
      {"three far apart", h.leaf({0, 40000, 40001}), {0xfffffff0, 3, 0, 0, 0, 40000, 40001}},
      {"four", h.leaf({4, 3, 2, 1}), {0xfffffff0, 4, 0, 0, 4, 3, 2, 1}},
      {"root along y at 2.5", h.split(1, 2.5f, h.leaf({1}), h.leaf({0})),
       {17, 0x40200000, 0, 0, 0x80000001, 0x80000001, 0x80000000, 0x80000001}},
      // Pairs in pre-order, below subtree first; lists after the last pair in the same order.
      {"nested", h.split(0, 1.0f, h.split(2, 0.5f, h.leaf({1, 2, 3, 4}), h.leaf({})), h.leaf({6, 7, 8, 9})),
       {16, 0x3f800000, 0, 0, 16 | 2, 0x3f000000, 0xffffffd8, 4, 0xfffffff0, 4, 0xffffffe8, 0,
        1, 2, 3, 4, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int size = 0;
    EXPECT_EQ(c.words, h.compact(c.root, size));
    EXPECT_EQ(int(4 * c.words.size()), size);
  }
}

}  // namespace

namespace {

// Two patches at x in [0, 1] and [3, 4] in the box [0, 4] x [0, 1] x [0, 1]. By hand: along x the
// planes at 1 and 3 both cost 2 x (1.5 + 3.5) = 10 (the first stays), along y and z every plane
// costs 18, as much as the leaf; the gain 2 x (18 - 10) = 16 beats the threshold 18 f for quality
// 1 (f = 0.506) but not for quality 0 (f = 5.06); at the depth limit nothing is searched.
TEST(SAHSplitSearch, TwoSeparatedPatches) {
  const float v[18] = {0, 0, 0, 1, 1, 0, 0.5f, 0, 1, 3, 0, 0, 4, 1, 0, 3.5f, 0, 1};
  sat::Context ctx(v, 6);
  float events[12][2];
  for (int i = 0; i < 12; ++i) ctx.ctx->events[i] = events[i];
  const KDTreePatch patches[2] = {ctx.patch(0, {0, 1, 2}), ctx.patch(1, {3, 4, 5})};
  const float box[6] = {0, 0, 0, 4, 1, 1};
  struct Case {
    float quality;
    uint32_t depth;
    int axis;
    float position;
    int left, right;
  };
  const Case cases[] = {{1.0f, 0, 0, 1.0f, 1, 1}, {0.0f, 0, -1, 0, 0, 0}, {1.0f, 7, -1, 0, 0, 0}};
  for (const Case& c : cases) {
    const zvqr::sah::KDTreeSplitCandidate r =
        zvqr::sah::findSplit(*ctx.ctx, patches, 2, box, c.depth, 7, zvqr::sah::qualityFactor(c.quality));
    EXPECT_EQ(c.axis, r.axis) << c.quality;
    if (r.axis < 0) continue;
    EXPECT_EQ(c.position, r.position);
    EXPECT_EQ(c.left, r.left);
    EXPECT_EQ(c.right, r.right);
    EXPECT_EQ(10.0, r.cost);
  }
}

}  // namespace

namespace {

// Pool blocks: 16 MiB each, charged 16 MiB + 20; a request of exactly 16 MiB still fits a fresh
// block, a larger one gets a block of its own charged by the 16 MiB units it spans.
TEST(SAHPool, BlocksAndTheirCharges) {
  constexpr int64_t MiB = 1 << 20, unit = 16 * MiB + 20;
  struct Case {
    const char* name;
    std::vector<int64_t> requests;
    uint64_t budget;
    ZvqStatusCode last;  // status of the last request
    int blocks;
    uint64_t left;
  };
  const Case cases[] = {
      {"one small", {24}, 2 * unit, zvqStatusOk, 1, unit},
      {"small ones share a block", {24, 24, 4000}, unit, zvqStatusOk, 1, 0},
      {"exactly 16 MiB", {16 * MiB}, unit, zvqStatusOk, 1, 0},
      {"16 MiB fills its block", {16 * MiB, 4}, 2 * unit, zvqStatusOk, 2, 0},
      {"the room must stay below the end", {16 * MiB - 4, 4}, 2 * unit, zvqStatusOk, 2, 0},
      {"a block of its own", {16 * MiB + 4}, 2 * unit, zvqStatusOk, 1, 0},
      {"its own block, budget short", {16 * MiB + 4}, 2 * unit - 1, zvqStatusMemLimitReached, 0, 2 * unit - 1},
      {"budget short of a block", {24}, unit - 1, zvqStatusMemLimitReached, 0, unit - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sat::Context ctx(nullptr, 0);
    ctx.ctx->budgetLeft = c.budget;
    ZvqStatusCode st = zvqStatusOk;
    std::vector<zvqr::sah::Handle> got;
    for (int64_t k : c.requests) {
      zvqr::sah::Handle h = zvqr::sah::kNullHandle;
      st = zvqr::sah::poolRequest(*ctx.ctx, ctx.ctx->leafPool, k, h);
      if (st != zvqStatusOk) break;
      got.push_back(h);
      ctx.ctx->at(ctx.ctx->leafPool, h)[k / 4 - 1] = 1;  // the whole room is writable
    }
    EXPECT_EQ(c.last, st);
    EXPECT_EQ(c.blocks, ctx.ctx->leafPool.blockCount);
    EXPECT_EQ(c.left, ctx.ctx->budgetLeft);
    for (size_t i = 1; i < got.size(); ++i) EXPECT_NE(got[i - 1], got[i]);
  }
}

}  // namespace
