// Successive hits in 4-wide packets: each packet searches layer after layer, every lane from its
// own last hit point, until no lane has a hit in a layer or the last layer is done. The last four
// hits of a lane are never accepted again.
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "raytrace/intersect4.h"
#include "raytrace/intersect_multiple.h"
#include "raytrace/kdnode.h"
#include "raytrace/packet.h"
#include "raytrace/tiles.h"

namespace {

using namespace zvqr::rt;
using namespace zvqr::rt::pkt;
using zvqr::kd::KDNode;

constexpr float kTinySubstitute = std::bit_cast<float>(0x37480000u);  // 1.1920929e-05
constexpr int kHistory = 4;

// Exact 1 / d where |d| > 2^-23; a smaller component is replaced by 1.1920929e-05 with its own
// sign (exact zeros, -0.0 included, positive), so that the sign of its split distances agrees
// with its octant bit.
template <Lane V>
ZVQR_SIMD_INLINE V layerInverse(V d) {
  const V substitute = select(lt(d, V(0.0f)), V(-kTinySubstitute), V(kTinySubstitute));
  return V(1.0f) / select(le(abs(d), V(kFltEps)), substitute, d);
}

ZVQR_SIMD_INLINE vf4 sameIndex(vf4 a, vf4 b) {
  return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a.v), _mm_castps_si128(b.v)));
}
ZVQR_SIMD_INLINE vf8 sameIndex(vf8 a, vf8 b) {
  return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(a.v), _mm256_castps_si256(b.v)));
}

// Leaf policy of one layer: the layer-active lanes keep the nearest hit with 0 < t < best whose
// triangle is none of their last kHistory hits.
template <Lane V>
struct LayerLeaf {
  const ZvqrTriangleRecord* records;
  const V* S;  // the lanes' start points
  const V* d;
  V layerActive;
  V best, wA, wB, tri;
  V history[kHistory];
  Mailbox mailbox;

  ZVQR_SIMD_INLINE bool leaf(const KDNode& node) {
    node.forEachIndex([&](int32_t j) {
      const ZvqrTriangleRecord& R = records[j];
      if (R.flags == 0 || mailbox.seenOrInsert(j)) return false;
      withAxes(R.flags, [&]<int k, int u, int v>() {
        const PacketTerms<V, V> w = packetTerms<NumOrder::KFirst, k, u, v>(R, S, d);
        const V inside = andNot(w.outside, layerActive);
        if (none(inside)) return;
        const V q = V(1.0f) / w.den;
        const V t = w.num * q;
        const V index = splatIndex<V>(j);
        V seen = sameIndex(history[0], index);
        for (int s = 1; s < kHistory; ++s) seen = seen | sameIndex(history[s], index);
        const V hit = andNot(seen, inside & lt(t, best) & gt(t, V(0.0f)));
        if (none(hit)) return;
        best = select(hit, t, best);
        wA = select(hit, w.wA * q, wA);
        wB = select(hit, w.wB * q, wB);
        tri = select(hit, index, tri);
      });
      return false;
    });
    return false;
  }
  ZVQR_SIMD_INLINE V resume(V tfar) const { return layerActive & lt(tfar, best); }
};

// Loads and stores of one layer's rows. Two rows store whole, values kept by blending; one row
// stores only the lanes asked for.
template <int H>
struct LayerRows {
  using V = Lanes<H>;
  ptrdiff_t pitch;
  template <class T>
  ZVQR_SIMD_INLINE V load(const T* p) const { return Rows<H>::load(p, pitch); }
  template <class T>
  ZVQR_SIMD_INLINE void store(T* p, V x, V lanes) const {
    if constexpr (H == 2)
      Rows<2>::store(p, pitch, select(lanes, x, load(p)));
    else
      Rows<1>::store(p, x, lanes);
  }
};

