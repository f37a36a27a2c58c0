// Working memory of the surface-area build: pool blocks, free lists of vertex-handle arrays, the
// clipped-vertex stack and the extremes word of a polygon.
#include <cstring>

#include "raytrace/sah/sah.h"
#include "vector/zvqs.h"

namespace zvqr::sah {

namespace {

// Extremes-word entries of the polygon positions 0 to 9: per axis x, y, z and a zero fourth.
struct ExtremesTable {
  uint32_t row[10][4];
};
constexpr ExtremesTable makeTable(int shift) {
  ExtremesTable t{};
  for (uint32_t k = 0; k < 10; ++k)
    for (int a = 0; a < 3; ++a) t.row[k][a] = k << (shift + 5 * a);
  return t;
}
constexpr ExtremesTable min_imsk_A = makeTable(15);
constexpr ExtremesTable max_imsk_A = makeTable(0);

}  // namespace

ZvqStatusCode poolRequest(KDTreeBuildContext& ctx, KDTreePool& pool, int64_t k, Handle& out) {
  if (pool.blockCount > 0 && pool.lastTop + k < pool.lastEnd) {
    out = Handle(pool.blockCount - 1) << kOffsetBits | Handle(pool.lastTop / 4);
    pool.lastTop += k;
    return zvqStatusOk;
  }
  // A request larger than a block gets a block of its own, charged by the 16 MiB units it spans.
  const int64_t units = k > kBlockBytes ? (k + kBlockBytes - 1) / kBlockBytes : 1;
  const uint64_t charge = uint64_t(units) * uint64_t(kBlockCharge);
  if (ctx.budgetLeft < charge || pool.blockCount == kMaxPoolBlocks) return zvqStatusMemLimitReached;
  const int64_t bytes = k > kBlockBytes ? k : kBlockBytes;
  if (bytes > INT32_MAX) return zvqStatusNoMemory;
  uint8_t* buf = q4_zvqsMalloc_8u(int(bytes));
  if (buf == nullptr) return zvqStatusNoMemory;
  ctx.budgetLeft -= charge;
  pool.blocks[pool.blockCount] = reinterpret_cast<int32_t*>(buf);
  out = Handle(pool.blockCount) << kOffsetBits;
  ++pool.blockCount;
  pool.lastTop = k;
  pool.lastEnd = bytes;
  return zvqStatusOk;
}

ZvqStatusCode arrayRequest(KDTreeBuildContext& ctx, int n, Handle& out) {
  Handle& head = ctx.freeList[n];
  if (head != kNullHandle) {
    out = head;
    head = *ctx.array(head);
    return zvqStatusOk;
  }
  return poolRequest(ctx, ctx.arrayPool, 4 * int64_t(n), out);
}

void arrayRelease(KDTreeBuildContext& ctx, Handle h, int n) {
  *ctx.array(h) = ctx.freeList[n];
  ctx.freeList[n] = h;
}

bool pushClipped(KDTreeBuildContext& ctx, const float v[3], uint32_t& handle) {
  if ((ctx.clipTop + 1) * 12 >= ctx.clipEndBytes) return false;
  std::memcpy(ctx.clipBase + 3 * ctx.clipTop, v, 12);
  handle = kClippedBit | uint32_t(ctx.clipTop);
  ++ctx.clipTop;
  return true;
}

uint32_t extremesWord(const KDTreeBuildContext& ctx, const uint32_t* verts, int n) {
  float lo[3], hi[3];
  int loPos[3] = {0, 0, 0}, hiPos[3] = {0, 0, 0};
  const float* v0 = ctx.vertex(verts[0]);
  for (int k = 0; k < 3; ++k) lo[k] = hi[k] = v0[k];
  for (int i = 1; i < n; ++i) {
    const float* v = ctx.vertex(verts[i]);
    for (int k = 0; k < 3; ++k) {
      if (v[k] < lo[k]) lo[k] = v[k], loPos[k] = i;
      if (v[k] > hi[k]) hi[k] = v[k], hiPos[k] = i;
    }
  }
  uint32_t e = 0;
  for (int k = 0; k < 3; ++k) e |= min_imsk_A.row[loPos[k]][k] | max_imsk_A.row[hiPos[k]][k];
  return e;
}

}  // namespace zvqr::sah
