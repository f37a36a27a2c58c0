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

ZvqStatusCode q4_localPatchCut(KDTreeBuildContext& ctx, const KDTreePatch* src, KDTreePatch* pBelow,
                               KDTreePatch* pAbove, float x, int k) {
  const int n = src->count();
  const uint32_t* V = ctx.array(src->verts);
  const int u = minPos(src->extremes, k), w = maxPos(src->extremes, k);
  auto next = [n](int i) { return i + 1 == n ? 0 : i + 1; };
  auto coord = [&](int i) { return ctx.vertex(V[i])[k]; };
  Piece lo, hi;
  // Every walk below ends within n steps on a convex polygon; a longer one is a mismatch.
  int steps = 0;
  auto step = [&](int& i) { i = next(i), ++steps; };

  // Appends vertices from i on while their coordinate is on the wanted side; `last` follows.
  auto walkWhile = [&](Piece& piece, int& i, int& last, auto onSide) {
    for (; onSide(coord(i)); step(i)) {
      piece.push(V[i]);
      last = i;
      if (steps > 2 * n) return false;
    }
    return true;
  };
  // Appends the vertices from i up to, not including, vertex `end`.
  auto walkTo = [&](Piece& piece, int& i, int end) {
    for (; i != end; step(i)) {
      piece.push(V[i]);
      if (steps > 2 * n) return false;
    }
    return true;
  };
  // Where the walk meets the plane: vertex i itself when it lies on it (the walk goes on after
  // it), else a new vertex on the edge from `from` to i.
  auto meet = [&](int& i, int from, uint32_t& out) {
    if (coord(i) != x) return crossing(ctx, V[from], V[i], x, k, out);
    out = V[i];
    i = next(i);
    return true;
  };
  auto below = [x](float c) { return c < x; };
  auto above = [x](float c) { return c > x; };

  lo.push(V[u]);
  int p = u, i = next(u);
  uint32_t x1, x2;
  if (!walkWhile(lo, i, p, below)) return zvqStatusInternalMismatch;
  if (!meet(i, p, x1)) return zvqStatusMemLimitReached;
  lo.push(x1);
  hi.push(x1);
  if (!walkTo(hi, i, w)) return zvqStatusInternalMismatch;
  hi.push(V[w]);
  int q = w;
  i = next(w);
  if (!walkWhile(hi, i, q, above)) return zvqStatusInternalMismatch;
  if (!meet(i, q, x2)) return zvqStatusMemLimitReached;
  hi.push(x2);
  lo.push(x2);
  if (!walkTo(lo, i, u)) return zvqStatusInternalMismatch;
  if (lo.n > kMaxPolygon || hi.n > kMaxPolygon) return zvqStatusInternalMismatch;

  if (const ZvqStatusCode st = store(ctx, lo, src->word0, pBelow); st != zvqStatusOk) return st;
  if (const ZvqStatusCode st = store(ctx, hi, src->word0, pAbove); st != zvqStatusOk) return st;
  arrayRelease(ctx, src->verts, n);
  return zvqStatusOk;
}
