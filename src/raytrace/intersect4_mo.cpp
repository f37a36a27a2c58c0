// Nearest hit in 4-wide packets, one origin per ray.
#include "raytrace/intersect4.h"
#include "raytrace/raytrace.h"

namespace {

using namespace zvqr::rt::nearest4;
using zvqr::kd::KDNode;

// Eight rays of two rows; origin points at row 0 of the three origin planes.
void q4_ownIntersectEyeBlock4x2(const float* const origin[3], const float* const dir[3],
                                const ZvqrTriangleRecord* records, const ZvqrBoundBox_32f* box,
                                const ZvqrKDNode* root, float* dist, float* const weights[2],
                                int32_t* hitTri, ptrdiff_t pitch, int code) {
  // Loaded with the same pitch as the directions in nearestPacket, so lane n of `o` and lane n of
  // `d` belong to the same ray.
  const vf8 o[3] = {Rows<2>::load(origin[0], pitch), Rows<2>::load(origin[1], pitch),
                    Rows<2>::load(origin[2], pitch)};
  nearestPacket<2>(o, dir, records, *box, KDNode::from(root), dist, weights, hitTri, pitch, code, vf8(0.0f));
}

// The rays of `mask` in one row, from the row's four origins.
void q4_ownIntersectEyeBlock4x1(const vf4 origin[3], const float* const dir[3],
                                const ZvqrTriangleRecord* records, const ZvqrBoundBox_32f* box,
                                const ZvqrKDNode* root, float* dist, float* const weights[2],
                                int32_t* hitTri, int code, vf4 mask) {
  nearestPacket<1>(origin, dir, records, *box, KDNode::from(root), dist, weights, hitTri, 0, code, mask);
}

}  // namespace

// Width and height must be multiples of 4 and the arrays 16-byte aligned, which the front end
// checks, origin planes included. The reach test reads pDist with aligned loads, and a width
// divisible by 4 keeps every row aligned.
ZvqStatusCode q4_ownIntersectBlock4_j5(const float* const pOrigin[3], const float* const pDirection[3],
                                       const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                                       const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                                       int* pHitTri, int width, int height) {
  // With true, a tile is skipped when none of its 16 maximum distances is above 0, for example
  // when all are 0, -1 or NaN. Its hit indices are already -1 by then, while its distances and
  // weights keep their input values.
  return nearestDriver<true>(
      pDirection, pDist, pHitTri, width, height,
      [&](ptrdiff_t i, int code) {
        const PacketRows p(pDirection, pDist, pWeights, pHitTri, i);
        // PacketRows carries no origins, so the three planes are advanced by the same i here; the
        // two-row routine loads them itself because it knows the pitch.
        const float* const o[3] = {pOrigin[0] + i, pOrigin[1] + i, pOrigin[2] + i};
        q4_ownIntersectEyeBlock4x2(o, p.dir, pRecords, pBox, pRoot, p.dist, p.weights, p.hitTri, width, code);
      },
      [&](ptrdiff_t i, int code, vf4 mask) {
        const PacketRows p(pDirection, pDist, pWeights, pHitTri, i);
        // All four origins of the row are loaded whatever the mask; it takes effect only inside
        // nearestPacket.
        const vf4 o[3] = {Rows<1>::load(pOrigin[0] + i, 0), Rows<1>::load(pOrigin[1] + i, 0),
                          Rows<1>::load(pOrigin[2] + i, 0)};
        q4_ownIntersectEyeBlock4x1(o, p.dir, pRecords, pBox, pRoot, p.dist, p.weights, p.hitTri, code, mask);
      });
}
