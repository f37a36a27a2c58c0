// Split search of the surface-area build: per-axis events, their sorts, the sweep that prices
// every candidate plane, the axis choice and the stopping rule; large nodes search their axes on
// one thread each.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "raytrace/sah/sah.h"
#include "vector/zvqs.h"

namespace zvqr::sah {

namespace {

constexpr float kMinWidth = 1e-5f;
constexpr double kMinArea = 1e-9;
constexpr float kEmptyFraction = 0.1f;
constexpr double kBonus = double(0.7f);
constexpr uint32_t kRadixMin = 321;
constexpr int kParallelMin = 76;
// Entries k and k + 1 are the two axes other than k.
constexpr int _next_idx[6] = {1, 2, 0, 1, 2, 0};

// Counts enter the costs through float32.
double cnt(int64_t c) { return double(float(c)); }

// Best plane of one axis while sweeping: lower t replaces it, ties keep the first.
struct Best {
  double t = std::numeric_limits<double>::infinity();
  float position = 0.0f;
  int32_t left = 0, right = 0, side = 1;
  void offer(double cost, float x, int32_t l, int32_t r, int32_t s) {
    if (cost < t) *this = {cost, x, l, r, s};
  }
};

// Sweep of one axis over sorted starts st[0..n), ends en[0..n) and planar positions pl[0..p);
// a, b the box along the axis, e1, e2 its widths along the other two. Returns the axis's
// candidate with its cost.
KDTreeSplitCandidate sweep(const float* st, const float* en, const float* pl, int n, int p, float a,
                           float b, float e1, float e2) {
  const float prod = e1 * e2;
  const double s = double(e1 + e2);
  const double c = double(prod) < kMinArea ? 0.0 : double(prod) / s;
  const double A = a, B = b;
  const int m = n + p;
  auto t = [&](int32_t L, int32_t R, float x) { return cnt(L) * (c + (x - A)) + cnt(R) * (c + (B - x)); };
  Best best;

  // Empty space beside the geometry ends the search with a bonus.
  float g = n > 0 ? st[0] : a, f = n > 0 ? en[n - 1] : b;
  if (p > 0) {
    if (pl[0] < g) g = pl[0];
    if (pl[p - 1] > f) f = pl[p - 1];
  }
  const float tenth = float((B - A) * double(kEmptyFraction));
  bool empty = false;
  if (g - A > tenth) {
    best.offer(cnt(m) * (c + (B - g)), g, 0, m, 1);
    empty = true;
  }
  if (B - f > tenth) {
    best.offer(cnt(m) * (c + (f - A)), f, m, 0, 0);
    empty = true;
  }
  if (empty) return {s * kBonus * best.t, best.position, 0, best.left, best.right, best.side};

  // Planar patches lying on the box's faces.
  if (p > 0) {
    if (pl[0] == a) {
      int k = 1;
      while (k < p && pl[k] == a) ++k;
      best.offer(kBonus * (cnt(k) * (c + 0.0) + cnt(m - k) * (c + (B - A))), a, k, m - k, 0);
    }
    if (pl[p - 1] == b) {
      int w = 1;
      while (w < p && pl[p - 1 - w] == b) ++w;
      best.offer(kBonus * (cnt(m - w) * (c + (B - A)) + cnt(w) * (c + 0.0)), b, m - w, w, 1);
    }
  }

  // Full sweep over the event positions in ascending order.
  float x = n > 0 && (p == 0 || !(pl[0] < st[0])) ? st[0] : pl[0];
  int32_t L = 0, R = m;
  int is = 0, ie = 0, ip = 0;
  bool planar = p > 0;
  for (;;) {
    best.offer(t(L, R, x), x, L, R, planar ? 1 : best.side);
    if (planar) {
      int k = 0;
      while (ip + k < p && pl[ip + k] == x) ++k;
      if (k >= 1) best.offer(t(L + k, R - k, x), x, L + k, R - k, 0);
    }
    int ns = is, ne = ie, np = ip;
    while (ns < n && st[ns] <= x) ++ns;
    while (ne < n && en[ne] <= x) ++ne;
    while (np < p && pl[np] <= x) ++np;
    if (ne == n) break;
    float next = en[ne];
    if (ns < n && st[ns] < next) next = st[ns];
    if (np < p && pl[np] < next) next = pl[np];
    if (np == p) planar = false;
    if (!(next > x)) break;  // values that are not numbers: no progress
    while (ip < p && pl[ip] < next) ++ip, ++L, --R;
    while (is < n && st[is] < next) ++is, ++L;
    while (ie < n && en[ie] <= next) ++ie, --R;
    x = next;
  }
  return {s * best.t, best.position, 0, best.left, best.right, best.side};
}

// Sweep with planar events.
KDTreeSplitCandidate q4_localLeftRightSearch(const float* st, const float* en, const float* pl, int n,
                                             int p, float a, float b, float e1, float e2) {
  return sweep(st, en, pl, n, p, a, b, e1, e2);
}
// Sweep without planar events; patches in the plane count above.
KDTreeSplitCandidate q4_localLeftRightSearch_NS(const float* st, const float* en, int n, float a,
                                                float b, float e1, float e2) {
  KDTreeSplitCandidate r = sweep(st, en, nullptr, n, 0, a, b, e1, e2);
  r.side = 1;
  return r;
}

// Ascending sort with the bits of q4_zvqsSortAscend_32f_I. Sorted values are unique in their bits
// unless both zeros or NaNs occur; only then does that sort's own arrangement matter.
void comparisonSort(float* v, int n) {
  bool negZero = false, posZero = false, nan = false;
  for (int i = 0; i < n; ++i) {
    const uint32_t b = std::bit_cast<uint32_t>(v[i]);
    negZero |= b == 0x80000000u;
    posZero |= b == 0;
    nan |= (b & 0x7fffffffu) > 0x7f800000u;
  }
  if (nan || (negZero && posZero)) {
    q4_zvqsSortAscend_32f_I(v, n);
  } else if (n <= 24) {
    for (int i = 1; i < n; ++i) {
      const float x = v[i];
      int j = i;
      for (; j > 0 && v[j - 1] > x; --j) v[j] = v[j - 1];
      v[j] = x;
    }
  } else {
    std::sort(v, v + n);
  }
}

void sortEvents(float* v, uint32_t* scratch, int n) {
  if (uint32_t(n) >= kRadixMin)
    q4_ownRadixSortAccend_32f_j5(v, scratch, uint32_t(n));
  else if (n > 0)
    comparisonSort(v, n);
}

// Event lists of one axis: starts, ends and planar positions, their counts.
struct AxisEvents {
  float* st;
  float* en;
  float* pl;
  uint32_t* scratch;
  int n = 0, p = 0;
};

// Events of the axes in `mask` (bit k: axis k, lists in ev[4k..4k+3]), one pass over the patches.
void buildEvents(const KDTreeBuildContext& ctx, const KDTreePatch* patches, int N, int mask,
                 float* const* ev, AxisEvents out[3]) {
  for (int k = 0; k < 3; ++k)
    out[k] = {ev[4 * k], ev[4 * k + 1], ev[4 * k + 2], reinterpret_cast<uint32_t*>(ev[4 * k + 3])};
  for (int i = 0; i < N; ++i) {
    const KDTreePatch& q = patches[i];
    const uint32_t* a = ctx.array(q.verts);
    for (int k = 0; k < 3; ++k) {
      if (!(mask >> k & 1)) continue;
      const float lo = ctx.vertex(a[minPos(q.extremes, k)])[k];
      const float hi = ctx.vertex(a[maxPos(q.extremes, k)])[k];
      AxisEvents& e = out[k];
      if (lo == hi) {
        e.pl[e.p++] = lo;
      } else {
        e.st[e.n] = lo;
        e.en[e.n++] = hi;
      }
    }
  }
}

// Sorts and sweep of axis k.
KDTreeSplitCandidate sweepAxis(AxisEvents& e, const float box[6], int k) {
  sortEvents(e.st, e.scratch, e.n);
  sortEvents(e.en, e.scratch, e.n);
  if (e.p > 0) comparisonSort(e.pl, e.p);
  const float e1 = box[3 + _next_idx[k]] - box[_next_idx[k]];
  const float e2 = box[3 + _next_idx[k + 1]] - box[_next_idx[k + 1]];
  KDTreeSplitCandidate r = e.p > 0 ? q4_localLeftRightSearch(e.st, e.en, e.pl, e.n, e.p, box[k], box[3 + k], e1, e2)
                                   : q4_localLeftRightSearch_NS(e.st, e.en, e.n, box[k], box[3 + k], e1, e2);
  r.axis = k;
  return r;
}

struct NodeSearch {
  const KDTreeBuildContext* ctx;
  const KDTreePatch* patches;
  int n;
  const float* box;
  KDTreeSplitCandidate cand[3];
};

// One thread per axis: axes[0..count) with event arrays 4k to 4k + 3.
void searchAxes(NodeSearch& s, const int* axes, int count) {
#pragma omp parallel for num_threads(count) schedule(static)
  for (int i = 0; i < count; ++i) {
    const int k = axes[i];
    AxisEvents e[3];
    buildEvents(*s.ctx, s.patches, s.n, 1 << k, s.ctx->events, e);
    s.cand[k] = sweepAxis(e[k], s.box, k);
  }
}

void q4_localFindBestSplitSortSearch_MT_parXYZ(NodeSearch& s) {
  static constexpr int axes[3] = {0, 1, 2};
  searchAxes(s, axes, 3);
}
void q4_localFindBestSplitSortSearch_MT_parXY(NodeSearch& s) {
  static constexpr int axes[2] = {0, 1};
  searchAxes(s, axes, 2);
}
void q4_localFindBestSplitSortSearch_MT_parXZ(NodeSearch& s) {
  static constexpr int axes[2] = {0, 2};
  searchAxes(s, axes, 2);
}
void q4_localFindBestSplitSortSearch_MT_parYZ(NodeSearch& s) {
  static constexpr int axes[2] = {1, 2};
  searchAxes(s, axes, 2);
}

// Axes wider than the width threshold, as bits 0-2.
int wideAxes(const float box[6]) {
  int wide = 0;
  for (int k = 0; k < 3; ++k)
    if (box[3 + k] - box[k] > kMinWidth) wide |= 1 << k;
  return wide;
}

// Ties go to the later axis.
int chooseAxis(const KDTreeSplitCandidate c[3]) {
  if (c[1].cost > c[0].cost) return c[2].cost <= c[0].cost ? 2 : 0;
  return c[2].cost > c[1].cost ? 1 : 2;
}

// Axis choice and stopping rule over the per-axis candidates.
KDTreeSplitCandidate decide(const KDTreeSplitCandidate c[3], double leafCost, int n, double threshold) {
  const int k = chooseAxis(c);
  KDTreeSplitCandidate r = c[k];
  if (double(n) * (leafCost - r.cost) > threshold) {
    r.axis = k;
  } else {
    r.axis = -1;
    r.cost = leafCost;
  }
  return r;
}

// Search of a node of at least kParallelMin patches.
void q4_localFindBestSplitSortSearch_MT(KDTreeSplitCandidate& result, NodeSearch& s, double threshold) {
  const double leafCost = result.cost;
  for (KDTreeSplitCandidate& c : s.cand) c = {leafCost, 0.0f, -1, 0, 0, 1};
  switch (wideAxes(s.box)) {
    case 7: q4_localFindBestSplitSortSearch_MT_parXYZ(s); break;
    case 3: q4_localFindBestSplitSortSearch_MT_parXY(s); break;
    case 5: q4_localFindBestSplitSortSearch_MT_parXZ(s); break;
    case 6: q4_localFindBestSplitSortSearch_MT_parYZ(s); break;
    default: break;
  }
  result = decide(s.cand, leafCost, s.n, threshold);
}

}  // namespace

float qualityFactor(float quality) { return float((10.0 - 9.0 * double(quality)) * 0.5057569742202759); }

KDTreeSplitCandidate findSplit(KDTreeBuildContext& ctx, const KDTreePatch* patches, int n,
                               const float box[6], uint32_t depth, uint32_t maxDepth, float factor) {
  const double dx = double(box[3] - box[0]), dy = double(box[4] - box[1]), dz = double(box[5] - box[2]);
  const double leafCost = (dx * (dy + dz) + dy * dz) * double(n);
  KDTreeSplitCandidate result{leafCost, 0.0f, -1, 0, 0, 1};
  if (depth == maxDepth) return result;
  // The larger of the two, keeping a threshold that is not a number.
  const double scaled = leafCost * double(factor);
  const double threshold = scaled < double(kMinWidth) ? double(kMinWidth) : scaled;

  NodeSearch s{&ctx, patches, n, box, {}};
  if (n >= kParallelMin) {
    q4_localFindBestSplitSortSearch_MT(result, s, threshold);
    return result;
  }
  for (KDTreeSplitCandidate& c : s.cand) c = {leafCost, 0.0f, -1, 0, 0, 1};
  const int wide = wideAxes(box);
  int searched = 0;
  for (int k = 0; k < 3; ++k) {
    const int others = (1 << _next_idx[k]) | (1 << _next_idx[k + 1]);
    if ((wide >> k & 1) && (wide & others)) searched |= 1 << k;
  }
  AxisEvents e[3];
  if (searched != 0) buildEvents(ctx, patches, n, searched, ctx.events, e);
  for (int k = 0; k < 3; ++k)
    if (searched >> k & 1) s.cand[k] = sweepAxis(e[k], box, k);
  return decide(s.cand, leafCost, n, threshold);
}

}  // namespace zvqr::sah

