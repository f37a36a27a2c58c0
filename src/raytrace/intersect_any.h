// Any-hit intersection of shadow segments: front end, per-ray kernel and the nearest occluder
// of one ray.
#pragma once

#include "zvqr.h"

// Masks (-1) the rays whose open segment origin + t d, 0 < t < 1, some triangle crosses.
ZvqStatusCode q4_zvqrIntersectAnySO_32f(const float pOrigin[3], const float* const pDirection[3],
                                        int* pBlocker, int* pMask, ZvqrBlockSize blockSize,
                                        const ZvqrSceneContext* pScene);
// Per-ray path: every ray gets its blocker (or -1); rays with a negative mask are not traced.
ZvqStatusCode q4_ownIntersectAnyBlock(const float pOrigin[3], const float* const pDirection[3],
                                      const ZvqrTriangleRecord* pRecords, const ZvqrKDNode* pRoot,
                                      int* pOccluder, int* pMask, int width, int height);
// Nearest triangle crossing one segment at 0 < t < *pTMax - FLT_EPSILON (-1 if none); *pTMax is
// lowered to its distance.
ZvqStatusCode q4_ownIntersectNearestOccl(const float pOrigin[3], const float* pDirX, const float* pDirY,
                                         const float* pDirZ, const ZvqrTriangleRecord* pRecords,
                                         const ZvqrKDNode* pRoot, float* pTMax, int* pResult);
// 4-wide path over a block whose width and height are multiples of 4 with 16-byte aligned
// arrays: a cached occluder tried on every tile, then octant packets of the remaining rays.
ZvqStatusCode q4_ownIntersectAnyBlock4_j5(const float pOrigin[3], const float* const pDirection[3],
                                          const ZvqrTriangleRecord* pRecords, const ZvqrKDNode* pRoot,
                                          int* pBlocker, int* pMask, int width, int height);
