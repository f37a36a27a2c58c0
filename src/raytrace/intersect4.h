// Nearest hit in 4-wide packets, shared by the eye and the per-ray-origin drivers: the packet
// routine over one row (4 x 1, with a lane mask) or two rows (4 x 2, with a mailbox), and the
// driver that fills the hit indices, tiles the block and groups each tile by octant. A one-row
// packet of a single ray, common among incoherent rays, walks the tree as one scalar lane and
// tests its leaves eight triangles at a time, with the same results.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "raytrace/kdnode.h"
#include "raytrace/packet.h"
#include "raytrace/tiles.h"
#include "raytrace/traverse.h"
#include "zvqr.h"

namespace zvqr::rt::nearest4 {

using namespace zvqr::rt::pkt;

// Leaf policy: every lane of the packet is tested against every triangle of a visited leaf and
// keeps the nearest hit with 0 < t < best; a later hit at the same t does not replace it.
template <int H, class O>
struct NearestLeaf {
  using V = Lanes<H>;
  // The two-row packets group num K first, the one-row packets U first.
  static constexpr NumOrder kNum = H == 2 ? NumOrder::KFirst : NumOrder::UFirst;

  const ZvqrTriangleRecord* records;
  const O* o;
  const V* d;
  V best, wA, wB, tri;
  Mailbox mailbox;

  ZVQR_SIMD_INLINE void test(int32_t j) {
    const ZvqrTriangleRecord& R = records[j];
    if (R.flags == 0) return;
    if constexpr (H == 2)
      if (mailbox.seenOrInsert(j)) return;
    const PacketTerms<V, O> w = packetTerms<kNum>(R, o, d);
    if (all(w.outside)) return;
    const V q = V(1.0f) / w.den;
    const V t = w.num * q;
    const V hit = andNot(w.outside, gt(best, t) & gt(t, V(0.0f)));
    if (none(hit)) return;
    best = select(hit, t, best);
    wA = select(hit, w.wA * q, wA);
    wB = select(hit, w.wB * q, wB);
    tri = select(hit, splatIndex<V>(j), tri);
  }
  ZVQR_SIMD_INLINE bool leaf(const kd::KDNode& node) {
    node.forEachIndex([&](int32_t j) {
      test(j);
      return false;
    });
    return false;
  }
  // Lanes whose next cell may still hold a nearer hit.
  ZVQR_SIMD_INLINE V resume(V tfar) const { return lt(tfar, best); }
};

// Leaf policy of a one-row packet whose only traced lane is one ray: the same tests as NearestLeaf
// over that lane, eight list entries at a time where a leaf has four or more (accepted one by one
// in list order, so the result is that of the tests in sequence).
struct NearestRay {
  static constexpr NumOrder kNum = NumOrder::UFirst;

  const ZvqrTriangleRecord* records;
  const float* o;
  const float* d;
  __m256 o8, d8;
  float best, wA, wB;
  int32_t tri;

  ZVQR_SIMD_INLINE void accept(int32_t j, float t, float a, float b) {
    if (best > t && t > 0.0f) {
      best = t;
      wA = a;
      wB = b;
      tri = j;
    }
  }
  ZVQR_SIMD_INLINE void test(int32_t j) {
    const ZvqrTriangleRecord& R = records[j];
    if (R.flags == 0) return;
    const PacketTerms<float, float> w = packetTerms<kNum>(R, o, d);
    if (w.outside) return;
    const float q = 1.0f / w.den;
    accept(j, w.num * q, w.wA * q, w.wB * q);
  }
  // Entries idx[0..7], of which the lanes in `live` count.
  ZVQR_SIMD_INLINE void test8(const int32_t idx[8], unsigned live) {
    const Records8 R = gatherRecords8(records, idx);
    const PacketTerms<vf8, vf8> w = rayTerms8<kNum>(R, o8, d8);
    const vf8 empty = _mm256_castsi256_ps(_mm256_cmpeq_epi32(R.flags, _mm256_setzero_si256()));
    unsigned cand = unsigned(_mm256_movemask_ps((w.outside | empty).v)) ^ 0xffu;
    if ((cand &= live) == 0) return;
    const vf8 q = vf8(1.0f) / w.den;
    const vf8 t = w.num * q;
    cand &= unsigned(_mm256_movemask_ps((gt(vf8(best), t) & gt(t, vf8(0.0f))).v));
    if (cand == 0) return;
    alignas(32) float tv[8], a[8], b[8];
    t.store(tv);
    (w.wA * q).store(a);
    (w.wB * q).store(b);
    for (; cand != 0; cand &= cand - 1) {
      const int l = std::countr_zero(cand);
      accept(idx[l], tv[l], a[l], b[l]);
    }
  }
  ZVQR_SIMD_INLINE bool leaf(const kd::KDNode& node) {
    if (!node.isGeneralLeaf() || node.listCount() < 4) {
      node.forEachIndex([&](int32_t j) {
        test(j);
        return false;
      });
      return false;
    }
    const int32_t* list = node.list();
    const int32_t n = node.listCount();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) test8(list + i, 0xffu);
    const int32_t rest = n - i;
    if (rest > 0) {
      int32_t idx[8];
      for (int l = 0; l < 8; ++l) idx[l] = list[i + (l < rest ? l : rest - 1)];
      test8(idx, (1u << rest) - 1);
    }
    return false;
  }
  ZVQR_SIMD_INLINE bool resume(float tfar) const { return tfar < best; }
};