// One packet of H rows (row 1 `pitch` elements after row 0); the 4 x 1 form takes only the lanes
// of `mask`. Pointers are at row 0 of layer 0; layers lie `layer` elements apart.
template <int H>
void multiplePacket(const float origin[3], const float* const dir[3], const ZvqrTriangleRecord* records,
                    const ZvqrBoundBox_32f& box, const KDNode* root, float* dist, float* const weights[2],
                    int32_t* hitTri, ptrdiff_t pitch, ptrdiff_t layer, int depth, int code, Lanes<H> mask) {
  using V = Lanes<H>;
  const LayerRows<H> rows{pitch};
  V d[3], inv[3], S[3];
  for (int a = 0; a < 3; ++a) {
    d[a] = rows.load(dir[a]);
    inv[a] = layerInverse(d[a]);
    S[a] = V(origin[a]);
  }
  V tnear(0.0f), tfar = rows.load(dist) & mask;
  clipToBox(box, S, inv, tnear, tfar);
  tfar = tfar + kEntryMargin;
  V layerActive = gt(tfar, tnear) & mask;
  if (none(layerActive)) return;

  const V noIndex = splatIndex<V>(-1);
  LayerLeaf<V> leaf{records, S, d, layerActive, rows.load(dist), V(0.0f), V(0.0f), noIndex,
                    {noIndex, noIndex, noIndex, noIndex}, {}};
  V sum(0.0f);  // the lanes' distances from the origin to their last hit
  const float lo[3] = {box.minX, box.minY, box.minZ};
  const float hi[3] = {box.maxX, box.maxY, box.maxZ};
  for (int k = 1;; ++k) {
    const ptrdiff_t at = ptrdiff_t(k - 1) * layer;
    leaf.layerActive = layerActive;
    traversePacket(root, code, S, inv, tnear, tfar, layerActive, leaf);

    const V hit = andNot(sameIndex(leaf.tri, noIndex), layerActive);
    if (none(hit)) return;
    layerActive = hit;
    for (int a = 0; a < 3; ++a) S[a] = select(hit, S[a] + leaf.best * d[a], S[a]);
    sum = k > 1 ? leaf.best + sum : leaf.best;
    rows.store(dist + at, sum, hit);
    rows.store(weights[0] + at, leaf.wA, hit);
    rows.store(weights[1] + at, leaf.wB, hit);
    rows.store(hitTri + at, leaf.tri, hit);
    if (k == depth) return;

    leaf.history[(k - 1) % kHistory] = leaf.tri;
    leaf.mailbox.clear();
    // The next layer: FLT_MAX for the searching lanes; the two-row form writes 0 for the others.
    float* next = dist + at + layer;
    if constexpr (H == 2)
      Rows<2>::store(next, pitch, select(layerActive, V(FLT_MAX), V(0.0f)));
    else
      rows.store(next, V(FLT_MAX), layerActive);
    leaf.best = V(FLT_MAX);
    leaf.tri = noIndex;
    tnear = V(0.0f);
    tfar = V(FLT_MAX);
    for (int a = 0; a < 3; ++a) tfar = min(tfar, max((lo[a] - S[a]) * inv[a], (hi[a] - S[a]) * inv[a]));
    tfar = tfar + kEntryMargin;
  }
}

// Two rows of rays with octant `code`.
void q4_ownIntersectMulBlock4x2(const float origin[3], const float* const dir[3], const ZvqrTriangleRecord* records,
                                const ZvqrBoundBox_32f* box, const ZvqrKDNode* root, int32_t* hitTri,
                                float* const weights[2], float* dist, ptrdiff_t pitch, ptrdiff_t layer, int depth,
                                int code) {
  multiplePacket<2>(origin, dir, records, *box, KDNode::from(root), dist, weights, hitTri, pitch, layer, depth, code,
                    splatIndex<vf8>(-1));
}

// The rays of `mask` in one row.
void q4_ownIntersectMulBlock4x1(const float origin[3], const float* const dir[3], const ZvqrTriangleRecord* records,
                                const ZvqrBoundBox_32f* box, const ZvqrKDNode* root, int32_t* hitTri,
                                float* const weights[2], float* dist, ptrdiff_t layer, int depth, int code,
                                vf4 mask) {
  multiplePacket<1>(origin, dir, records, *box, KDNode::from(root), dist, weights, hitTri, 0, layer, depth, code,
                    mask);
}

}  // namespace

ZvqStatusCode q4_ownIntersectMultipleBlock4_j5(const float pOrigin[3], const float* const pDirection[3],
                                               const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                                               const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                                               int* pHitTri, int width, int height, int depth) {
  if (width <= 0 || height <= 0 || depth <= 0) return zvqStatusOk;
  const ptrdiff_t pitch = width, layer = ptrdiff_t(width) * height;
  std::fill(pHitTri, pHitTri + layer * depth, -1);
  forEachTile(width, height, [&](ptrdiff_t first) {
    if (nearest4::tileOutOfReach(pDist + first, pitch)) return;
    groupTile(
        TileCodes(pDirection, first, pitch), 0xffffu,
        [&](int r, int code) {
          const nearest4::PacketRows p(pDirection, pDist, pWeights, pHitTri, first + r * pitch);
          q4_ownIntersectMulBlock4x2(pOrigin, p.dir, pRecords, pBox, pRoot, p.hitTri, p.weights, p.dist, pitch, layer,
                                     depth, code);
        },
        [&](int r, int code, unsigned lanes) {
          const nearest4::PacketRows p(pDirection, pDist, pWeights, pHitTri, first + r * pitch);
          q4_ownIntersectMulBlock4x1(pOrigin, p.dir, pRecords, pBox, pRoot, p.hitTri, p.weights, p.dist, layer, depth,
                                     code, laneMask(lanes));
        });
  });
  return zvqStatusOk;
}
