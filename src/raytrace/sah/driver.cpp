// Driver of the surface-area build: admission against the memory limit, working memory, the
// scene box, the patches (clipped to the caller's box when one is given), the root, the
// subdivision and the compaction.
#include <cstring>
#include <utility>

#include "raytrace/sah/sah.h"
#include "vector/zvqs.h"

using namespace zvqr::sah;

namespace {

// All working memory of one build; the destructor gives back whatever is still held.
struct Working {
  KDTreeBuildContext* ctx = nullptr;

  ~Working() {
    if (ctx == nullptr) return;
    releaseEarly();
    releasePool(ctx->nodePool);
    releasePool(ctx->leafPool);
    q4_zvqsFree(ctx);
  }
  static void releasePool(KDTreePool& pool) {
    for (int i = 0; i < pool.blockCount; ++i) q4_zvqsFree(pool.blocks[i]);
    pool.blockCount = 0;
  }
  // What the finished tree no longer refers to: vertex arrays, both stacks, the event arrays.
  void releaseEarly() {
    releasePool(ctx->arrayPool);
    q4_zvqsFree(ctx->patchBase);
    q4_zvqsFree(ctx->clipBase);
    ctx->patchBase = nullptr;
    ctx->clipBase = nullptr;
    for (float*& e : ctx->events) {
      q4_zvqsFree(e);
      e = nullptr;
    }
  }
};

void charge(KDTreeBuildContext& ctx, int64_t bytes) {
  ctx.budgetLeft = ctx.budgetLeft > uint64_t(bytes) ? ctx.budgetLeft - uint64_t(bytes) : 0;
}

// Stack of (bytes rounded down to a multiple of 16 MiB) + 16 MiB.
int64_t stackBytes(int64_t bytes) { return bytes / kBlockBytes * kBlockBytes + kBlockBytes; }

ZvqStatusCode allocStack(KDTreeBuildContext& ctx, int64_t bytes, void*& base) {
  if (bytes > INT32_MAX) return zvqStatusNoMemory;
  base = q4_zvqsMalloc_8u(int(bytes));
  if (base == nullptr) return zvqStatusNoMemory;
  charge(ctx, bytes);
  return zvqStatusOk;
}

bool takePatches(KDTreeBuildContext& ctx, int64_t count, KDTreePatch*& room) {
  if ((ctx.patchTop + count) * 12 >= ctx.patchEndBytes) return false;
  room = ctx.patchBase + ctx.patchTop;
  ctx.patchTop += count;
  return true;
}

// Bounding box of the vertices, the first vertex giving the start values; zero without vertices.
void sceneBox(const float* v, int count, float box[6]) {
  for (int k = 0; k < 6; ++k) box[k] = 0.0f;
  if (count == 0) return;
  for (int k = 0; k < 3; ++k) box[k] = box[3 + k] = v[k];
  for (int i = 1; i < count; ++i)
    for (int k = 0; k < 3; ++k) {
      const float x = v[3 * int64_t(i) + k];
      if (x < box[k]) box[k] = x;
      if (x > box[3 + k]) box[3 + k] = x;
    }
}

// Patches of the whole triangles, in triangle order.
ZvqStatusCode initPatches(KDTreeBuildContext& ctx, int& count) {
  const int n = ctx.triCount;
  KDTreePatch* p = nullptr;
  if (!takePatches(ctx, n, p)) return zvqStatusMemLimitReached;
  for (int t = 0; t < n; ++t) {
    Handle h;
    if (const ZvqStatusCode st = arrayRequest(ctx, 3, h); st != zvqStatusOk) return st;
    uint32_t* a = ctx.array(h);
    for (int j = 0; j < 3; ++j) a[j] = uint32_t(ctx.triangles[4 * int64_t(t) + j]);
    p[t] = {t << 5 | 3, extremesWord(ctx, a, 3), h};
  }
  count = n;
  return zvqStatusOk;
}

// A polygon vertex while clipping: its coordinates and its caller index, or kNullHandle when new.
struct ClipVertex {
  float p[3];
  uint32_t index;
};

// Crossing of the edge g -> m with the plane at coordinate `plane` on axis i.
ClipVertex crossing(const ClipVertex& g, const ClipVertex& m, int i, float plane) {
  const double s = (double(plane) - g.p[i]) / (double(m.p[i]) - g.p[i]);
  ClipVertex c;
  for (int k = 0; k < 3; ++k) c.p[k] = float(g.p[k] + (double(m.p[k]) - g.p[k]) * s);
  c.p[i] = plane;
  c.index = kNullHandle;
  return c;
}

// One Sutherland-Hodgman pass against the slab [lo, hi] of axis i; returns the new count, or -1
// when the polygon would exceed the vertex limit.
int clipSlab(const ClipVertex* in, int n, ClipVertex* out, int i, float lo, float hi) {
  int m = 0;
  auto put = [&](const ClipVertex& v) {
    if (m < kMaxPolygon + 1) out[m] = v;
    ++m;
  };
  for (int j = 0; j < n; ++j) {
    const ClipVertex& g = in[j];
    const ClipVertex& nx = in[j + 1 == n ? 0 : j + 1];
    const float gi = g.p[i], mi = nx.p[i];
    if (gi >= lo && gi <= hi) put(g);
    if (gi < mi) {
      if (gi < lo && lo < mi) put(crossing(g, nx, i, lo));
      if (gi < hi && hi < mi) put(crossing(g, nx, i, hi));
    } else {
      if (mi < hi && hi < gi) put(crossing(g, nx, i, hi));
      if (mi < lo && lo < gi) put(crossing(g, nx, i, lo));
    }
  }
  return m > kMaxPolygon ? -1 : m;
}

}  // namespace

