// Cut of a convex patch polygon by an axis-aligned plane into its pieces below and above.
#include "raytrace/sah/sah.h"

using namespace zvqr::sah;

namespace {

// Vertex list of one piece; more than a patch may hold is a mismatch, found when it is stored.
struct Piece {
  uint32_t v[kMaxPolygon + 1];
  int n = 0;
  void push(uint32_t h) {
    if (n <= kMaxPolygon) v[n] = h;
    ++n;
  }
};

// New vertex on the edge from vertex `from` to vertex `to` where coordinate k equals x.
bool crossing(KDTreeBuildContext& ctx, uint32_t from, uint32_t to, float x, int k, uint32_t& out) {
  const float* p = ctx.vertex(from);
  const float* q = ctx.vertex(to);
  const double s = (double(x) - p[k]) / (double(q[k]) - p[k]);
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = float(p[i] + (double(q[i]) - p[i]) * s);
  c[k] = x;
  return pushClipped(ctx, c, out);
}

ZvqStatusCode store(KDTreeBuildContext& ctx, const Piece& piece, int32_t word0, KDTreePatch* dst) {
  Handle h;
  if (const ZvqStatusCode st = arrayRequest(ctx, piece.n, h); st != zvqStatusOk) return st;
  uint32_t* a = ctx.array(h);
  for (int i = 0; i < piece.n; ++i) a[i] = piece.v[i];
  *dst = {(word0 & ~31) | piece.n, extremesWord(ctx, a, piece.n), h};
  return zvqStatusOk;
}

}  // namespace

ZvqStatusCode q4_localPatchCut(KDTreeBuildContext& ctx, const KDTreePatch* src, KDTreePatch* below,
                               KDTreePatch* above, float x, int k) {
  const int n = src->count();
  const uint32_t* V = ctx.array(src->verts);
  const int u = minPos(src->extremes, k), w = maxPos(src->extremes, k);
  auto next = [n](int i) { return i + 1 == n ? 0 : i + 1; };
  auto coord = [&](int i) { return ctx.vertex(V[i])[k]; };
  Piece lo, hi;
  // Every walk below ends within n steps on a convex polygon; a longer one is a mismatch.
  int steps = 0;
  auto step = [&](int& i) { i = next(i); return ++steps <= 2 * n; };

  lo.push(V[u]);
  int p = u, i = next(u);
  while (coord(i) < x) {
    lo.push(V[i]);
    p = i;
    if (!step(i)) return zvqStatusInternalMismatch;
  }
  uint32_t x1;
  if (coord(i) == x) {
    x1 = V[i];
    i = next(i);
  } else if (!crossing(ctx, V[p], V[i], x, k, x1)) {
    return zvqStatusMemLimitReached;
  }
  lo.push(x1);
  hi.push(x1);
  for (;;) {
    hi.push(V[i]);
    if (i == w) break;
    if (!step(i)) return zvqStatusInternalMismatch;
  }
  int q = w;
  i = next(w);
  while (coord(i) > x) {
    hi.push(V[i]);
    q = i;
    if (!step(i)) return zvqStatusInternalMismatch;
  }
  uint32_t x2;
  if (coord(i) == x) {
    x2 = V[i];
    i = next(i);
  } else if (!crossing(ctx, V[q], V[i], x, k, x2)) {
    return zvqStatusMemLimitReached;
  }
  hi.push(x2);
  lo.push(x2);
  for (; i != u; step(i)) {
    lo.push(V[i]);
    if (steps > 2 * n) return zvqStatusInternalMismatch;
  }
  if (lo.n > kMaxPolygon || hi.n > kMaxPolygon) return zvqStatusInternalMismatch;

  if (const ZvqStatusCode st = store(ctx, lo, src->word0, below); st != zvqStatusOk) return st;
  if (const ZvqStatusCode st = store(ctx, hi, src->word0, above); st != zvqStatusOk) return st;
  arrayRelease(ctx, src->verts, n);
  return zvqStatusOk;
}
