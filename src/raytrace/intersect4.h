// Nearest hit in 4-wide packets, shared by the eye and the per-ray-origin drivers: the packet
// routine over one row (4 x 1, with a lane mask) or two rows (4 x 2, with a mailbox), and the
// driver that fills the hit indices, tiles the block and groups each tile by octant.
#pragma once

#include <algorithm>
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
    withAxes(R.flags, [&]<int k, int u, int v>() {
      const PacketTerms<V, O> w = packetTerms<kNum, k, u, v>(R, o, d);
      if (all(w.outside)) return;
      const V q = V(1.0f) / w.den;
      const V t = w.num * q;
      const V hit = andNot(w.outside, gt(best, t) & gt(t, V(0.0f)));
      if (none(hit)) return;
      best = select(hit, t, best);
      wA = select(hit, w.wA * q, wA);
      wB = select(hit, w.wB * q, wB);
      tri = select(hit, splatIndex<V>(j), tri);
    });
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

// No ray of the tile has a maximum distance above 0 (NaN is not).
inline bool tileOutOfReach(const float* dist, ptrdiff_t pitch) {
  __m128 any = _mm_setzero_ps();
  for (int r = 0; r < 4; ++r)
    any = _mm_or_ps(any, _mm_cmpgt_ps(_mm_load_ps(dist + r * pitch), _mm_setzero_ps()));
  return _mm_testz_ps(any, any);
}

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
