// Whole-region nearest-neighbour walk (column trunc(x + 0.5)), shared by the 64-bit and
// smooth-edge kernels here and the plain remap kernels of the other element sizes.
#pragma once

#include <cstddef>
#include <cstring>

#include "image/kernels/frame.h"

namespace ownpi {

// Moves the written channels of source pixel (col, row) into destination pixel i unchanged.
template <class T, class L>
inline void copyPixel(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i,
                      ptrdiff_t col, ptrdiff_t row) {
  for (int k = 0; k < L::channels; ++k)
    std::memcpy(&dst.at(i, k), &src.row(row, k)[col * L::stride], sizeof(T));
}

// Whole-region kernel. Smooth: a band point blends pixel S of the region into the old value;
// plain: no band.
template <class T, class L, class C, bool Smooth>
inline void remapNearest(const void* pSrc, int srcStep, void* pDst, int dstStep, const C* pxMap,
                         int xMapStep, const C* pyMap, int yMapStep, int dstWidth, int dstHeight,
                         int x0, int y0, int x1, int y1) {
  if (dstHeight <= 0 || dstWidth <= 0) return;
  const Source<T, L> src(pSrc, srcStep);
  DestRow<T, L> dst(pDst);
  const Band<C> band(x0, y0, x1, y1);
  const C half = C(0.5);
  for (int r = 0; r < dstHeight; ++r) {
    const C* xs = pxMap;
    const C* ys = pyMap;
    for (int j = 0; j < dstWidth; ++j) {
      const C x = xs[j], y = ys[j];
      if (band.inner.contains(x, y)) {
        // the sum rounds up to x1 + 1 for odd x1 between 2^23 and 2^24: keep it in the region
        int col = int(x + half), row = int(y + half);
        col = col > x1 ? x1 : col;
        row = row > y1 ? y1 : row;
        copyPixel(src, dst, j, col, row);
      } else if constexpr (Smooth) {
        if (band.outer.contains(x, y)) blendPixel(src, dst, j, band.locate(x, y));
      }
    }
    dst.advance(dstStep);
    pxMap = reinterpret_cast<const C*>(reinterpret_cast<const char*>(pxMap) + xMapStep);
    pyMap = reinterpret_cast<const C*>(reinterpret_cast<const char*>(pyMap) + yMapStep);
  }
}

}  // namespace ownpi
