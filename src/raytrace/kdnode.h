// The KD-tree block node: two 32-bit words whose bit layout every writer and reader of the tree
// goes through. w0 >= 0 is an interior node (axis in bits 0-1, byte offset of the child pair in
// bits 3-30, split position bits in w1); w0 < 0 is a leaf, told apart by w1: 0 empty, > 0 a
// general leaf of w1 indices listed |w0| bytes after the node, < 0 an inline leaf of w1 & 3
// indices packed into the two words.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "zvqr.h"

namespace zvqr::kd {

// Deepest path of interior nodes any tree may have; the traversal stacks hold this many entries.
inline constexpr int kMaxDepth = 50;
// Bytes before the first child pair: the root and eight zero bytes.
inline constexpr int kHeaderBytes = 16;

// Largest index an inline leaf stores shifted into w1.
inline constexpr int32_t kInlineShiftedMax = 0x1fffffff;
// Largest distances from the middle index of a three-index inline leaf to the other two.
inline constexpr int32_t kInlineBelowMax = 0x7fff;
inline constexpr int32_t kInlineAboveMax = 0xffff;

class KDNode {
 public:
  int32_t w0;
  int32_t w1;

  // ---- constructors ----

  // Interior node splitting `axis` at `split`, its child pair `pairOffset` bytes (> 0, a multiple
  // of 8) after the node.
  static constexpr KDNode interior(int axis, int32_t pairOffset, float split) {
    return {pairOffset | axis, std::bit_cast<int32_t>(split)};
  }
  // Leaf of `count` indices listed `listOffset` bytes (> 0, a multiple of 4) after the node;
  // count 0 is the empty leaf.
  static constexpr KDNode listLeaf(int32_t listOffset, int32_t count) { return {-listOffset, count}; }
  // Inline leaf of one index i >= 0.
  static constexpr KDNode inline1(int32_t i) {
    return {int32_t(0x80000000u | uint32_t(i)), int32_t(0x80000001u)};
  }
  // Inline leaf of two indices >= 0, read back p then q; q <= kInlineShiftedMax.
  static constexpr KDNode inline2(int32_t p, int32_t q) {
    return {int32_t(0x80000000u | uint32_t(p)), int32_t(0x80000002u | (uint32_t(q) << 2))};
  }
  // Inline leaf of three indices lo <= mid <= hi, read back in that order; within the inline limits.
  static constexpr KDNode inline3(int32_t lo, int32_t mid, int32_t hi) {
    return {int32_t(0x80000000u | (uint32_t(mid - lo) << 16) | uint32_t(hi - mid)),
            int32_t(0x80000003u | (uint32_t(mid) << 2))};
  }
  // Inline leaf of the c indices t[0..c-1] when the inline forms can hold them (c of 1 to 3, every
  // index >= 0, the limits above); false otherwise, and the caller writes a general leaf. Two
  // indices go in as t[1], t[0] when t[0] fits the shifted word, else as t[0], t[1]; three are
  // sorted by value.
  static constexpr bool tryInline(const int32_t* t, int c, KDNode& out) {
    for (int i = 0; i < c; ++i)
      if (t[i] < 0) return false;
    switch (c) {
      case 1:
        out = inline1(t[0]);
        return true;
      case 2:
        if (t[0] <= kInlineShiftedMax) {
          out = inline2(t[1], t[0]);
          return true;
        }
        if (t[1] <= kInlineShiftedMax) {
          out = inline2(t[0], t[1]);
          return true;
        }
        return false;
      case 3: {
        int32_t lo = t[0], mid = t[1], hi = t[2];
        if (lo > mid) std::swap(lo, mid);
        if (mid > hi) std::swap(mid, hi);
        if (lo > mid) std::swap(lo, mid);
        if (mid > kInlineShiftedMax || mid - lo > kInlineBelowMax || hi - mid > kInlineAboveMax)
          return false;
        out = inline3(lo, mid, hi);
        return true;
      }
      default:
        return false;
    }
  }

  // ---- interior nodes ----

  constexpr bool isLeaf() const { return w0 < 0; }
  constexpr int axis() const { return w0 & 3; }
  float split() const { return std::bit_cast<float>(w1); }
  // The pair: [0] covers coordinates below the split, [1] those above it.
  const KDNode* childPair() const {
    return reinterpret_cast<const KDNode*>(reinterpret_cast<const char*>(this) + (w0 & ~7));
  }

  // ---- leaves ----

  constexpr bool isGeneralLeaf() const { return w1 > 0; }
  constexpr bool isInlineLeaf() const { return w1 < 0; }
  // Index count of a general leaf.
  constexpr int32_t listCount() const { return w1; }
  // Index list of a general leaf; the offset in w0 is negative and is sign-extended to 64 bits.
  const int32_t* list() const {
    return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(this) -
                                            static_cast<ptrdiff_t>(w0 & ~3));
  }
  // Indices of an inline leaf in read-back order into out[0..2]; returns their count (0 to 3).
  constexpr int inlineIndices(int32_t out[3]) const {
    const uint32_t a = uint32_t(w0), b = uint32_t(w1);
    switch (b & 3) {
      case 1:
        out[0] = int32_t(a & 0x7fffffffu);
        return 1;
      case 2:
        out[0] = int32_t(a & 0x7fffffffu);
        out[1] = int32_t((b & 0x7ffffffcu) >> 2);
        return 2;
      case 3: {
        const int32_t mid = int32_t((b & 0x7ffffffcu) >> 2);
        out[0] = mid - int32_t((a & 0x7fffffffu) >> 16);
        out[1] = mid;
        out[2] = mid + int32_t(a & 0xffffu);
        return 3;
      }
      default:
        return 0;
    }
  }
  // Calls f(index) for the indices of a leaf in read-back order until f returns true; returns
  // whether it did.
  template <class F>
  bool forEachIndex(F&& f) const {
    if (w1 > 0) {
      const int32_t* t = list();
      for (int32_t i = 0; i < w1; ++i)
        if (f(t[i])) return true;
    } else if (w1 < 0) {
      int32_t t[3];
      const int n = inlineIndices(t);
      for (int i = 0; i < n; ++i)
        if (f(t[i])) return true;
    }
    return false;
  }

  static const KDNode* from(const ZvqrKDNode* p) { return reinterpret_cast<const KDNode*>(p); }
  static KDNode* from(ZvqrKDNode* p) { return reinterpret_cast<KDNode*>(p); }
};

static_assert(sizeof(KDNode) == sizeof(ZvqrKDNode) && alignof(KDNode) == alignof(ZvqrKDNode));
static_assert(offsetof(KDNode, w0) == offsetof(ZvqrKDNode, w0) &&
              offsetof(KDNode, w1) == offsetof(ZvqrKDNode, w1));

}  // namespace zvqr::kd
