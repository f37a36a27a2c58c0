// Nearest hit in 4-wide packets, one origin for all rays.
#include "raytrace/intersect4.h"
#include "raytrace/raytrace.h"

namespace {

using namespace zvqr::rt::nearest4;
using zvqr::kd::KDNode;

// Eight rays of two rows from the shared origin.
void q4_ownIntersectEyeBlock4x2(const float origin[3], const float* const dir[3],
                                const ZvqrTriangleRecord* records, const ZvqrBoundBox_32f* box,
                                const ZvqrKDNode* root, float* dist, float* const weights[2],
                                int32_t* hitTri, ptrdiff_t pitch, int code) {
  // The mask argument is a filler: with two rows nearestPacket never reads it, and once a lane
  // enters the box all eight lanes are written back.
  nearestPacket<2>(origin, dir, records, *box, KDNode::from(root), dist, weights, hitTri, pitch, code,
                   vf8(0.0f));
}

// The rays of `mask` in one row from the shared origin.
void q4_ownIntersectEyeBlock4x1(const float origin[3], const float* const dir[3],
                                const ZvqrTriangleRecord* records, const ZvqrBoundBox_32f* box,
                                const ZvqrKDNode* root, float* dist, float* const weights[2],
                                int32_t* hitTri, int code, vf4 mask) {
  // Lanes outside `mask` start with best = 0, so no t can satisfy 0 < t < best, and the masked
  // stores leave their elements as they were.
  nearestPacket<1>(origin, dir, records, *box, KDNode::from(root), dist, weights, hitTri, 0, code, mask);
}

}  // namespace

// A packet that misses the box writes nothing, so its rays report a miss only through the -1 that
// nearestDriver puts in pHitTri beforehand.
ZvqStatusCode q4_ownIntersectEyeBlock4_j5(const float pOrigin[3], const float* const pDirection[3],
                                          const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                                          const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                                          int* pHitTri, int width, int height) {
  // Being a local copy, the origin cannot change through the result stores while the block is
  // traced.
  const float o[3] = {pOrigin[0], pOrigin[1], pOrigin[2]};
  // With false, tiles whose maximum distances are all 0 or less are still traced; they gain no
  // hit, but their weights may be overwritten with 0.
  return nearestDriver<false>(
      pDirection, pDist, pHitTri, width, height,
      [&](ptrdiff_t i, int code) {
        const PacketRows p(pDirection, pDist, pWeights, pHitTri, i);
        // Passing width as the pitch finds row 1: for width 8 and i = 4 the packet covers elements
        // 4 to 7 and 12 to 15.
        q4_ownIntersectEyeBlock4x2(o, p.dir, pRecords, pBox, pRoot, p.dist, p.weights, p.hitTri, width, code);
      },
      [&](ptrdiff_t i, int code, vf4 mask) {
        const PacketRows p(pDirection, pDist, pWeights, pHitTri, i);
        q4_ownIntersectEyeBlock4x1(o, p.dir, pRecords, pBox, pRoot, p.dist, p.weights, p.hitTri, code, mask);
      });
}
