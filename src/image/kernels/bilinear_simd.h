// Eight points at a time for the one-channel 8u, 16u and 32f bilinear kernels with the region
// test (window stepped back at x1, y1). A block is taken only when all eight points are
// accepted and their windows start at column and row 0 or later; the caller runs any other
// block through the scalar path, which gives the same bits.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/vfloat8.h"
#include "image/kernels/lane_loads.h"

namespace ownpi::simd {

using zvqr::simd::vf8;

// What every block of a row shares.
struct ClipBlockFrame {
  __m256 loX, hiX, loY, hiY;
  __m256i x1, y1;
  const char* src;
  int step;
  int lastRow;      // yLast
  int lastSafeCol;  // xLast - 3: the last column from which four bytes stay in a row
};

// Whether the block path may run at all: coordinates whose integer parts float holds, byte
// offsets that int32 holds.
inline bool clipBlocksUsable(int x1, int y1, int xLast, int yLast, int srcStep, int elem) {
  const int64_t span = int64_t(yLast) * srcStep + int64_t(xLast + 1) * elem;
  return x1 < (1 << 24) && y1 < (1 << 24) && srcStep > 0 && span < (int64_t(1) << 31) - 64;
}

struct BlockIndex {
  __m256i ix, iy, off;  // window start and its byte offset (column in elements times elem)
  vf8 fx, fy;
};

// Region test, truncation, step back and fractions of eight points; false when the block must
// take the scalar path.
inline bool clipBlockIndex(const ClipBlockFrame& f, const float* px, const float* py, int elem,
                           BlockIndex& b) {
  const __m256 x = _mm256_loadu_ps(px), y = _mm256_loadu_ps(py);
  const __m256 in = _mm256_and_ps(
      _mm256_and_ps(_mm256_cmp_ps(x, f.loX, _CMP_GE_OQ), _mm256_cmp_ps(x, f.hiX, _CMP_LE_OQ)),
      _mm256_and_ps(_mm256_cmp_ps(y, f.loY, _CMP_GE_OQ), _mm256_cmp_ps(y, f.hiY, _CMP_LE_OQ)));
  if (_mm256_movemask_ps(in) != 0xFF) return false;
  __m256i ix = _mm256_cvttps_epi32(x), iy = _mm256_cvttps_epi32(y);
  ix = _mm256_add_epi32(ix, _mm256_cmpeq_epi32(ix, f.x1));  // -1 where ix = x1
  iy = _mm256_add_epi32(iy, _mm256_cmpeq_epi32(iy, f.y1));
  if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(ix, iy))) != 0) return false;
  b.ix = ix;
  b.iy = iy;
  b.fx = _mm256_sub_ps(x, _mm256_cvtepi32_ps(ix));  // exact below 2^24
  b.fy = _mm256_sub_ps(y, _mm256_cvtepi32_ps(iy));
  b.off = _mm256_add_epi32(_mm256_mullo_epi32(iy, _mm256_set1_epi32(f.step)),
                           _mm256_mullo_epi32(ix, _mm256_set1_epi32(elem)));
  return true;
}