int q4_ownRadixSortAccend_32f_j5(float* values, uint32_t* scratch, uint32_t count) {
  if (count == 0) return 0;
  // Keys that order like the values: negatives inverted, the sign bit set on the rest.
  uint32_t* keys = reinterpret_cast<uint32_t*>(values);
  uint32_t lo = 0xffffffffu, hi = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = std::bit_cast<uint32_t>(values[i]);
    const uint32_t key = (v & 0x80000000u) ? ~v : v | 0x80000000u;
    keys[i] = key;
    lo = std::min(lo, key);
    hi = std::max(hi, key);
  }
  // Equal keys are equal bits, so sorting the offsets from the least key by only as many 11-bit
  // digits as their range needs gives the order of the three full passes.
  const int passes = (std::bit_width(hi - lo) + 10) / 11;
  uint32_t hist[3][2048] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t d = keys[i] - lo;
    ++hist[0][d & 2047];
    ++hist[1][(d >> 11) & 2047];
    ++hist[2][d >> 22];
  }
  uint32_t* from = keys;
  uint32_t* to = scratch;
  for (int p = 0; p < passes; ++p) {
    uint32_t* pos = hist[p];
    for (uint32_t sum = 0, b = 0; b < 2048; ++b) {
      const uint32_t c = pos[b];
      pos[b] = sum;
      sum += c;
    }
    const int shift = 11 * p;
    for (uint32_t i = 0; i < count; ++i) to[pos[((from[i] - lo) >> shift) & 2047]++] = from[i];
    std::swap(from, to);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t k = from[i];
    values[i] = std::bit_cast<float>((k & 0x80000000u) ? k & 0x7fffffffu : ~k);
  }
  return 0;
}
