// Any hit in 4-wide packets: a cached occluder tried first on every tile, then the tile's
// remaining active rays traced in octant packets over the segment 0 < t < 1 (no box clip), each
// packet leaving the tree as soon as all its rays are occluded.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "raytrace/intersect_any.h"
#include "raytrace/kdnode.h"
#include "raytrace/packet.h"
#include "raytrace/tiles.h"

namespace {

using namespace zvqr::rt;
using namespace zvqr::rt::pkt;
using zvqr::kd::KDNode;

constexpr float kSegmentEnd = std::bit_cast<float>(0x3f800347u);  // 1.0001
constexpr float kTinySubstitute = 8388608.0f;                      // 2^23

// Exact 1 / d where |d| > 2^-23. A smaller component gets one refinement step of the substitute
// s = 2^23, 2s - s^2 |d|, with the component's sign, so that the sign of its split distances
// agrees with its octant bit (exact zeros, -0.0 included, get 2s = 16777216).
template <Lane V>
ZVQR_SIMD_INLINE V segmentInverse(V d) {
  const V s(kTinySubstitute);
  const V refined = (s + s) - (s * s) * abs(d);
  const V substitute = select(lt(d, V(0.0f)), V(0.0f) - refined, refined);
  return select(le(abs(d), V(kFltEps)), substitute, V(1.0f) / d);
}

// The lanes whose int32 value is zero or positive.
ZVQR_SIMD_INLINE vf4 activeLanes(const int32_t* mask) {
  return _mm_castsi128_ps(
      _mm_cmpgt_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)), _mm_set1_epi32(-1)));
}

// Lanes inside the triangle with 0 < t < 1, t = num / den.
template <Lane V, class O>
ZVQR_SIMD_INLINE V crossesSegment(const PacketTerms<V, O>& w) {
  const V t = w.num * (V(1.0f) / w.den);
  return andNot(w.outside, lt(t, V(1.0f)) & gt(t, V(0.0f)));
}

// Leaf policy of the 4 x 2 packets: every lane is tested, active or not, occluded or not; the
// walk ends once every lane is occluded.
struct AnyLeaf2 {
  const ZvqrTriangleRecord* records;
  const float* o;
  const vf8* d;
  vf8 occluded, blocker;

  ZVQR_SIMD_INLINE bool leaf(const KDNode& node) {
    return node.forEachIndex([&](int32_t j) {
      const ZvqrTriangleRecord& R = records[j];
      if (R.flags == 0) return false;
      withAxes(R.flags, [&]<int k, int u, int v>() {
        const PacketTerms<vf8, float> w = packetTerms<NumOrder::KFirst, k, u, v>(R, o, d);
        if (all(w.outside)) return;
        const vf8 hit = crossesSegment(w);
        occluded = occluded | hit;
        blocker = select(hit, splatIndex<vf8>(j), blocker);
      });
      return all(occluded);
    });
  }
  ZVQR_SIMD_INLINE vf8 resume(vf8) const { return andNot(occluded, splatIndex<vf8>(-1)); }
};

// Leaf policy of the 4 x 1 packets: `lanes` holds the packet's rays still unoccluded.
struct AnyLeaf1 {
  const ZvqrTriangleRecord* records;
  const float* o;
  const vf4* d;
  vf4 packet, lanes, blocker;

  // A triangle is tested only while some active lane is unoccluded, and only when an active
  // lane is inside it.
  ZVQR_SIMD_INLINE bool leaf(const KDNode& node, vf4 active) {
    node.forEachIndex([&](int32_t j) {
      const ZvqrTriangleRecord& R = records[j];
      if (R.flags == 0 || none(active, lanes)) return false;
      withAxes(R.flags, [&]<int k, int u, int v>() {
        const PacketTerms<vf4, float> w = packetTerms<NumOrder::KFirst, k, u, v>(R, o, d);
        if (none(active, andNot(w.outside, splatIndex<vf4>(-1)))) return;
        const vf4 hit = crossesSegment(w) & packet;
        lanes = andNot(hit, lanes);
        blocker = select(hit, splatIndex<vf4>(j), blocker);
      });
      return false;
    });
    return false;
  }
  ZVQR_SIMD_INLINE vf4 resume(vf4) const { return lanes; }
};

// Tests the cached triangle against the active rays of a tile (rows `pitch` elements apart);
// a ray it crosses gets mask -1 and the triangle as its blocker.
void q4_ownIntersectOccluder4x4(const float origin[3], const float* const dir[3], ZvqrTriangleRecord R,
                                int32_t* blocker, int32_t* mask, ptrdiff_t pitch, const vf4 active[4],
                                int32_t index) {
  withAxes(R.flags, [&]<int k, int u, int v>() {
    for (int r = 0; r < 4; ++r) {
      const ptrdiff_t p = r * pitch;
      const vf4 d[3] = {Rows<1>::load(dir[0] + p, 0), Rows<1>::load(dir[1] + p, 0), Rows<1>::load(dir[2] + p, 0)};
      const PacketTerms<vf4, float> w = packetTerms<NumOrder::KFirst, k, u, v>(R, origin, d);
      if (none(active[r], andNot(w.outside, splatIndex<vf4>(-1)))) continue;
      const vf4 hit = crossesSegment(w) & active[r];
      Rows<1>::store(mask + p, splatIndex<vf4>(-1), hit);
      Rows<1>::store(blocker + p, splatIndex<vf4>(index), hit);
    }
  });
}

