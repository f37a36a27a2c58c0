// Ascending in-place sort of float32: median-of-three quicksort with an explicit stack of pending
// ranges, selection sort for ranges of up to 9 elements.
#include <cmath>
#include <utility>

#include "vector/zvqs.h"

namespace {

constexpr int kSelectionMax = 9;
constexpr int kStackEntries = 31;

// Moves every NaN behind the numbers; returns the count of numbers. Without this a NaN that
// compares false on both sides of the partition can leave a part as large as its range.
int moveNaNsToEnd(float* a, int len) {
  int lo = 0, hi = len - 1;
  for (;;) {
    while (lo <= hi && !std::isnan(a[lo])) ++lo;
    while (hi > lo && std::isnan(a[hi])) --hi;
    if (lo >= hi) return lo;
    std::swap(a[lo], a[hi]);
    ++lo;
    --hi;
  }
}

// a[lo..hi] by repeated selection of the first largest value into the last place.
void selectionSort(float* a, int lo, int hi) {
  for (; hi > lo; --hi) {
    int best = lo;
    for (int k = lo + 1; k <= hi; ++k)
      if (a[k] > a[best]) best = k;
    std::swap(a[best], a[hi]);
  }
}

// NaN-free a[0..len-1], len >= 2.
void quickSort(float* a, int len) {
  struct Range {
    int lo, hi;
  };
  Range stack[kStackEntries];
  int depth = 0;
  int lo = 0, hi = len - 1;
  for (;;) {
    if (hi - lo + 1 <= kSelectionMax) {
      selectionSort(a, lo, hi);
      if (depth == 0) return;
      --depth;
      lo = stack[depth].lo;
      hi = stack[depth].hi;
      continue;
    }
    const int m = lo + (hi - lo + 1) / 2;
    if (a[lo] > a[hi]) std::swap(a[lo], a[hi]);
    if (a[m] > a[hi]) std::swap(a[m], a[hi]);
    if (a[lo] > a[m]) std::swap(a[lo], a[m]);
    const float p = a[m];

    int i = lo + 1, j = hi;
    for (;;) {
      while (i < j && a[i] <= p) ++i;
      while (j > i && a[j] > p) --j;
      if (i >= j) break;
      std::swap(a[i], a[j]);
      ++i;
      --j;
    }
    // Values equal to the pivot next to the split are already in their final places.
    while (i > lo && a[i] >= p) --i;
    while (j < hi && a[j] <= p) ++j;

    const int leftLen = i - lo + 1, rightLen = hi - j + 1;
    Range small{j, hi}, large{lo, i};  // equal lengths: push the left part, go on with the right
    if (leftLen < rightLen) std::swap(small, large);
    if (small.hi - small.lo + 1 == 1) {
      lo = large.lo;
      hi = large.hi;
    } else {
      stack[depth++] = large;
      lo = small.lo;
      hi = small.hi;
    }
  }
}

}  // namespace

ZvqStatusCode q4_zvqsSortAscend_32f_I(float* pSrcDst, int len) {
  if (pSrcDst == nullptr) return zvqStatusNullPointer;
  if (len < 1) return zvqStatusBadSize;
  if (len == 1) return zvqStatusOk;
  const int numbers = moveNaNsToEnd(pSrcDst, len);
  if (numbers >= 2) quickSort(pSrcDst, numbers);
  return zvqStatusOk;
}