ZvqStatusCode q4_localInitPatchesFromTrianglesBB(const int* pTriangles, int triCount,
                                                 const ZvqrBoundBox_32f* pBox,
                                                 KDTreeBuildContext& ctx, int64_t& listStart,
                                                 int& count) {
  const float lo[3] = {pBox->minX, pBox->minY, pBox->minZ};
  const float hi[3] = {pBox->maxX, pBox->maxY, pBox->maxZ};
  listStart = ctx.patchTop;
  count = 0;
  for (int t = 0; t < triCount; ++t) {
    ClipVertex bufA[kMaxPolygon + 1], bufB[kMaxPolygon + 1];
    ClipVertex* cur = bufA;
    ClipVertex* nxt = bufB;
    for (int j = 0; j < 3; ++j) {
      const uint32_t idx = uint32_t(pTriangles[4 * int64_t(t) + j]);
      std::memcpy(cur[j].p, ctx.vertices + 3 * int64_t(idx), 12);
      cur[j].index = idx;
    }
    int n = 3;
    for (int i = 0; i < 3 && n >= 3; ++i) {
      n = clipSlab(cur, n, nxt, i, lo[i], hi[i]);
      if (n < 0) return zvqStatusInternalMismatch;
      std::swap(cur, nxt);
    }
    if (n < 3) continue;

    Handle h;
    if (const ZvqStatusCode st = arrayRequest(ctx, n, h); st != zvqStatusOk) return st;
    uint32_t* a = ctx.array(h);
    for (int j = 0; j < n; ++j) {
      if (cur[j].index != kNullHandle)
        a[j] = cur[j].index;
      else if (!pushClipped(ctx, cur[j].p, a[j]))
        return zvqStatusMemLimitReached;
    }
    KDTreePatch* p = nullptr;
    if (!takePatches(ctx, 1, p)) return zvqStatusMemLimitReached;
    *p = {t << 5 | n, extremesWord(ctx, a, n), h};
    ++count;
  }
  return zvqStatusOk;
}

ZvqStatusCode q4_ownKDTBldPSAH_ML(const float* pVertices, const int* pTriangles, int vertCount,
                                  int triCount, int** ppTree, int* pTreeSize, float quality,
                                  uint32_t maxDepth, uint64_t memLimit, const ZvqrBoundBox_32f* pBox) {
  // (t << 5) | n must hold every triangle index.
  if (triCount > kMaxTriangles) return zvqStatusNoMemory;
  const uint64_t need = 12 * uint64_t(vertCount) + 84 * uint64_t(triCount) + kAdmissionBase;
  if (need > memLimit) return zvqStatusNoMemory;

  Working w;
  w.ctx = reinterpret_cast<KDTreeBuildContext*>(
      q4_zvqsMalloc_32s(int((sizeof(KDTreeBuildContext) + 3) / 4)));
  if (w.ctx == nullptr) return zvqStatusNoMemory;
  KDTreeBuildContext& ctx = *w.ctx;
  std::memset(&ctx, 0, sizeof ctx);
  for (Handle& h : ctx.freeList) h = kNullHandle;
  ctx.limit = memLimit;
  ctx.budgetLeft = memLimit - kContextCharge;
  ctx.vertices = pVertices;
  ctx.vertCount = vertCount;
  ctx.triangles = pTriangles;
  ctx.triCount = triCount;

  if (triCount > 0)
    for (float*& e : ctx.events) {
      e = reinterpret_cast<float*>(q4_zvqsMalloc_32s(triCount));
      if (e == nullptr) return zvqStatusNoMemory;
      charge(ctx, 4 * int64_t(triCount));
    }
  void* base = nullptr;
  ctx.patchEndBytes = stackBytes(36 * int64_t(triCount));
  if (const ZvqStatusCode st = allocStack(ctx, ctx.patchEndBytes, base); st != zvqStatusOk) return st;
  ctx.patchBase = static_cast<KDTreePatch*>(base);
  ctx.clipEndBytes = stackBytes(48 * int64_t(vertCount));
  if (const ZvqStatusCode st = allocStack(ctx, ctx.clipEndBytes, base); st != zvqStatusOk) return st;
  ctx.clipBase = static_cast<float*>(base);

  float box[6];
  if (pBox != nullptr)
    std::memcpy(box, pBox, sizeof box);
  else
    sceneBox(pVertices, vertCount, box);

  int count = 0;
  int64_t listStart = 0;
  ZvqStatusCode st = pBox != nullptr
                         ? q4_localInitPatchesFromTrianglesBB(pTriangles, triCount, pBox, ctx, listStart, count)
                         : initPatches(ctx, count);
  if (st != zvqStatusOk) return st;

  Handle rootSlot;
  if ((st = poolRequest(ctx, ctx.nodePool, 24, rootSlot)) != zvqStatusOk) return st;
  KDTreeBuildNode* root = ctx.nodes(rootSlot);
  *root = {kLeafKind, count, Handle(listStart)};
  if (count > 0 && (st = q4_ownOptimizationPSAH(ctx, root, quality, maxDepth, box)) != zvqStatusOk) return st;
  w.releaseEarly();
  return q4_ownCompactTreeRepresentation(ctx, root, ppTree, pTreeSize);
}
