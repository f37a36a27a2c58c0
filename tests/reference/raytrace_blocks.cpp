/*
 * Builds binary split trees over a triangle mesh and flattens such a tree into one block of 32-bit
 * words. buildBalanced and buildChain sort triangles into cells by their bounding boxes, so a
 * triangle near a split appears on both sides. writeBlock first runs measure to learn how much
 * room nodes and index lists take, then has Writer fill both regions in a single recursive pass.
 * The sizes from measure and the leaf encodings in Writer depend on each other and have to change
 * together.
 */
#include "reference/raytrace_blocks.h"

#include <algorithm>
#include <cstring>

namespace ref {
namespace {

// The root's 8 bytes sit at offset 0, child pairs follow from offset 16 and the index lists come
// after the last node. Both cursors are byte offsets and only grow; listCursor must be set before
// the first write.
struct Writer {
  std::vector<int32_t> words;
  int32_t pairCursor = 16, listCursor = 0;
  BlockStats stats;

  void put(int32_t byteOffset, uint32_t w0, uint32_t w1) {
    words[byteOffset / 4] = int32_t(w0);
    words[byteOffset / 4 + 1] = int32_t(w1);
  }

  void write(const TreeNode& n, int32_t slot, int depth) {
    if (!n.leaf) {
      ++stats.interior;
      stats.maxInteriorDepth = std::max(stats.maxInteriorDepth, depth + 1);
      const int32_t pair = pairCursor;
      // The pair is reserved before recursing, so the two children stay adjacent, with below first
      // and above 8 bytes later, while deeper pairs land behind them.
      pairCursor += 16;
      uint32_t splitBits;
      std::memcpy(&splitBits, &n.split, 4);
      // Slots and pairs are multiples of 8, so the distance leaves its low bits free for the axis:
      // a root split on axis 2 stores 16 | 2 = 18.
      put(slot, uint32_t(pair - slot) | uint32_t(n.axis), splitBits);
      write(*n.below, pair, depth + 1);
      write(*n.above, pair + 8, depth + 1);
      return;
    }
    const std::vector<int>& t = n.tris;
    const size_t c = t.size();
    // Inline leaves set the top bit of both words and keep the count in the low two bits of the
    // second, here 0.
    if (c == 0 && n.form == LeafForm::InlineEmpty) {
      ++stats.inlineEmpty;
      put(slot, 0x80000000u | 0x12345u, 0x80000000u | (5u << 2));
      return;
    }
    if (c == 0) {
      ++stats.empty;
      // Lists lie behind all nodes, so this difference is negative and sets the top bit, which an
      // interior node leaves clear. The top bit of the second word stays clear, unlike in an
      // inline leaf.
      put(slot, uint32_t(slot - listCursor), 0);
      return;
    }
    if (n.form == LeafForm::Auto) {
      if (c == 1) {
        ++stats.inline1;
        put(slot, 0x80000000u | uint32_t(t[0]), 0x80000001u);
        return;
      }
      if (c == 2) {
        // Read back as the w0 index, then the w1 index.
        ++stats.inline2;
        put(slot, 0x80000000u | uint32_t(t[0]), 0x80000002u | (uint32_t(t[1]) << 2));
        return;
      }
      if (c == 3) {
        int s[3] = {t[0], t[1], t[2]};
        // The middle index is stored whole and the outer two as distances, which sorting keeps
        // non-negative. Indices 7, 4, 12 become 4, 7, 12 and give 3 << 16 | 5 and 0x80000003 | 7
        // << 2. The lower distance has to fit in 15 bits and the upper in 16.
        std::sort(s, s + 3);
        ++stats.inline3;
        put(slot, 0x80000000u | (uint32_t(s[1] - s[0]) << 16) | uint32_t(s[2] - s[1]),
            0x80000003u | (uint32_t(s[1]) << 2));
        return;
      }
    }
    ++stats.general;
    put(slot, uint32_t(slot - listCursor), uint32_t(c));
    for (size_t i = 0; i < c; ++i) words[listCursor / 4 + i] = t[i];
    listCursor += int32_t(4 * c);
  }
};

// The root is not counted because it lives in the fixed 16 bytes at the front. Leaves of one to
// three triangles need list space only when forced to the general form.
void measure(const TreeNode& n, int& nodes, int& listWords, bool isRoot) {
  if (!isRoot) ++nodes;
  if (!n.leaf) {
    measure(*n.below, nodes, listWords, false);
    measure(*n.above, nodes, listWords, false);
    return;
  }
  const size_t c = n.tris.size();
  if (c >= 4 || (c >= 1 && n.form == LeafForm::General)) listWords += int(c);
}

// Triangles take four ints each, of which the first three are vertex indices and the fourth is not
// read here.
struct Mesh {
  const float* v;
  const int* t;
  float lo(int j, int a) const {
    return std::min({v[3 * t[4 * j] + a], v[3 * t[4 * j + 1] + a], v[3 * t[4 * j + 2] + a]});
  }
  float hi(int j, int a) const {
    return std::max({v[3 * t[4 * j] + a], v[3 * t[4 * j + 1] + a], v[3 * t[4 * j + 2] + a]});
  }
  // Compares bounding boxes only, so a triangle that misses the cell itself may still be accepted;
  // contact within the margin counts as meeting.
  bool meets(int j, const Cell& c, float margin) const {
    for (int a = 0; a < 3; ++a)
      if (lo(j, a) > c.hi[a] + margin || hi(j, a) < c.lo[a] - margin) return false;
    return true;
  }
};

float marginOf(const Cell& box) {
  float e = 0;
  for (int a = 0; a < 3; ++a) e = std::max(e, box.hi[a] - box.lo[a]);
  return 1e-3f * e;
}

std::vector<int> overlapping(const Mesh& m, const std::vector<int>& tris, const Cell& c, float margin) {
  std::vector<int> out;
  for (int j : tris)
    if (m.meets(j, c, margin)) out.push_back(j);
  return out;
}

// The counter is shared by the whole build and makes every third small leaf or odd-numbered empty
// leaf take another form. Leaves with four or more triangles do not advance it, so the order in
// which leaves are made decides their forms.
std::unique_ptr<TreeNode> makeLeaf(std::vector<int> tris, int& leafCounter) {
  auto n = std::make_unique<TreeNode>();
  n->tris = std::move(tris);
  if (n->tris.size() >= 1 && n->tris.size() <= 3 && (leafCounter++ % 3) == 2) n->form = LeafForm::General;
  if (n->tris.empty() && (leafCounter++ % 2) == 1) n->form = LeafForm::InlineEmpty;
  return n;
}

std::unique_ptr<TreeNode> interior(int axis, float split) {
  auto n = std::make_unique<TreeNode>();
  n->leaf = false;
  n->axis = axis;
  n->split = split;
  return n;
}

std::unique_ptr<TreeNode> balanced(const Mesh& m, std::vector<int> tris, const Cell& cell, int leafSize,
                                   int depth, int maxDepth, float margin, int& leafCounter) {
  if (int(tris.size()) <= leafSize || depth == maxDepth) return makeLeaf(std::move(tris), leafCounter);

  // Cut off an empty slab of more than a quarter of the cell first.
  for (int a = 0; a < 3; ++a) {
    // The bounds start inverted so that the first triangle sets both.
    float lo = cell.hi[a], hi = cell.lo[a];
    for (int j : tris) {
      lo = std::min(lo, m.lo(j, a));
      hi = std::max(hi, m.hi(j, a));
    }
    const float ext = cell.hi[a] - cell.lo[a];
    const bool gapBelow = lo - cell.lo[a] > 0.25f * ext, gapAbove = cell.hi[a] - hi > 0.25f * ext;
    if (!gapBelow && !gapAbove) continue;
    // The plane stops short of the triangles by half the margin and 5% of the cell: for a cell
    // 0..10 with lo = 4 and margin 0.01 it lands at 3.495.
    const float split = gapBelow ? lo - 0.5f * margin - 0.05f * ext : hi + 0.5f * margin + 0.05f * ext;
    auto n = interior(a, split);
    Cell b = cell, c = cell;
    b.hi[a] = split;
    c.lo[a] = split;
    auto full = [&](const Cell& sub) {
      return balanced(m, overlapping(m, tris, sub, margin), sub, leafSize, depth + 1, maxDepth, margin,
                      leafCounter);
    };
    if (gapBelow) {
      n->below = makeLeaf(overlapping(m, tris, b, margin), leafCounter);
      n->above = full(c);
    } else {
      n->below = full(b);
      n->above = makeLeaf(overlapping(m, tris, c, margin), leafCounter);
    }
    return n;
  }

  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (cell.hi[a] - cell.lo[a] > cell.hi[axis] - cell.lo[axis]) axis = a;
  std::vector<float> mid;
  for (int j : tris) mid.push_back(0.5f * (m.lo(j, axis) + m.hi(j, axis)));
  std::nth_element(mid.begin(), mid.begin() + mid.size() / 2, mid.end());
  float split = mid[mid.size() / 2];
  const float ext = cell.hi[axis] - cell.lo[axis];
  // A median within 10% of either end would cut off a sliver, so the cell is halved instead: in
  // 0..10 a median of 0.5 is replaced by 5.
  if (!(split > cell.lo[axis] + 0.1f * ext && split < cell.hi[axis] - 0.1f * ext))
    split = 0.5f * (cell.lo[axis] + cell.hi[axis]);
  Cell b = cell, c = cell;
  b.hi[axis] = split;
  c.lo[axis] = split;
  std::vector<int> lower = overlapping(m, tris, b, margin), upper = overlapping(m, tris, c, margin);
  // A split that separates too little only multiplies the lists: stop here.
  if (lower.size() + upper.size() > tris.size() * 3 / 2) return makeLeaf(std::move(tris), leafCounter);
  auto n = interior(axis, split);
  n->below = balanced(m, std::move(lower), b, leafSize, depth + 1, maxDepth, margin, leafCounter);
  n->above = balanced(m, std::move(upper), c, leafSize, depth + 1, maxDepth, margin, leafCounter);
  return n;
}

}  // namespace

std::vector<int64_t> writeBlock(const TreeNode& root, BlockStats* stats) {
  int nodes = 0, listWords = 0;
  measure(root, nodes, listWords, true);
  // A root with two leaves, one listing four triangles, takes 16 + 16 + 16 = 48 bytes, with its
  // list at offset 32.
  const int bytes = 16 + 8 * nodes + 4 * listWords;
  Writer w;
  // The two spare words keep the halving into 64-bit units from dropping data: 44 bytes make 13
  // words, and the 6 units copied still cover all 11 used.
  w.words.assign(size_t(bytes / 4 + 2), 0);
  w.listCursor = 16 + 8 * nodes;
  w.write(root, 0, 0);
  if (stats) *stats = w.stats;
  std::vector<int64_t> block(w.words.size() / 2);
  std::memcpy(block.data(), w.words.data(), block.size() * 8);
  return block;
}

std::unique_ptr<TreeNode> buildBalanced(const float* vertices, const int* triangles, int n,
                                        const Cell& box, int leafSize, int maxDepth) {
  const Mesh m{vertices, triangles};
  std::vector<int> all(n);
  for (int j = 0; j < n; ++j) all[j] = j;
  int leafCounter = 0;
  return balanced(m, all, box, leafSize, 0, maxDepth, marginOf(box), leafCounter);
}

// Each level halves the cell, turns one half into a leaf and continues in the other, alternating
// sides, so the tree is as deep as requested regardless of the triangles. Depth 0 yields a single
// leaf.
std::unique_ptr<TreeNode> buildChain(const float* vertices, const int* triangles, int n,
                                     const Cell& box, int depth) {
  const Mesh m{vertices, triangles};
  const float margin = marginOf(box);
  std::vector<int> all(n);
  for (int j = 0; j < n; ++j) all[j] = j;
  int leafCounter = 0;
  std::unique_ptr<TreeNode> root;
  std::unique_ptr<TreeNode>* slot = &root;
  Cell cell = box;
  for (int i = 0; i < depth; ++i) {
    const int a = i % 3;
    const float split = 0.5f * (cell.lo[a] + cell.hi[a]);
    auto node = interior(a, split);
    Cell b = cell, c = cell;
    b.hi[a] = split;
    c.lo[a] = split;
    if (i % 2 == 0) {
      node->below = makeLeaf(overlapping(m, all, b, margin), leafCounter);
      cell = c;
      *slot = std::move(node);
      // slot can move on only after the node is stored, since it then points at a child inside
      // that node.
      slot = &(*slot)->above;
    } else {
      node->above = makeLeaf(overlapping(m, all, c, margin), leafCounter);
      cell = b;
      *slot = std::move(node);
      slot = &(*slot)->below;
    }
  }
  *slot = makeLeaf(overlapping(m, all, cell, margin), leafCounter);
  return root;
}

}  // namespace ref
