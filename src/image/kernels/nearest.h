// Whole-region nearest-neighbour walk (column trunc(x + 0.5)), shared by the 64-bit and
// smooth-edge kernels here and the plain remap kernels of the other element sizes.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "image/kernels/frame.h"

namespace ownpi {

// Moves the written channels of source pixel (col, row) into destination pixel i unchanged.
template <class T, class L>
inline void copyPixel(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i,
                      ptrdiff_t col, ptrdiff_t row) {
  for (int k = 0; k < L::channels; ++k)
    std::memcpy(&dst.at(i, k), &src.row(row, k)[col * L::stride], sizeof(T));
}

// One-channel rows with float coordinates, eight points at a time: where all eight lie in the
// region, columns and rows trunc(x + 0.5) (kept at x1, y1) in lanes, the pixels moved lane by
// lane; blocks with a point outside go to point(j). Returns where the scalar walk goes on.
template <class T, class Point>
inline int nearestBlocksC1(const char* src, int srcStep, T* dst, const float* xs, const float* ys,
                           int width, const Region<float>& region, int x1, int y1,
                           Point&& point) {
  if (int64_t(y1) * srcStep + (int64_t(x1) + 1) * int64_t(sizeof(T)) >= (int64_t(1) << 31))
    return 0;
  const __m256 loX = _mm256_set1_ps(region.loX), hiX = _mm256_set1_ps(region.hiX);
  const __m256 loY = _mm256_set1_ps(region.loY), hiY = _mm256_set1_ps(region.hiY);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256i lastCol = _mm256_set1_epi32(x1), lastRow = _mm256_set1_epi32(y1);
  const __m256i step = _mm256_set1_epi32(srcStep), elem = _mm256_set1_epi32(int(sizeof(T)));
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    const __m256 x = _mm256_loadu_ps(xs + i), y = _mm256_loadu_ps(ys + i);
    const __m256 in = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(x, loX, _CMP_GE_OQ), _mm256_cmp_ps(x, hiX, _CMP_LE_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(y, loY, _CMP_GE_OQ), _mm256_cmp_ps(y, hiY, _CMP_LE_OQ)));
    if (_mm256_movemask_ps(in) != 0xFF) {
      for (int j = i; j < i + 8; ++j) point(j);
      continue;
    }
    const __m256i col = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(x, half)), lastCol);
    const __m256i row = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(y, half)), lastRow);
    alignas(32) int32_t off[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(off),
                       _mm256_add_epi32(_mm256_mullo_epi32(row, step),
                                        _mm256_mullo_epi32(col, elem)));
    for (int l = 0; l < 8; ++l) std::memcpy(dst + i + l, src + off[l], sizeof(T));
  }
  return i;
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
    auto point = [&](int j) {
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
    };
    int j = 0;
    if constexpr (std::is_same_v<L, C1> && std::is_same_v<C, float>)
      j = nearestBlocksC1(static_cast<const char*>(pSrc), srcStep, dst.plane[0], xs, ys,
                          dstWidth, band.inner, x1, y1, point);
    for (; j < dstWidth; ++j) point(j);
    dst.advance(dstStep);
    pxMap = reinterpret_cast<const C*>(reinterpret_cast<const char*>(pxMap) + xMapStep);
    pyMap = reinterpret_cast<const C*>(reinterpret_cast<const char*>(pyMap) + yMapStep);
  }
}

}  // namespace ownpi
