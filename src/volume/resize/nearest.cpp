// Nearest-neighbour gathers of the volume resize: one destination plane from one source plane
// through the driver's row and column tables. Values move unchanged (32f as bit patterns).
//
// A destination row is made of 32-byte blocks. Where the column table is a stride of 1 or 2 the
// blocks are whole loads (and shuffles); otherwise each block picks its columns out of a short
// window of the source row with permutes, and only blocks whose columns spread wider than the
// window fall back to scalar loads. The hardware gathers are slow on some processors, so they
// are not used. The gathers are memory bound: source rows are fetched a few rows ahead, and
// large planes of 32-bit rows go out with streaming stores.
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "volume/resize/resize.h"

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

inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// ---- blocks: one 32-byte vector of destination elements ----

// Every other element from s[0] on: s[0], s[2], ... (reads 2 x 32 bytes from s).
template <class W>
inline __m256i halveBlock(const W* s) {
  const __m256i a = load(s), b = load(s + 32 / sizeof(W));
  if constexpr (sizeof(W) == 4) {
    const __m256 even = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88);
    return _mm256_permute4x64_epi64(_mm256_castps_si256(even), 0xd8);
  } else if constexpr (sizeof(W) == 2) {
    const __m256i m = _mm256_set1_epi32(0xffff);
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi32(_mm256_and_si256(a, m), _mm256_and_si256(b, m)), 0xd8);
  } else {
    const __m256i m = _mm256_set1_epi16(0xff);
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_and_si256(a, m), _mm256_and_si256(b, m)), 0xd8);
  }
}

// Source elements a window covers, from the first column of its eight.
template <class W>
constexpr int kWindow = sizeof(W) == 4 ? 16 : 32 / static_cast<int>(sizeof(W));

// Eight columns col[0..7] as 32-bit lanes, taken from the window at s + col[0], or false if one
// of them lies outside it (before col[0], past the window, or past the last readable column).
template <class W>
inline bool windowLanes(const W* s, const int* col, int lastStart, __m256i* lanes) {
  const int base = col[0];
  const __m256i off = _mm256_sub_epi32(load(col), _mm256_set1_epi32(base));
  const __m256i top = _mm256_set1_epi32(kWindow<W> - 1);
  if (base > lastStart ||
      _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(off, top), top)) != -1)
    return false;
  const W* w = s + base;
  if constexpr (sizeof(W) == 4) {
    const __m256i lo = _mm256_permutevar8x32_epi32(load(w), off);
    const __m256i hi = _mm256_permutevar8x32_epi32(load(w + 8), off);
    *lanes = _mm256_blendv_epi8(lo, hi, _mm256_cmpgt_epi32(off, _mm256_set1_epi32(7)));
  } else {
    // The 32-bit word holding each element, shifted down to it.
    constexpr int kShift = sizeof(W) == 2 ? 1 : 2;
    const __m256i word = _mm256_permutevar8x32_epi32(load(w), _mm256_srli_epi32(off, kShift));
    const __m256i bits = _mm256_slli_epi32(
        _mm256_and_si256(off, _mm256_set1_epi32((1 << kShift) - 1)), sizeof(W) == 2 ? 4 : 3);
    *lanes = _mm256_and_si256(_mm256_srlv_epi32(word, bits),
                              _mm256_set1_epi32(sizeof(W) == 2 ? 0xffff : 0xff));
  }
  return true;
}

// Elements col[0 .. 32 / sizeof(W) - 1] of s: windows of eight columns, each read with a few
// whole loads; a block with columns outside its windows is read element by element.
// lastStart is the largest first column whose window stays within the readable columns.
template <class W>
inline __m256i tableBlock(const W* s, const int* col, int lastStart) {
  constexpr int kLanes = 32 / sizeof(W);
  __m256i q[kLanes / 8] = {};
  bool fits = true;
  for (int k = 0; k < kLanes / 8 && fits; ++k) fits = windowLanes(s, col + 8 * k, lastStart, &q[k]);
  if (fits) {
    if constexpr (sizeof(W) == 4) {
      return q[0];
    } else if constexpr (sizeof(W) == 2) {
      return _mm256_permute4x64_epi64(_mm256_packus_epi32(q[0], q[1]), 0xd8);
    } else {
      const __m256i b = _mm256_packus_epi16(_mm256_packus_epi32(q[0], q[1]),
                                            _mm256_packus_epi32(q[2], q[3]));
      return _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }
  }
  alignas(32) W e[kLanes];
  for (int k = 0; k < kLanes; ++k) e[k] = s[col[k]];
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(e));
}