// 8u: Q14 weights, row pass (p0 (16384 - w) + p1 w) >> 8 by 16-bit multiply-adds of the tap
// pairs, column pass + 33 >> 20; eight bytes stored.
inline bool clipBlock8u(const ClipBlockFrame& f, const float* px, const float* py, uint8_t* dst) {
  BlockIndex b;
  if (!clipBlockIndex(f, px, py, 1, b)) return false;
  // Four bytes load from the window start; in the last row of the image they could pass its
  // end, so lanes there load from two bytes earlier and shift the pair down.
  const __m256i atEnd =
      _mm256_and_si256(_mm256_cmpeq_epi32(b.iy, _mm256_set1_epi32(f.lastRow - 1)),
                       _mm256_cmpgt_epi32(b.ix, _mm256_set1_epi32(f.lastSafeCol)));
  const __m256i back = _mm256_and_si256(atEnd, _mm256_set1_epi32(-2));
  const __m256i shift = _mm256_and_si256(atEnd, _mm256_set1_epi32(16));
  const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  const __m256i t0 = loadWords(f.src, LaneOffsets(b.off, all), 0);
  const __m256i t1 = _mm256_srlv_epi32(
      loadWords(f.src + f.step, LaneOffsets(_mm256_add_epi32(b.off, back), all), 0), shift);
  // bytes 0 and 1 of each lane as the 16-bit pair (p0, p1)
  const __m256i lo = _mm256_set1_epi32(0xFF), hi = _mm256_set1_epi32(0xFF00);
  const __m256i pair0 =
      _mm256_or_si256(_mm256_and_si256(t0, lo), _mm256_slli_epi32(_mm256_and_si256(t0, hi), 8));
  const __m256i pair1 =
      _mm256_or_si256(_mm256_and_si256(t1, lo), _mm256_slli_epi32(_mm256_and_si256(t1, hi), 8));
  const __m256i one = _mm256_set1_epi32(16384);
  const __m256i wx = _mm256_cvtps_epi32(_mm256_mul_ps(b.fx.v, _mm256_set1_ps(16384.0f)));
  const __m256i wy = _mm256_cvtps_epi32(_mm256_mul_ps(b.fy.v, _mm256_set1_ps(16384.0f)));
  const __m256i wxPair = _mm256_or_si256(_mm256_sub_epi32(one, wx), _mm256_slli_epi32(wx, 16));
  const __m256i wyPair = _mm256_or_si256(_mm256_sub_epi32(one, wy), _mm256_slli_epi32(wy, 16));
  const __m256i r0 = _mm256_srai_epi32(_mm256_madd_epi16(pair0, wxPair), 8);
  const __m256i r1 = _mm256_srai_epi32(_mm256_madd_epi16(pair1, wxPair), 8);
  const __m256i rows = _mm256_or_si256(r0, _mm256_slli_epi32(r1, 16));
  const __m256i v = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(rows, wyPair), _mm256_set1_epi32(33)), 20);
  const __m128i w16 = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(w16, w16));
  return true;
}

// Weighted form of the one-channel 16u and 32f kernels: r = p00 (1 - fx) + p01 fx per row,
// then across rows.
inline vf8 weighted(vf8 p00, vf8 p01, vf8 p10, vf8 p11, vf8 fx, vf8 fy) {
  const vf8 one(1.0f);
  const vf8 gx = one - fx, gy = one - fy;
  const vf8 r0 = p00 * gx + p01 * fx;
  const vf8 r1 = p10 * gx + p11 * fx;
  return r0 * gy + r1 * fy;
}

inline bool clipBlock16u(const ClipBlockFrame& f, const float* px, const float* py, uint16_t* dst) {
  BlockIndex b;
  if (!clipBlockIndex(f, px, py, 2, b)) return false;
  const LaneOffsets lanes(b.off, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
  const __m256i t0 = loadWords(f.src, lanes, 0), t1 = loadWords(f.src + f.step, lanes, 0);
  const __m256i lo = _mm256_set1_epi32(0xFFFF);
  const vf8 p00 = _mm256_cvtepi32_ps(_mm256_and_si256(t0, lo));
  const vf8 p01 = _mm256_cvtepi32_ps(_mm256_srli_epi32(t0, 16));
  const vf8 p10 = _mm256_cvtepi32_ps(_mm256_and_si256(t1, lo));
  const vf8 p11 = _mm256_cvtepi32_ps(_mm256_srli_epi32(t1, 16));
  const __m256i v = _mm256_cvtps_epi32(weighted(p00, p01, p10, p11, b.fx, b.fy).v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
  return true;
}

inline bool clipBlock32f(const ClipBlockFrame& f, const float* px, const float* py, float* dst) {
  BlockIndex b;
  if (!clipBlockIndex(f, px, py, 4, b)) return false;
  const LaneOffsets lanes(b.off, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
  const char* r1 = f.src + f.step;
  const vf8 p00 = _mm256_castsi256_ps(loadWords(f.src, lanes, 0));
  const vf8 p01 = _mm256_castsi256_ps(loadWords(f.src, lanes, 4));
  const vf8 p10 = _mm256_castsi256_ps(loadWords(r1, lanes, 0));
  const vf8 p11 = _mm256_castsi256_ps(loadWords(r1, lanes, 4));
  weighted(p00, p01, p10, p11, b.fx, b.fy).store(dst);
  return true;
}

}  // namespace ownpi::simd
