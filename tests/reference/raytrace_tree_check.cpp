// KD-tree block checker; see raytrace_tree_check.h.
#include "reference/raytrace_tree_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ref {

namespace {

void sub(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// One decoded leaf with the cell that the splits above it leave over.
struct Leaf {
  CheckBox cell;
  std::vector<int> tris;  // sorted
};

// Walks the block in pre-order, checking the layout and collecting the leaves for checkTree. The
// order of visits is part of the check, so a Walker serves one walk from the root.
struct Walker {
  const int32_t* block = nullptr;
  int size = 0;
  int n = 0, maxDepth = 0;
  // Byte offset where the next child pair must lie. The first is 16, after the 8-byte root and
  // eight zero bytes.
  int64_t pairCursor = 16;
  std::vector<int64_t> listOffsets;  // of the general leaves, in pre-order
  std::vector<int> listCounts;
  std::vector<Leaf> leaves;
  TreeFacts facts;
  std::string fault;

  // Keeps the first message only, and returns false so that a caller can report and stop in one
  // statement.
  bool fail(const std::string& f) {
    if (fault.empty()) fault = f;
    return false;
  }

  // off is in bytes, and depth counts the interior nodes above this one. Offsets reached from the
  // root are multiples of 8, so dividing by 4 is exact.
  bool visit(int64_t off, const CheckBox& cell, int depth) {
    if (off < 0 || off + 8 > size) return fail("node outside the block at " + std::to_string(off));
    const int32_t w0 = block[off / 4], w1 = block[off / 4 + 1];
    // A clear sign bit marks an interior node: the low two bits are the axis, bit 2 must be clear,
    // and the rest is the distance in bytes to the child pair. A root that splits on axis 1 has w0
    // = 16 + 1 = 17.
    if (w0 >= 0) {
      const int axis = w0 & 3;
      if (axis == 3 || (w0 & 4)) return fail("bad axis bits at " + std::to_string(off));
      // Demanding the exact next position also rules out shared children and cycles, since each
      // interior node uses up a new pair.
      if ((w0 & ~7) != pairCursor - off) return fail("pair not in pre-order at " + std::to_string(off));
      if (depth + 1 > maxDepth) return fail("deeper than the limit at " + std::to_string(off));
      float split;
      std::memcpy(&split, &w1, 4);
      // The negated form rejects a NaN split. A split on the cell's border is allowed and gives a
      // child of zero thickness.
      if (!(split >= cell.lo[axis] && split <= cell.hi[axis]))
        return fail("split outside its cell at " + std::to_string(off));
      // Saved because the walk of the below subtree moves pairCursor on before the above child is
      // visited.
      const int64_t pair = pairCursor;
      pairCursor += 16;
      ++facts.interior;
      facts.depth = std::max(facts.depth, depth + 1);
      CheckBox below = cell, above = cell;
      below.hi[axis] = split;
      above.lo[axis] = split;
      // Below must go first to match the pre-order, and a failure there stops the walk.
      return visit(pair, below, depth + 1) && visit(pair + 8, above, depth + 1);
    }
    Leaf leaf{cell, {}};
    const uint32_t a = uint32_t(w0), b = uint32_t(w1);
    // The sign of w1 selects the leaf form: positive is the length of an index list, negative an
    // inline leaf, and zero an empty leaf that passes both branches.
    if (w1 > 0) {
      // w0 holds the negated distance to the list: a leaf at 16 with w0 = -16 has its list at 32.
      // Widening first keeps the negation from overflowing for the lowest int.
      const int64_t list = off + int64_t(-(int64_t(w0) & ~int64_t(3)));
      if ((w0 & 3) != 0) return fail("list offset not a multiple of 4 at " + std::to_string(off));
      listOffsets.push_back(list);
      listCounts.push_back(w1);
      if (list < 0 || list + 4 * int64_t(w1) > size) return fail("list outside the block");
      leaf.tris.assign(block + list / 4, block + list / 4 + w1);
    } else if (w1 < 0) {
      // The low two bits of w1 are the count and the next 29 an index. A count of 0 leaves the
      // list empty whatever the other bits hold.
      const int count = int(b & 3);
      const int32_t mid = int32_t((b & 0x7ffffffcu) >> 2);
      if (count == 1) leaf.tris = {int32_t(a & 0x7fffffffu)};
      if (count == 2) leaf.tris = {int32_t(a & 0x7fffffffu), mid};
      // Three indices are stored as the middle one and its distances to the others. For 5, 7, 10:
      // mid = 7, the upper part of w0 is 2 and its low 16 bits are 3.
      if (count == 3) leaf.tris = {mid - int32_t((a & 0x7fffffffu) >> 16), mid, mid + int32_t(a & 0xffffu)};
    }
    for (int t : leaf.tris)
      if (t < 0 || t >= n) return fail("triangle index out of range: " + std::to_string(t));
    // Sorting puts duplicates side by side for the check below and lets checkTree step through the
    // list in index order.
    std::sort(leaf.tris.begin(), leaf.tris.end());
    if (std::adjacent_find(leaf.tris.begin(), leaf.tris.end()) != leaf.tris.end())
      return fail("triangle listed twice in a leaf");
    facts.listed += long(leaf.tris.size());
    ++facts.leaves;
    leaves.push_back(std::move(leaf));
    return true;
  }
};

void vertex(const float* v, const int* t, int tri, int j, double out[3]) {
  const int64_t i = t[4 * int64_t(tri) + j];
  for (int k = 0; k < 3; ++k) out[k] = v[3 * i + k];
}

// A negative m shrinks the box. A cell thinner than twice the margin turns inverted, which
// triangleOverlapsBox reports as no overlap.
CheckBox grown(const CheckBox& b, double m) {
  CheckBox r = b;
  for (int k = 0; k < 3; ++k) r.lo[k] -= m, r.hi[k] += m;
  return r;
}

}  // namespace

// Separating axis test: the three box axes by plain bounds, then the triangle's normal, then nine
// products of an edge and a box axis. The comparisons are strict, so touching counts as overlap.
bool triangleOverlapsBox(const double a[3], const double b[3], const double c[3], const CheckBox& box) {
  for (int k = 0; k < 3; ++k) {
    if (box.lo[k] > box.hi[k]) return false;
    if (std::max({a[k], b[k], c[k]}) < box.lo[k] || std::min({a[k], b[k], c[k]}) > box.hi[k]) return false;
  }
  // Relative to the centre the box projects to the symmetric range -r to r on an axis.
  double centre[3], half[3], p[3][3];
  for (int k = 0; k < 3; ++k) centre[k] = 0.5 * (box.lo[k] + box.hi[k]), half[k] = 0.5 * (box.hi[k] - box.lo[k]);
  sub(a, centre, p[0]);
  sub(b, centre, p[1]);
  sub(c, centre, p[2]);
  double e[3][3];
  sub(p[1], p[0], e[0]);
  sub(p[2], p[1], e[1]);
  sub(p[0], p[2], e[2]);
  auto separates = [&](const double axis[3]) {
    const double d0 = dot(p[0], axis), d1 = dot(p[1], axis), d2 = dot(p[2], axis);
    const double r = half[0] * std::fabs(axis[0]) + half[1] * std::fabs(axis[1]) + half[2] * std::fabs(axis[2]);
    // A zero axis, from an edge parallel to a box axis or a triangle without area, makes both
    // sides 0 and so separates nothing.
    return std::min({d0, d1, d2}) > r || std::max({d0, d1, d2}) < -r;
  };
  double normal[3];
  cross(e[0], e[1], normal);
  if (separates(normal)) return false;
  for (const auto& edge : e)
    for (int k = 0; k < 3; ++k) {
      const double unit[3] = {double(k == 0), double(k == 1), double(k == 2)};
      double axis[3];
      cross(edge, unit, axis);
      if (separates(axis)) return false;
    }
  return true;
}

// Checks the layout first, because the geometric pass relies on the decoded leaves. Returns an
// empty string on success; facts is written only then.
std::string checkTree(const int32_t* block, int size, const float* vertices, const int* triangles,
                      int n, const CheckBox& root, int maxDepth, double margin, TreeFacts* facts) {
  // Must come before the next test, which reads the words up to byte 15.
  if (size < 16) return "size below 16";
  if (block[2] != 0 || block[3] != 0) return "bytes 8 to 15 not zero";
  Walker w;
  w.block = block;
  w.size = size;
  w.n = n;
  w.maxDepth = maxDepth;
  if (!w.visit(0, root, 0)) return w.fault;
  // Size formula and the lists right after the last pair, one after another.
  int64_t cursor = w.pairCursor, total = 0;
  // The offsets were gathered in visit order, so this demands the same order of the lists, without
  // gaps or overlaps.
  for (size_t i = 0; i < w.listOffsets.size(); ++i) {
    if (w.listOffsets[i] != cursor) return "index lists not contiguous after the pairs";
    cursor += 4 * int64_t(w.listCounts[i]);
    total += w.listCounts[i];
  }
  const int64_t nodes = w.facts.interior + w.facts.leaves;
  // The 16 covers the root and the zero bytes. One interior node with two leaves and five listed
  // indices needs 16 + 8 * 2 + 4 * 5 = 52 bytes.
  if (int64_t(size) != 16 + 8 * (nodes - 1) + 4 * total) return "size differs from the node and list count";
  if (cursor != size) return "index lists do not end at the size";

  for (const Leaf& leaf : w.leaves) {
    // The margin leaves a band where either answer passes. For a cell from 0 to 1 and margin 0.01,
    // a triangle lying at 1.005 may be listed, since it touches the outer box, or left out, since
    // it misses the inner one.
    const CheckBox inner = grown(leaf.cell, -margin), outer = grown(leaf.cell, margin);
    size_t next = 0;
    for (int t = 0; t < n; ++t) {
      // next advances through the sorted list together with t. This needs the indices ascending,
      // unique and in range, as visit has ensured.
      const bool listed = next < leaf.tris.size() && leaf.tris[next] == t;
      if (listed) ++next;
      double a[3], b[3], c[3];
      vertex(vertices, triangles, t, 0, a);
      vertex(vertices, triangles, t, 1, b);
      vertex(vertices, triangles, t, 2, c);
      if (listed && !triangleOverlapsBox(a, b, c, outer))
        return "triangle " + std::to_string(t) + " listed in a leaf it does not touch";
      if (!listed && triangleOverlapsBox(a, b, c, inner))
        return "triangle " + std::to_string(t) + " overlaps a leaf that does not list it";
    }
  }
  if (facts != nullptr) *facts = w.facts;
  return {};
}

}  // namespace ref
