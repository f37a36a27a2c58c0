// Subdivision of the surface-area build: depth first over an explicit stack of pending below
// children, with the patch stack and the clipped-vertex stack rolled back to each item's marks.
#include <cstring>

#include "raytrace/sah/sah.h"

using namespace zvqr::sah;

namespace {

// A node still to be searched, with the stack tops from which its subtree may overwrite: patchMark
// counts patch records, vertexMark counts vertices.
struct KDTreeStackEntry {
  KDTreeBuildNode* node;
  float box[6];
  uint32_t depth;
  int64_t patchMark, vertexMark;
};

// Moves a list of n patches down to the base of the patch stack.
void moveToBase(KDTreeBuildContext& ctx, KDTreeBuildNode* node) {
  // A popped list still starts at its own patchMark, exactly where its children's lists will be
  // written, so it has to move out of the way first.
  if (node->ref != 0) std::memmove(ctx.patchBase, ctx.patchBase + node->ref, 12 * size_t(node->word1));
  node->ref = 0;
}

// The node becomes a leaf listing its patches' triangles.
ZvqStatusCode finishLeaf(KDTreeBuildContext& ctx, KDTreeBuildNode* node) {
  const int n = node->word1;
  const KDTreePatch* patches = ctx.patchBase + node->ref;
  Handle h;
  if (const ZvqStatusCode st = poolRequest(ctx, ctx.leafPool, 4 * int64_t(n), h); st != zvqStatusOk) return st;
  int32_t* list = ctx.at(ctx.leafPool, h);
  for (int i = 0; i < n; ++i) {
    list[i] = patches[i].triangle();
    // Free lists are kept per array length, so the patch's own vertex count must go with its
    // handle; the array's first word becomes the list link.
    arrayRelease(ctx, patches[i].verts, patches[i].count());
  }
  *node = {kLeafKind, n, h};
  return zvqStatusOk;
}

// Distributes the node's patches to the below list (L entries) and the above list (R entries).
ZvqStatusCode partition(KDTreeBuildContext& ctx, const KDTreePatch* src, int n, const KDTreeSplitCandidate& c,
                        KDTreePatch* below, KDTreePatch* above) {
  const int k = c.axis;
  const float x = c.position;
  int nb = 0, na = 0;
  for (int i = 0; i < n; ++i) {
    const KDTreePatch& q = src[i];
    const uint32_t* a = ctx.array(q.verts);
    const float lo = ctx.vertex(a[minPos(q.extremes, k)])[k];
    const float hi = ctx.vertex(a[maxPos(q.extremes, k)])[k];
    bool toBelow, toAbove;
    // These tests must classify patches as the sweep counted them. With x = 2, an extent of 1 to 2
    // goes below, 2 to 3 above, 1 to 3 to both, and a flat patch at 2 follows c.side.
    if (lo == hi) {
      toBelow = lo < x || (lo == x && c.side == 0);
      toAbove = !toBelow;
    } else if (hi <= x) {
      toBelow = true, toAbove = false;
    } else if (lo >= x) {
      toBelow = false, toAbove = true;
    } else {  // straddles the plane: one piece each
      toBelow = toAbove = true;
    }
    // Tested before writing because the two lists are adjacent: one entry too many below would
    // land on the first above entry.
    if ((toBelow && nb == c.left) || (toAbove && na == c.right)) return zvqStatusInternalMismatch;
    if (toBelow && toAbove) {
      if (const ZvqStatusCode st = q4_localPatchCut(ctx, &q, &below[nb], &above[na], x, k); st != zvqStatusOk)
        return st;
    } else if (toBelow) {
      below[nb] = q;
    } else if (toAbove) {
      above[na] = q;
    }
    nb += toBelow;
    na += toAbove;
  }
  return nb == c.left && na == c.right ? zvqStatusOk : zvqStatusInternalMismatch;
}

}  // namespace

// Continues straight into the above child and stacks the below child, so one entry waits for each
// two-sided split on the current path. An error returns at once and leaves the tree partly built.
ZvqStatusCode q4_ownOptimizationPSAH(KDTreeBuildContext& ctx, KDTreeBuildNode* root, float quality,
                                     uint32_t maxDepth, const float rootBox[6]) {
  const float factor = qualityFactor(quality);
  KDTreeStackEntry stack[kStackEntries];
  int pending = 0;
  KDTreeStackEntry item{root, {}, 0, ctx.patchTop, ctx.clipTop};
  std::memcpy(item.box, rootBox, sizeof item.box);

  for (;;) {
    ctx.patchTop = item.patchMark;
    ctx.clipTop = item.vertexMark;
    KDTreeBuildNode* node = item.node;
    const int n = node->word1;
    const KDTreePatch* patches = ctx.patchBase + node->ref;
    const KDTreeSplitCandidate c = findSplit(ctx, patches, n, item.box, item.depth, maxDepth, factor);

    if (c.axis < 0) {
      if (const ZvqStatusCode st = finishLeaf(ctx, node); st != zvqStatusOk) return st;
      if (pending == 0) return zvqStatusOk;
      item = stack[--pending];
      moveToBase(ctx, item.node);
      continue;
    }

    Handle pairSlot;
    if (const ZvqStatusCode st = poolRequest(ctx, ctx.nodePool, 24, pairSlot); st != zvqStatusOk) return st;
    KDTreeBuildNode* pair = ctx.nodes(pairSlot);
    // Both children inherit the count and list before the node is overwritten; if one side is
    // empty, the other goes on with the same list, unmoved.
    pair[0] = pair[1] = *node;
    *node = {c.axis, std::bit_cast<int32_t>(c.position), pairSlot};
    ++item.depth;
    const int k = c.axis;
    if (c.left == 0) {
      pair[0] = {kLeafKind, 0, kNullHandle};
      item.node = &pair[1];
      item.box[k] = c.position;
      continue;
    }
    if (c.right == 0) {
      pair[1] = {kLeafKind, 0, kNullHandle};
      item.node = &pair[0];
      item.box[3 + k] = c.position;
      continue;
    }

    // With t0 = 10, left = 4 and right = 3, the below list takes records 10 to 13 and the above
    // list 14 to 16. The above list then moves to 0 to 2 and its subtree writes from 14, sparing
    // the waiting below list.
    const int64_t t0 = ctx.patchTop;
    if ((t0 + c.left) * 12 >= ctx.patchEndBytes || (t0 + c.left + c.right) * 12 >= ctx.patchEndBytes)
      return zvqStatusMemLimitReached;
    if (pending == kStackEntries) return zvqStatusInternalMismatch;
    KDTreeStackEntry& below = stack[pending++];
    below = {&pair[0], {}, item.depth, t0, 0};
    std::memcpy(below.box, item.box, sizeof below.box);
    below.box[3 + k] = c.position;
    item.node = &pair[1];
    item.box[k] = c.position;
    item.patchMark = t0 + c.left;
    ctx.patchTop = t0 + c.left + c.right;

    KDTreePatch* belowList = ctx.patchBase + t0;
    KDTreePatch* aboveList = belowList + c.left;
    if (const ZvqStatusCode st = partition(ctx, patches, n, c, belowList, aboveList); st != zvqStatusOk)
      return st;
    // Taken after the partition so that vertices clipped there outlive the rollback for both
    // children.
    below.vertexMark = item.vertexMark = ctx.clipTop;
    // Must follow the partition, which may still be reading the parent's patches at the base.
    std::memmove(ctx.patchBase, aboveList, 12 * size_t(c.right));
    pair[0] = {kLeafKind, c.left, Handle(t0)};
    pair[1] = {kLeafKind, c.right, 0};
  }
}