// Lane c of a packet's origin.
inline void laneOf(const float o[3], int, float out[3]) { std::copy(o, o + 3, out); }
inline void laneOf(const vf4 o[3], int c, float out[3]) {
  for (int a = 0; a < 3; ++a) {
    alignas(16) float x[4];
    _mm_store_ps(x, o[a].v);
    out[a] = x[c];
  }
}
inline float laneOf(vf4 x, int c) {
  alignas(16) float v[4];
  _mm_store_ps(v, x.v);
  return v[c];
}

// Traces one packet and writes its results: o is the shared origin (float) or the lanes' origins;
// dir, dist, weights and hitTri point at row 0, row 1 lies `pitch` elements further on. A 4 x 1
// packet takes and writes only the lanes of `mask`. A packet of which no lane enters the box
// writes nothing; otherwise every lane gets its nearest distance (or its maximum back), the
// weights of A and B (0 and 0 without a hit) and the hit index (as read without a hit).
template <int H, class O>
ZVQR_SIMD_INLINE void nearestPacket(const O o[3], const float* const dir[3],
                                    const ZvqrTriangleRecord* records, const ZvqrBoundBox_32f& box,
                                    const kd::KDNode* root, float* dist, float* const weights[2],
                                    int32_t* hitTri, ptrdiff_t pitch, int code, Lanes<H> mask) {
  using R = Rows<H>;
  using V = Lanes<H>;
  V d[3], inv[3];
  for (int a = 0; a < 3; ++a) {
    d[a] = R::load(dir[a], pitch);
    inv[a] = inverse(d[a]);
  }
  V maxDist = R::load(dist, pitch);
  if constexpr (H == 1) maxDist = maxDist & mask;  // 0 outside the mask
  V tnear(0.0f), tfar = maxDist;
  const V active = clipToBox(box, o, inv, tnear, tfar);
  if (none(active)) return;
  tfar = tfar + kEntryMargin;

  if constexpr (H == 1) {
    // One ray in the mask, and no lane outside it that can wake up: a lane wakes after a leaf
    // where tfar < best, and outside the mask best is 0 while tfar stays >= 0 once it starts so.
    const int lanes = _mm_movemask_ps(mask.v);
    if ((lanes & (lanes - 1)) == 0 && none(andNot(mask, lt(tfar, V(0.0f))))) {
      const int c = std::countr_zero(unsigned(lanes));
      float oc[3], dc[3], invc[3];
      laneOf(o, c, oc);
      for (int a = 0; a < 3; ++a) {
        dc[a] = laneOf(d[a], c);
        invc[a] = laneOf(inv[a], c);
      }
      NearestRay ray{records, oc, dc, axesVector(oc), axesVector(dc), dist[c], 0.0f, 0.0f, hitTri[c]};
      traversePacket(root, code, oc, invc, laneOf(tnear, c), laneOf(tfar, c), true, ray);
      dist[c] = ray.best;
      weights[0][c] = ray.wA;
      weights[1][c] = ray.wB;
      hitTri[c] = ray.tri;
      return;
    }
  }

  NearestLeaf<H, O> leaf{records, o, d, maxDist, V(0.0f), V(0.0f), R::load(hitTri, pitch), {}};
  traversePacket(root, code, o, inv, tnear, tfar, active, leaf);

  if constexpr (H == 2) {
    R::store(dist, pitch, leaf.best);
    R::store(weights[0], pitch, leaf.wA);
    R::store(weights[1], pitch, leaf.wB);
    R::store(hitTri, pitch, leaf.tri);
  } else {
    R::store(dist, leaf.best, mask);
    R::store(weights[0], leaf.wA, mask);
    R::store(weights[1], leaf.wB, mask);
    R::store(hitTri, leaf.tri, mask);
  }
}

// Row pointers of a packet whose row 0 starts at element i.
struct PacketRows {
  const float* dir[3];
  float* dist;
  float* weights[2];
  int32_t* hitTri;
  PacketRows(const float* const pDirection[3], float* pDist, float* const pWeights[2], int32_t* pHitTri,
             ptrdiff_t i)
      : dir{pDirection[0] + i, pDirection[1] + i, pDirection[2] + i},
        dist(pDist + i),
        weights{pWeights[0] + i, pWeights[1] + i},
        hitTri(pHitTri + i) {}
};

// The driver of both forms: -1 into every hit index, then per tile pair(i, code) for a 4 x 2
// packet and row(i, code, mask) for a 4 x 1 packet whose row 0 starts at element i. The
// per-ray-origin form (skipUnreachable) passes over tiles that no ray can hit from.
template <bool skipUnreachable, class Pair, class Row>
inline ZvqStatusCode nearestDriver(const float* const pDirection[3], const float* pDist, int32_t* pHitTri,
                                   int width, int height, Pair&& pair, Row&& row) {
  if (width <= 0 || height <= 0) return zvqStatusOk;
  std::fill(pHitTri, pHitTri + ptrdiff_t(width) * height, -1);
  const ptrdiff_t pitch = width;
  forEachTile(width, height, [&](ptrdiff_t first) {
    if (skipUnreachable && tileOutOfReach(pDist + first, pitch)) return;
    groupTile(
        TileCodes(pDirection, first, pitch), 0xffffu,
        [&](int r, int code) { pair(first + r * pitch, code); },
        [&](int r, int code, unsigned lanes) { row(first + r * pitch, code, laneMask(lanes)); });
  });
  return zvqStatusOk;
}

}  // namespace zvqr::rt::nearest4