// Two rows of four active rays with octant `code`. Occluded rays get mask -1 and their blocker;
// the cached occluder becomes the blocker of row 1, column 2 when all of row 1 is occluded.
void q4_ownIntersectAnyBlock4x2(const float origin[3], const float* const dir[3], const ZvqrTriangleRecord* records,
                                const ZvqrKDNode* root, int32_t* blocker, int32_t* mask, ptrdiff_t pitch, int code,
                                int32_t* cached) {
  vf8 d[3], inv[3];
  for (int a = 0; a < 3; ++a) {
    d[a] = Rows<2>::load(dir[a], pitch);
    inv[a] = segmentInverse(d[a]);
  }
  const vf8 all1 = splatIndex<vf8>(-1);
  AnyLeaf2 leaf{records, origin, d, vf8(0.0f), Rows<2>::load(blocker, pitch)};
  traversePacket(KDNode::from(root), code, origin, inv, vf8(0.0f), vf8(kSegmentEnd), all1, leaf);
  Rows<2>::store(mask, pitch, select(leaf.occluded, all1, Rows<2>::load(mask, pitch)));
  Rows<2>::store(blocker, pitch, leaf.blocker);
  alignas(32) int32_t occ[8], blk[8];
  _mm256_store_ps(reinterpret_cast<float*>(occ), leaf.occluded.v);
  _mm256_store_ps(reinterpret_cast<float*>(blk), leaf.blocker.v);
  const bool row1 = (occ[4] & occ[5] & occ[6] & occ[7]) != 0;
  *cached = row1 ? blk[6] : -1;
}

// The rays of `packet` in one row, with the row's inverse directions. Returns the lanes found
// occluded; their blockers are written, every other lane's entries are left alone.
vf4 q4_ownIntersectAnyBlock4x1(const float origin[3], const float* const dir[3], const ZvqrTriangleRecord* records,
                               const ZvqrKDNode* root, int32_t* blocker, vf4 packet, int code, const vf4 inv[3]) {
  const vf4 d[3] = {Rows<1>::load(dir[0], 0), Rows<1>::load(dir[1], 0), Rows<1>::load(dir[2], 0)};
  AnyLeaf1 leaf{records, origin, d, packet, packet, Rows<1>::load(blocker, 0)};
  traversePacket(KDNode::from(root), code, origin, inv, vf4(0.0f), vf4(kSegmentEnd) & packet, packet, leaf);
  const vf4 hit = andNot(leaf.lanes, packet);
  Rows<1>::store(blocker, leaf.blocker, hit);
  return hit;
}

}  // namespace

ZvqStatusCode q4_ownIntersectAnyBlock4_j5(const float pOrigin[3], const float* const pDirection[3],
                                          const ZvqrTriangleRecord* pRecords, const ZvqrKDNode* pRoot,
                                          int* pBlocker, int* pMask, int width, int height) {
  if (width <= 0 || height <= 0) return zvqStatusOk;
  const ptrdiff_t pitch = width;
  const float o[3] = {pOrigin[0], pOrigin[1], pOrigin[2]};

  // The first guess: the nearest occluder of the first active ray among row 3's first four.
  int32_t cached = -1;
  for (int c = 0; c < 4; ++c) {
    const ptrdiff_t i = 3 * pitch + c;
    if (pMask[i] < 0) continue;
    float tmax = 1.0f;
    q4_ownIntersectNearestOccl(o, pDirection[0] + i, pDirection[1] + i, pDirection[2] + i, pRecords, pRoot, &tmax,
                               &cached);
    break;
  }

  forEachTile(width, height, [&](ptrdiff_t first) {
    int32_t* blocker = pBlocker + first;
    int32_t* mask = pMask + first;
    vf4 active[4];
    unsigned live = 0;
    for (int r = 0; r < 4; ++r) {
      Rows<1>::store(blocker + r * pitch, 0, splatIndex<vf4>(-1));
      active[r] = activeLanes(mask + r * pitch);
      live |= unsigned(_mm_movemask_ps(active[r].v)) << (4 * r);
    }
    if (live == 0) return;
    if (cached >= 0) {
      const float* dir[3] = {pDirection[0] + first, pDirection[1] + first, pDirection[2] + first};
      q4_ownIntersectOccluder4x4(o, dir, pRecords[cached], blocker, mask, pitch, active, cached);
      live = 0;
      for (int r = 0; r < 4; ++r) live |= unsigned(_mm_movemask_ps(activeLanes(mask + r * pitch).v)) << (4 * r);
      if (live == 0) return;
    }
    groupTile(
        TileCodes(pDirection, first, pitch), live,
        [&](int r, int code) {
          const ptrdiff_t i = first + r * pitch;
          const float* dir[3] = {pDirection[0] + i, pDirection[1] + i, pDirection[2] + i};
          q4_ownIntersectAnyBlock4x2(o, dir, pRecords, pRoot, pBlocker + i, pMask + i, pitch, code, &cached);
        },
        [&](int r, int code, unsigned lanes) {
          const ptrdiff_t i = first + r * pitch;
          const float* dir[3] = {pDirection[0] + i, pDirection[1] + i, pDirection[2] + i};
          vf4 inv[3];
          for (int a = 0; a < 3; ++a) inv[a] = segmentInverse(Rows<1>::load(dir[a], 0));
          const vf4 hit = q4_ownIntersectAnyBlock4x1(o, dir, pRecords, pRoot, pBlocker + i, laneMask(lanes), code, inv);
          Rows<1>::store(pMask + i, splatIndex<vf4>(-1), hit);
        });
  });
  return zvqStatusOk;
}
