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

// Every other source column from srow[0] on (a halving): whole loads and a shuffle instead of
// gathers. A block's loads reach one element past its last column, so the last block of the
// row is left to the scalar loop.
inline void halveRow32(const uint32_t* srow, uint32_t* drow, int width) {
  int j = 0;
  for (; j + 8 < width; j += 8) {
    const __m256 a = _mm256_loadu_ps(reinterpret_cast<const float*>(srow + 2 * j));
    const __m256 b = _mm256_loadu_ps(reinterpret_cast<const float*>(srow + 2 * j + 8));
    const __m256 even = _mm256_shuffle_ps(a, b, 0x88);  // a0 a2 b0 b2 | a4 a6 b4 b6
    const __m256d ordered = _mm256_permute4x64_pd(_mm256_castps_pd(even), 0xd8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(drow + j), _mm256_castpd_si256(ordered));
  }
  for (; j < width; ++j) drow[j] = srow[2 * j];
}

// The column table as a stride from its first entry (0 if it has none).
inline int columnStride(const int* col, int width) {
  if (width < 2) return 0;
  const int step = col[1] - col[0];
  for (int j = 2; j < width; ++j)
    if (col[j] - col[j - 1] != step) return 0;
  return step;
}

// Source rows this many destination rows ahead are fetched early: the gathers alone leave the
// memory idle while they wait.
constexpr int kAhead = 8;

template <class W>
inline void prefetchRow(const W* row, ptrdiff_t bytes) {
  const char* p = reinterpret_cast<const char*>(row);
  for (ptrdiff_t o = 0; o < bytes; o += 64) _mm_prefetch(p + o, _MM_HINT_T0);
}

template <class T>
void gatherPlane(const T* pSrc, T* pDst, ptrdiff_t srcStep, ptrdiff_t dstStep, int width,
                 int height, const int* rowIdx, const int* colIdx) {
  if (width <= 0 || height <= 0) return;
  using W = typename Word<T>::type;
  const W* src = reinterpret_cast<const W*>(pSrc);
  W* dst = reinterpret_cast<W*>(pDst);
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(W);
  const int stride = columnStride(colIdx, width);
  // A row that repeats the source row of the previous one is copied from it, which is only
  // the same as gathering it when destination rows do not overlap.
  const bool rowsApart = dstStep >= width || dstStep <= -static_cast<ptrdiff_t>(width);
  // Source columns the rows read (the drivers' tables are monotonic, but need not be).
  int lo = colIdx[0], hi = colIdx[0];
  for (int j = 1; j < width; ++j) {
    lo = colIdx[j] < lo ? colIdx[j] : lo;
    hi = colIdx[j] > hi ? colIdx[j] : hi;
  }
  const ptrdiff_t span = (static_cast<ptrdiff_t>(hi) - lo + 1) * static_cast<ptrdiff_t>(sizeof(W));
  auto rowStart = [&](int i) { return src + static_cast<ptrdiff_t>(rowIdx[i]) * srcStep; };
  for (int i = 0; i < kAhead && i < height; ++i) prefetchRow(rowStart(i) + lo, span);
  for (int i = 0; i < height; ++i) {
    if (i + kAhead < height && rowIdx[i + kAhead] != rowIdx[i + kAhead - 1])
      prefetchRow(rowStart(i + kAhead) + lo, span);
    W* drow = dst + i * dstStep;
    if (i > 0 && rowsApart && rowIdx[i] == rowIdx[i - 1]) {
      std::memcpy(drow, drow - dstStep, rowBytes);
      continue;
    }
    const W* srow = rowStart(i);
    if (stride == 1 || width == 1) {
      std::memcpy(drow, srow + colIdx[0], rowBytes);
    } else if constexpr (sizeof(W) == 4) {
      if (stride == 2)
        halveRow32(srow + colIdx[0], drow, width);
      else
        gatherRow(srow, drow, width, colIdx);
    } else {
      gatherRow(srow, drow, width, colIdx);
    }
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
