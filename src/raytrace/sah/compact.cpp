// Compaction of the build-time tree into the tree block: measure, allocate once, write the nodes
// in pre-order with the index lists of the general leaves after them.
#include <cstring>

#include "raytrace/kdnode.h"
#include "raytrace/sah/sah.h"
#include "vector/zvqs.h"

using namespace zvqr::sah;
using zvqr::kd::KDNode;

namespace {

const int32_t* leafList(const KDTreeBuildContext& ctx, const KDTreeBuildNode* leaf) {
  return leaf->word1 > 0 ? ctx.at(ctx.leafPool, leaf->ref) : nullptr;
}

// Whether a leaf is written inline, and the node it becomes then.
bool inlineLeaf(const KDTreeBuildContext& ctx, const KDTreeBuildNode* leaf, KDNode& out) {
  return leaf->word1 >= 1 && leaf->word1 <= 3 && KDNode::tryInline(leafList(ctx, leaf), leaf->word1, out);
}

void q4_localEstimateTotalCompactTreeSize(const KDTreeBuildContext& ctx, const KDTreeBuildNode* node,
                                          int64_t& nodeBytes, int64_t& listBytes) {
  for (;;) {
    nodeBytes += 8;
    if (node->kind == kLeafKind) {
      KDNode unused;
      if (!inlineLeaf(ctx, node, unused)) listBytes += 4 * int64_t(node->word1);
      return;
    }
    const KDTreeBuildNode* pair = ctx.nodes(node->ref);
    q4_localEstimateTotalCompactTreeSize(ctx, &pair[0], nodeBytes, listBytes);
    node = &pair[1];
  }
}

// Writes the subtree of `node` into the block slot at byte `slot`.
void q4_localTreePacking(const KDTreeBuildContext& ctx, const KDTreeBuildNode* node, char* block,
                         int64_t slot, int64_t& listCursor, int64_t& pairCursor) {
  for (;;) {
    KDNode* dst = reinterpret_cast<KDNode*>(block + slot);
    if (node->kind != kLeafKind) {
      *dst = KDNode::interior(node->kind, int32_t(pairCursor - slot), node->split());
      const int64_t pair = pairCursor;
      pairCursor += 16;
      const KDTreeBuildNode* children = ctx.nodes(node->ref);
      q4_localTreePacking(ctx, &children[0], block, pair, listCursor, pairCursor);
      node = &children[1];
      slot = pair + 8;
      continue;
    }
    if (inlineLeaf(ctx, node, *dst)) return;
    const int32_t c = node->word1;
    *dst = KDNode::listLeaf(int32_t(listCursor - slot), c);
    if (c > 0) std::memcpy(block + listCursor, leafList(ctx, node), 4 * size_t(c));
    listCursor += 4 * int64_t(c);
    return;
  }
}

}  // namespace

ZvqStatusCode q4_ownCompactTreeRepresentation(const KDTreeBuildContext& ctx, const KDTreeBuildNode* root,
                                              int** ppTree, int* pTreeSize) {
  int64_t nodeBytes = zvqr::kd::kHeaderBytes, listBytes = 0;
  if (root->kind == kLeafKind) {
    KDNode unused;
    if (!inlineLeaf(ctx, root, unused)) listBytes += 4 * int64_t(root->word1);
  } else {
    const KDTreeBuildNode* pair = ctx.nodes(root->ref);
    q4_localEstimateTotalCompactTreeSize(ctx, &pair[0], nodeBytes, listBytes);
    q4_localEstimateTotalCompactTreeSize(ctx, &pair[1], nodeBytes, listBytes);
  }
  const int64_t size = nodeBytes + listBytes;
  if (size > INT32_MAX) return zvqStatusNoMemory;
  int64_t* block = q4_zvqsMalloc_64s(int(size >> 3) + 1);
  if (block == nullptr) return zvqStatusNoMemory;
  block[1] = 0;
  // From the root on, the pairs start at byte 16 and the lists after the last pair.
  int64_t listCursor = nodeBytes, pairCursor = zvqr::kd::kHeaderBytes;
  q4_localTreePacking(ctx, root, reinterpret_cast<char*>(block), 0, listCursor, pairCursor);
  *ppTree = reinterpret_cast<int*>(block);
  *pTreeSize = int(size);
  return zvqStatusOk;
}
