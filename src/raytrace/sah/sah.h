// Working state of the surface-area KD-tree build: the build context with its pools, free lists
// and stacks, the build-time records (patches, nodes) and the routines of the build.
//
// Records hold 32-bit handles instead of pointers so that their sizes are the ones charged
// against the budget: a vertex handle is a caller vertex index, or kClippedBit | index of a vertex
// on the clipped-vertex stack; a pool handle is (block number << kOffsetBits) | word offset.
#pragma once

#include <bit>
#include <cstdint>

#include "zvqr.h"

namespace zvqr::sah {

using Handle = uint32_t;
inline constexpr Handle kNullHandle = 0xffffffffu;  // never a valid room: see poolRequest
inline constexpr uint32_t kClippedBit = 0x80000000u;

inline constexpr int kOffsetBits = 22;  // word offsets within a 16 MiB block
inline constexpr int kMaxPoolBlocks = 1 << (32 - kOffsetBits);
inline constexpr int64_t kBlockBytes = int64_t(1) << 24;
inline constexpr int64_t kBlockCharge = kBlockBytes + 20;  // buffer and header
inline constexpr int64_t kContextCharge = 204;
inline constexpr int64_t kAdmissionBase = 0x20000F4;  // 32 MiB + 244

inline constexpr int kMaxPolygon = 9;    // vertices of a patch polygon
inline constexpr int kStackEntries = 50; // pending nodes of the subdivision
inline constexpr int kMaxTriangles = (1 << 26) - 1;  // largest t of (t << 5) | n

// Build-time piece of one triangle inside one node (12 bytes).
struct KDTreePatch {
  int32_t word0;     // (triangle << 5) | vertex count
  uint32_t extremes; // polygon positions of the extremes, see minPos / maxPos
  Handle verts;      // vertex-handle array in the array pool
  int32_t triangle() const { return word0 >> 5; }
  int count() const { return word0 & 31; }
};
static_assert(sizeof(KDTreePatch) == 12);

// Polygon positions of the least and greatest coordinate along axis k in an extremes word.
inline int minPos(uint32_t e, int k) { return int((e >> (15 + 5 * k)) & 31); }
inline int maxPos(uint32_t e, int k) { return int((e >> (5 * k)) & 31); }

inline constexpr int32_t kLeafKind = 3;

// Build-time node (12 bytes; a child pair takes 24 bytes of the node pool). kind 0-2: interior
// split along that axis at word1's float bits, ref = child pair; kind 3: leaf of word1 patches or
// triangles, ref = its patch list (a patch-stack index) while pending, its index list once
// finished (kNullHandle when empty).
struct KDTreeBuildNode {
  int32_t kind;
  int32_t word1;
  Handle ref;
  float split() const { return std::bit_cast<float>(word1); }
};
static_assert(sizeof(KDTreeBuildNode) == 12);

// One pool: 16 MiB blocks carved by bumping the top of the last one. Handles name a block by its
// number, so blocks are kept in a table rather than a linked list.
struct KDTreePool {
  int32_t blockCount;
  int64_t lastTop, lastEnd;  // bytes within the last block
  int32_t* blocks[kMaxPoolBlocks];
};

struct KDTreeBuildContext {
  uint64_t limit;
  uint64_t budgetLeft;
  const float* vertices;
  int32_t vertCount;
  const int32_t* triangles;
  int32_t triCount;
  // Patch stack in records, clipped-vertex stack in vertices; ends in bytes for the overflow rule.
  KDTreePatch* patchBase;
  int64_t patchEndBytes, patchTop;
  float* clipBase;
  int64_t clipEndBytes, clipTop;
  float* events[12];
  KDTreePool nodePool;
  KDTreePool leafPool;
  Handle freeList[10];
  KDTreePool arrayPool;

  int32_t* at(const KDTreePool& pool, Handle h) const {
    return pool.blocks[h >> kOffsetBits] + (h & ((1u << kOffsetBits) - 1));
  }
  uint32_t* array(Handle h) const { return reinterpret_cast<uint32_t*>(at(arrayPool, h)); }
  KDTreeBuildNode* nodes(Handle h) const { return reinterpret_cast<KDTreeBuildNode*>(at(nodePool, h)); }
  const float* vertex(uint32_t v) const {
    return (v & kClippedBit) ? clipBase + 3 * int64_t(v & ~kClippedBit) : vertices + 3 * int64_t(v);
  }
};

// Room for k bytes (a multiple of 4) from a pool, or zvqStatusMemLimitReached / zvqStatusNoMemory.
ZvqStatusCode poolRequest(KDTreeBuildContext& ctx, KDTreePool& pool, int64_t k, Handle& out);
// A vertex-handle array of n entries: free list n first, else the array pool.
ZvqStatusCode arrayRequest(KDTreeBuildContext& ctx, int n, Handle& out);
// Gives an array of n entries back to free list n.
void arrayRelease(KDTreeBuildContext& ctx, Handle h, int n);
// Pushes a vertex on the clipped-vertex stack; false when the stack is full.
bool pushClipped(KDTreeBuildContext& ctx, const float v[3], uint32_t& handle);
// Extremes word of a polygon of n vertex handles (earliest position wins ties).
uint32_t extremesWord(const KDTreeBuildContext& ctx, const uint32_t* verts, int n);

// Split decision of one node.
struct KDTreeSplitCandidate {
  double cost;
  float position;
  int32_t axis;  // -1: the node stays a leaf
  int32_t left, right;
  int32_t side;  // 0: patches in the plane go below, 1: above
};

// Quality factor of the stopping rule.
float qualityFactor(float quality);
// Decision for a node of n >= 1 patches with the given box and depth.
KDTreeSplitCandidate findSplit(KDTreeBuildContext& ctx, const KDTreePatch* patches, int n,
                               const float box[6], uint32_t depth, uint32_t maxDepth, float factor);

}  // namespace zvqr::sah

// The build and its named steps.
ZvqStatusCode q4_ownKDTBldPSAH_ML(const float* pVertices, const int* pTriangles, int vertCount,
                                  int triCount, int** ppTree, int* pTreeSize, float quality,
                                  uint32_t maxDepth, uint64_t memLimit, const ZvqrBoundBox_32f* pBox);
ZvqStatusCode q4_localInitPatchesFromTrianglesBB(const int* pTriangles, int triCount,
                                                 const ZvqrBoundBox_32f* pBox,
                                                 zvqr::sah::KDTreeBuildContext& ctx,
                                                 int64_t& listStart, int& count);
ZvqStatusCode q4_ownOptimizationPSAH(zvqr::sah::KDTreeBuildContext& ctx,
                                     zvqr::sah::KDTreeBuildNode* root, float quality,
                                     uint32_t maxDepth, const float rootBox[6]);
ZvqStatusCode q4_localPatchCut(zvqr::sah::KDTreeBuildContext& ctx, const zvqr::sah::KDTreePatch* src,
                               zvqr::sah::KDTreePatch* below, zvqr::sah::KDTreePatch* above, float x,
                               int k);
ZvqStatusCode q4_ownCompactTreeRepresentation(const zvqr::sah::KDTreeBuildContext& ctx,
                                              const zvqr::sah::KDTreeBuildNode* root, int** ppTree,
                                              int* pTreeSize);
// Sorts values ascending in place through the scratch array of the same length.
int q4_ownRadixSortAccend_32f_j5(float* values, uint32_t* scratch, uint32_t count);