// ---- rows ----

// Fetches the source lines of a later row, one line per destination block, the rest at the
// end of the row.
struct Ahead {
  const char* p = nullptr;
  ptrdiff_t n = 0, o = 0;
  void start(const void* first, ptrdiff_t bytes) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(first);
    p = reinterpret_cast<const char*>(a & ~uintptr_t{63});
    n = bytes + static_cast<ptrdiff_t>(a & 63);
    o = 0;
  }
  void step() {
    if (o < n) {
      _mm_prefetch(p + o, _MM_HINT_T0);
      o += 64;
    }
  }
  void finish() {
    for (; o < n; o += 64) _mm_prefetch(p + o, _MM_HINT_T0);
    n = 0;
  }
};

enum class Cols { Copy, Halve, Table };

// One destination row. With Stream, 32-bit rows go out with non-temporal stores (the head up to
// a 32-byte boundary and the tail one element at a time).
template <class W, Cols C, bool Stream>
inline void gatherRow(const W* srow, W* drow, int width, const int* col, int lastStart,
                      Ahead& ahead) {
  constexpr int kLanes = 32 / sizeof(W);
  const W* s0 = srow + col[0];
  auto one = [&](int j) {
    if constexpr (C == Cols::Copy) return s0[j];
    else if constexpr (C == Cols::Halve) return s0[2 * j];
    else return srow[col[j]];
  };
  // Blocks start below blockEnd: a halving block reads one element past its last column.
  const int blockEnd = C == Cols::Halve ? width - kLanes : width - kLanes + 1;
  auto put = [](W* d, W v) {
    if constexpr (Stream) _mm_stream_si32(reinterpret_cast<int*>(d), static_cast<int>(v));
    else *d = v;
  };
  static_assert(!Stream || sizeof(W) == 4);
  int j = 0;
  if constexpr (Stream)
    for (; j < width && (reinterpret_cast<uintptr_t>(drow + j) & 31) != 0; ++j)
      put(drow + j, one(j));
  for (; j < blockEnd; j += kLanes) {
    ahead.step();
    __m256i v;
    if constexpr (C == Cols::Copy) v = load(s0 + j);
    else if constexpr (C == Cols::Halve) v = halveBlock(s0 + 2 * j);
    else v = tableBlock(srow, col + j, lastStart);
    if constexpr (Stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(drow + j), v);
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(drow + j), v);
  }
  for (; j < width; ++j) put(drow + j, one(j));
  ahead.finish();
}

// ---- planes ----

// The column table as a stride from its first entry (0 if it has none).
inline int columnStride(const int* col, int width) {
  if (width < 2) return 0;
  const int step = col[1] - col[0];
  for (int j = 2; j < width; ++j)
    if (col[j] - col[j - 1] != step) return 0;
  return step;
}

// Source rows this many destination rows ahead are fetched early.
constexpr int kAhead = 8;
// Planes of at least this many bytes, of rows of at least kStreamRow bytes, are streamed out
// when no row repeats (see gatherPlane).
constexpr size_t kStreamPlane = 32 * 1024;
constexpr size_t kStreamRow = 256;

