// Nearest-neighbour gathers of the volume resize: one destination plane from one source plane
// through the driver's row and column tables. Values move unchanged (32f as bit patterns).
#include <immintrin.h>

#include <cstring>

#include "volume/resize.h"

namespace {

// Element types move as unsigned words of their size, so float NaN payloads survive.
template <class T>
struct Word;
template <>
struct Word<uint8_t> {
  using type = uint8_t;
};
template <>
struct Word<uint16_t> {
  using type = uint16_t;
};
template <>
struct Word<float> {
  using type = uint32_t;
};

template <class W>
inline void gatherRow(const W* srow, W* drow, int width, const int* col) {
  int j = 0;
  if constexpr (sizeof(W) == 4) {
    const int* base = reinterpret_cast<const int*>(srow);
    for (; j + 16 <= width; j += 16) {
      const __m256i i0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + j));
      const __m256i i1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + j + 8));
      const __m256i v0 = _mm256_i32gather_epi32(base, i0, 4);
      const __m256i v1 = _mm256_i32gather_epi32(base, i1, 4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(drow + j), v0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(drow + j + 8), v1);
    }
  }
  for (; j + 4 <= width; j += 4) {
    const W a = srow[col[j]], b = srow[col[j + 1]], c = srow[col[j + 2]], d = srow[col[j + 3]];
    drow[j] = a;
    drow[j + 1] = b;
    drow[j + 2] = c;
    drow[j + 3] = d;
  }
  for (; j < width; ++j) drow[j] = srow[col[j]];
}

// A column table that names consecutive source columns lets every row be a plain copy.
inline bool consecutiveColumns(const int* col, int width) {
  for (int j = 1; j < width; ++j)
    if (col[j] != col[0] + j) return false;
  return true;
}

template <class T>
void gatherPlane(const T* pSrc, T* pDst, ptrdiff_t srcStep, ptrdiff_t dstStep, int width,
                 int height, const int* rowIdx, const int* colIdx) {
  if (width <= 0 || height <= 0) return;
  using W = typename Word<T>::type;
  const W* src = reinterpret_cast<const W*>(pSrc);
  W* dst = reinterpret_cast<W*>(pDst);
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(W);
  const bool straight = consecutiveColumns(colIdx, width);
  // A row that repeats the source row of the previous one is copied from it, which is only
  // the same as gathering it when destination rows do not overlap.
  const bool rowsApart = dstStep >= width || dstStep <= -static_cast<ptrdiff_t>(width);
  for (int i = 0; i < height; ++i) {
    W* drow = dst + i * dstStep;
    if (i > 0 && rowsApart && rowIdx[i] == rowIdx[i - 1]) {
      std::memcpy(drow, drow - dstStep, rowBytes);
      continue;
    }
    const W* srow = src + static_cast<ptrdiff_t>(rowIdx[i]) * srcStep;
    if (straight)
      std::memmove(drow, srow + colIdx[0], rowBytes);
    else
      gatherRow(srow, drow, width, colIdx);
  }
}

}  // namespace

void q4_ownResize8plN(const uint8_t* pSrc, uint8_t* pDst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                      int width, int height, const int* rowIdx, const int* colIdx) {
  gatherPlane(pSrc, pDst, srcStep, dstStep, width, height, rowIdx, colIdx);
}

void q4_ownResize16plN(const uint16_t* pSrc, uint16_t* pDst, ptrdiff_t srcStep,
                       ptrdiff_t dstStep, int width, int height, const int* rowIdx,
                       const int* colIdx) {
  gatherPlane(pSrc, pDst, srcStep, dstStep, width, height, rowIdx, colIdx);
}

void q4_ownResize32plN(const float* pSrc, float* pDst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                       int width, int height, const int* rowIdx, const int* colIdx) {
  gatherPlane(pSrc, pDst, srcStep, dstStep, width, height, rowIdx, colIdx);
}
