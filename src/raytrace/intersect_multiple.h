// Multiple-hit intersection: successive hits along each ray, one result layer per hit.
#pragma once

#include "zvqr.h"

// Up to blockVolume.depth hits per ray, each searched from the previous hit point.
ZvqStatusCode q4_zvqrIntersectMultipleSO_32f(const float pOrigin[3], const float* const pDirection[3],
                                             float* pDist, float* const pWeights[2], int* pHitTri,
                                             ZvqrVolumeSize blockVolume, const ZvqrSceneContext* pScene);
// Per-ray path. Layer L of ray i is element L * width * height + i of every output.
void q4_ownIntersectMultipleBlock(const float pOrigin[3], const float* const pDirection[3],
                                  const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                                  const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                                  int* pHitTri, int width, int height, int depth);
// 4-wide path over a block whose width and height are multiples of 4 with 16-byte aligned
// arrays: 4 x 4 tiles grouped by direction octant into packets that search layer by layer.
ZvqStatusCode q4_ownIntersectMultipleBlock4_j5(const float pOrigin[3], const float* const pDirection[3],
                                               const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                                               const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                                               int* pHitTri, int width, int height, int depth);
