// Hand-built KD-tree blocks for tests: a small tree model, builders of valid trees over a mesh
// (every triangle listed in every leaf whose cell its bounding box meets), and a writer of the
// block's words from the bit layout itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ref {

// Auto: inline for 1 to 3 indices, w1 = 0 when empty; General: an index list even for 1 to 3;
// InlineEmpty (no indices): an inline leaf of count 0, with stray bits in both words.
enum class LeafForm { Auto, General, InlineEmpty };

struct TreeNode {
  bool leaf = true;
  int axis = 0;
  float split = 0;
  std::unique_ptr<TreeNode> below, above;
  std::vector<int> tris;            // leaf triangles in list order
  LeafForm form = LeafForm::Auto;
};

// Counts of each leaf encoding written, and the deepest interior path.
struct BlockStats {
  int empty = 0, inlineEmpty = 0, inline1 = 0, inline2 = 0, inline3 = 0, general = 0, interior = 0;
  int maxInteriorDepth = 0;
};

// Words of the block: root at 0, eight zero bytes, child pairs in pre-order (below subtree first),
// then the index lists of the general leaves. Returned as 64-bit units so the block is 8-aligned.
std::vector<int64_t> writeBlock(const TreeNode& root, BlockStats* stats = nullptr);

struct Cell {
  float lo[3], hi[3];
};

// Median splits along the widest axis, leaves at `leafSize` triangles or fewer or at maxDepth;
// every third leaf that could be inline is written as a general leaf instead, and every second
// empty leaf as an inline leaf of count 0.
std::unique_ptr<TreeNode> buildBalanced(const float* vertices, const int* triangles, int n,
                                        const Cell& box, int leafSize, int maxDepth);

// A chain of `depth` interior nodes, each halving the cell on axis depth % 3 with a leaf on one
// side (alternating) and the chain on the other.
std::unique_ptr<TreeNode> buildChain(const float* vertices, const int* triangles, int n,
                                     const Cell& box, int depth);

}  // namespace ref