template <class W, Cols C, bool Stream>
void gatherRows(const W* src, W* dst, ptrdiff_t srcStep, ptrdiff_t dstStep, int width,
                int height, const int* rowIdx, const int* col, int lo, int hi, bool rowsApart) {
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(W);
  const int lastStart = hi - (kWindow<W> - 1);
  // Fetching ahead pays while the rows read most of their lines.
  const ptrdiff_t span = (static_cast<ptrdiff_t>(hi) - lo + 1) * static_cast<ptrdiff_t>(sizeof(W));
  const bool fetch = span <= static_cast<ptrdiff_t>(width) * 64;
  auto rowStart = [&](int i) { return src + static_cast<ptrdiff_t>(rowIdx[i]) * srcStep; };
  Ahead ahead;
  if (fetch)
    for (int i = 0; i < kAhead && i < height; ++i) {
      ahead.start(rowStart(i) + lo, span);
      ahead.finish();
    }
  for (int i = 0; i < height; ++i) {
    if (fetch && i + kAhead < height && rowIdx[i + kAhead] != rowIdx[i + kAhead - 1])
      ahead.start(rowStart(i + kAhead) + lo, span);
    W* drow = dst + i * dstStep;
    // A row that repeats the source row of the previous one is copied from it, which is only
    // the same as gathering it when destination rows do not overlap.
    if (!Stream && i > 0 && rowsApart && rowIdx[i] == rowIdx[i - 1]) {
      std::memcpy(drow, drow - dstStep, rowBytes);
      ahead.finish();
      continue;
    }
    const W* srow = rowStart(i);
    if (!Stream && C == Cols::Copy) {
      std::memcpy(drow, srow + col[0], rowBytes);
      ahead.finish();
    } else {
      gatherRow<W, C, Stream>(srow, drow, width, col, lastStart, ahead);
    }
  }
  if constexpr (Stream) _mm_sfence();
}

template <class T>
void gatherPlane(const T* pSrc, T* pDst, ptrdiff_t srcStep, ptrdiff_t dstStep, int width,
                 int height, const int* rowIdx, const int* colIdx) {
  if (width <= 0 || height <= 0) return;
  using W = typename Word<T>::type;
  const W* src = reinterpret_cast<const W*>(pSrc);
  W* dst = reinterpret_cast<W*>(pDst);
  const int stride = width == 1 ? 1 : columnStride(colIdx, width);
  const bool rowsApart = dstStep >= width || dstStep <= -static_cast<ptrdiff_t>(width);
  // Source columns the rows read (the drivers' tables are monotonic, but need not be).
  int lo = colIdx[0], hi = colIdx[0];
  for (int j = 1; j < width; ++j) {
    lo = colIdx[j] < lo ? colIdx[j] : lo;
    hi = colIdx[j] > hi ? colIdx[j] : hi;
  }
  // Streaming stores skip reading the destination lines for ownership and keep them out of the
  // cache. That suits a large plane whose rows are all gathered (no row repeats, as it does in
  // an upscale, whose rows and planes are then copied from the destination).
  bool stream = false;
  if constexpr (sizeof(W) == 4) {
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(W);
    stream = rowsApart && rowBytes >= kStreamRow &&
             rowBytes * static_cast<size_t>(height) >= kStreamPlane &&
             reinterpret_cast<uintptr_t>(dst) % sizeof(W) == 0;
    for (int i = 1; i < height && stream; ++i) stream = rowIdx[i] != rowIdx[i - 1];
  }
  auto run = [&](auto cols, auto streamed) {
    gatherRows<W, decltype(cols)::value, decltype(streamed)::value>(
        src, dst, srcStep, dstStep, width, height, rowIdx, colIdx, lo, hi, rowsApart);
  };
  using Copy = std::integral_constant<Cols, Cols::Copy>;
  using Halve = std::integral_constant<Cols, Cols::Halve>;
  using Table = std::integral_constant<Cols, Cols::Table>;
  using Yes = std::true_type;
  using No = std::false_type;
  if constexpr (sizeof(W) == 4) {
    if (stream) {
      if (stride == 1) run(Copy{}, Yes{});
      else if (stride == 2) run(Halve{}, Yes{});
      else run(Table{}, Yes{});
      return;
    }
  }
  if (stride == 1) run(Copy{}, No{});
  else if (stride == 2) run(Halve{}, No{});
  else run(Table{}, No{});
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
