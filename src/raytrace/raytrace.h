// Scene preparation, KD-tree build and release, and ray-scene intersection.
#pragma once

#include "zvqr.h"

// ---- scene preparation ----

// Padded bounding box of len vertices (an inverted box for len <= 0).
ZvqStatusCode q4_zvqrSetBoundBox_32f(const float* pVertices, int len, ZvqrBoundBox_32f* pBox);
// Byte size of one triangle record (40).
ZvqStatusCode q4_zvqrTriangleAccelGetSize(int* pSize);
// Intersection records of cnt triangles; no argument is tested.
ZvqStatusCode q4_zvqrTriangleAccelInit(ZvqrTriangleRecord* pRecords, const float* pVertices,
                                       const int* pTriangles, int cnt);
// Unit normals of cnt triangles, shared among the library's thread team.
ZvqStatusCode q4_zvqrTriangleNormal_32f(const float* pVertices, const int* pTriangles,
                                        float* pTriNormals, int cnt);

// ---- KD-tree ----

// Checks the build request and runs the build its parameter record names.
ZvqStatusCode q4_zvqrKDTreeBuildAlloc(int** ppTree, const float* pVertices, const int* pTriangles,
                                      int vertCount, int triCount, int* pTreeSize,
                                      const void* pParams);
// Gives a tree block back to the allocator.
void q4_zvqrKDTreeFree(int* pTree);
// Simple build: one root leaf listing every triangle.
ZvqStatusCode q4_ownKDTBldSmpl_TL(int triCount, int** ppTree, int* pTreeSize);

// ---- nearest hit ----

ZvqStatusCode q4_zvqrIntersectEyeSO_32f(const float pOrigin[3], const float* const pDirection[3],
                                        float* pDist, float* const pWeights[2], int* pHitTri,
                                        const ZvqrSceneContext* pScene, ZvqrBlockSize blockSize);
ZvqStatusCode q4_zvqrIntersectMO_32f(const float* const pOrigin[3],
                                     const float* const pDirection[3], float* pDist,
                                     float* const pWeights[2], int* pHitTri,
                                     const ZvqrSceneContext* pScene, ZvqrBlockSize blockSize);

// Per-ray nearest hit, one origin for all rays.
void q4_ownIntersectEyeBlock(const float pOrigin[3], const float* const pDirection[3],
                             const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                             const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                             int* pHitTri, int width, int height);
// Per-ray nearest hit, one origin per ray.
void q4_ownIntersectBlock(const float* const pOrigin[3], const float* const pDirection[3],
                          const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                          const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                          int* pHitTri, int width, int height);

// 4-wide nearest hit over a block whose width and height are multiples of 4 and whose arrays are
// 16-byte aligned: 4 x 4 tiles grouped by direction octant into packets. One origin for all rays.
ZvqStatusCode q4_ownIntersectEyeBlock4_j5(const float pOrigin[3], const float* const pDirection[3],
                                          const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                                          const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                                          int* pHitTri, int width, int height);
// The same with one origin per ray.
ZvqStatusCode q4_ownIntersectBlock4_j5(const float* const pOrigin[3], const float* const pDirection[3],
                                       const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                                       const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                                       int* pHitTri, int width, int height);
