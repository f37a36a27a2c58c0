// KD-tree build entry, the simple build and the release of a tree block.
#include <cstdint>
#include <cstring>

#include "raytrace/kdnode.h"
#include "raytrace/raytrace.h"
#include "raytrace/sah/sah.h"
#include "vector/zvqs.h"

using zvqr::kd::KDNode;

ZvqStatusCode q4_zvqrKDTreeBuildAlloc(int** ppTree, const float* pVertices, const int* pTriangles,
                                      int vertCount, int triCount, int* pTreeSize,
                                      const void* pParams) {
  if (ppTree == nullptr) return zvqStatusNullPointer;
  if (pVertices == nullptr) return zvqStatusNullPointer;
  if (pTriangles == nullptr) return zvqStatusNullPointer;
  if (pTreeSize == nullptr) return zvqStatusNullPointer;
  if (vertCount < 0) return zvqStatusBadSize;
  if (triCount < 0) return zvqStatusBadSize;
  if (pParams == nullptr) return zvqStatusNullPointer;

  // Both records start with the tag; read it alone before knowing which record it is.
  int tag;
  std::memcpy(&tag, pParams, sizeof tag);
  if (tag == zvqKDTreeAlgSimple) {
    const auto* p = static_cast<const ZvqrKDTreeSimpleParams*>(pParams);
    if (static_cast<unsigned>(p->maxDepth) > 50u) return zvqStatusOutOfRange;
    return q4_ownKDTBldSmpl_TL(triCount, ppTree, pTreeSize);
  }
  if (tag == zvqKDTreeAlgPSAH) {
    const auto* p = static_cast<const ZvqrKDTreeSAHParams*>(pParams);
    if (static_cast<unsigned>(p->maxDepth) > 50u) return zvqStatusOutOfRange;
    if (p->quality < 0.0f) return zvqStatusOutOfRange;
    if (p->quality > 1.0f) return zvqStatusOutOfRange;
    // Signed, so a negative limit is too small as well; the budget is formed in 64 bits, so
    // every limit means itself.
    if (p->memLimitMB < 32) return zvqStatusNoMemory;
    return q4_ownKDTBldPSAH_ML(pVertices, pTriangles, vertCount, triCount, ppTree, pTreeSize,
                               p->quality, static_cast<uint32_t>(p->maxDepth),
                               static_cast<uint64_t>(p->memLimitMB) << 20, p->pBuildBox);
  }
  return zvqStatusBadAlgorithm;
}

ZvqStatusCode q4_ownKDTBldSmpl_TL(int triCount, int** ppTree, int* pTreeSize) {
  // 16 + 4n in 64 bits: a block whose size does not fit the int32 result is refused rather than
  // wrapped.
  const int64_t size = zvqr::kd::kHeaderBytes + 4 * static_cast<int64_t>(triCount);
  if (size > INT32_MAX) return zvqStatusNoMemory;
  int64_t* block = q4_zvqsMalloc_64s(static_cast<int>(size / 8 + 1));
  if (block == nullptr) return zvqStatusNoMemory;

  auto* nodes = reinterpret_cast<KDNode*>(block);
  nodes[0] = KDNode::listLeaf(zvqr::kd::kHeaderBytes, triCount);
  nodes[1] = {0, 0};
  int32_t* list = reinterpret_cast<int32_t*>(block) + zvqr::kd::kHeaderBytes / 4;
  for (int32_t i = 0; i < triCount; ++i) list[i] = i;

  *ppTree = reinterpret_cast<int*>(block);
  *pTreeSize = static_cast<int>(size);
  return zvqStatusOk;
}

void q4_zvqrKDTreeFree(int* pTree) { q4_zvqsFree(pTree); }
