// Validity checker of KD-tree blocks, written from the block format alone: layout and size,
// pre-order placement of pairs and lists, depth, splits inside their cells, and every leaf listing
// exactly the triangles that overlap its cell (double-precision triangle-box test with a margin).
#pragma once

#include <cstdint>
#include <string>

namespace ref {

struct CheckBox {
  double lo[3], hi[3];
};

// Facts about a valid tree.
struct TreeFacts {
  int interior = 0, leaves = 0, depth = 0;
  long listed = 0;  // triangle entries over all leaves
};

// Empty when the block of `size` bytes is a valid tree over the n triangles (4 ints each) of the
// vertices for the root cell `root`, with at most maxDepth interior nodes on a path; otherwise the
// first fault found. Triangles overlapping a leaf cell shrunk by `margin` must be listed in it;
// listed triangles must overlap the cell grown by `margin`.
std::string checkTree(const int32_t* block, int size, const float* vertices, const int* triangles,
                      int n, const CheckBox& root, int maxDepth, double margin, TreeFacts* facts = nullptr);

// Whether the triangle a, b, c overlaps the closed box (separating-axis test in double).
bool triangleOverlapsBox(const double a[3], const double b[3], const double c[3], const CheckBox& box);

}  // namespace ref
