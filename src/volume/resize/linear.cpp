// Linear volume resize: row, column, plane and depth passes for 8u (Q14 weights, Q6 rows),
// 16u and 32f (single precision).
#include <cstring>
#include <utility>

#include "volume/resize/kernels.h"
#include "volume/resize/kernels_simd.h"

using namespace zvqr_rsz;

namespace {

// ---- 16u and 32f rows: r = p0 + (p1 - p0) * f --------------------------------------------------

// The two taps of eight columns, widened to float. Both taps of a column are one 64-bit (32f) or
// 32-bit (16u) load: plain loads, since gathers are slow on some processors.
inline __m128i ld64(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline int ld32(const void* p) {
  int v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void gatherPair(const float* src, const int* idx, vf8& p0, vf8& p1) {
  auto two = [&](int a, int b) { return _mm_unpacklo_epi64(ld64(src + idx[a]), ld64(src + idx[b])); };
  // lanes (c0 c1 | c4 c5) and (c2 c3 | c6 c7) as (p0, p1) pairs; even and odd floats split them
  const __m256 A = _mm256_castsi256_ps(_mm256_set_m128i(two(4, 5), two(0, 1)));
  const __m256 B = _mm256_castsi256_ps(_mm256_set_m128i(two(6, 7), two(2, 3)));
  p0 = {_mm256_shuffle_ps(A, B, 0x88)};
  p1 = {_mm256_shuffle_ps(A, B, 0xDD)};
}
inline void gatherPair(const uint16_t* src, const int* idx, vf8& p0, vf8& p1) {
  const __m256i pr = _mm256_setr_epi32(ld32(src + idx[0]), ld32(src + idx[1]), ld32(src + idx[2]),
                                       ld32(src + idx[3]), ld32(src + idx[4]), ld32(src + idx[5]),
                                       ld32(src + idx[6]), ld32(src + idx[7]));
  p0 = tofloat(_mm256_and_si256(pr, _mm256_set1_epi32(0xFFFF)));
  p1 = tofloat(_mm256_srli_epi32(pr, 16));
}

// Whether the eight tap pairs of a block sit side by side (idx[k] = idx[0] + 2k), as on a 2:1
// downscale: then their sixteen elements are one contiguous run.
inline bool pairsAdjacent(const int* idx) {
  const __m256i d = _mm256_sub_epi32(ld8i(idx), _mm256_set1_epi32(idx[0]));
  const __m256i want = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(d, want)) == -1;
}
// Sixteen consecutive elements split into their even (p0) and odd (p1) members, in order.
inline void splitPairs(const float* s, vf8& p0, vf8& p1) {
  const __m256 a = _mm256_loadu_ps(s), b = _mm256_loadu_ps(s + 8);
  auto order = [](__m256 v) {  // (0 1 4 5 | 2 3 6 7) -> (0 .. 7)
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xD8));
  };
  p0 = {order(_mm256_shuffle_ps(a, b, 0x88))};
  p1 = {order(_mm256_shuffle_ps(a, b, 0xDD))};
}
inline void splitPairs(const uint16_t* s, vf8& p0, vf8& p1) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  p0 = tofloat(_mm256_and_si256(v, _mm256_set1_epi32(0xFFFF)));
  p1 = tofloat(_mm256_srli_epi32(v, 16));
}

template <class T>
void rowLinear(const T* src, int w, const int* idx, const float* fx, float* dst) {
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    vf8 p0, p1;
    if (pairsAdjacent(idx + x))
      splitPairs(src + idx[x], p0, p1);
    else
      gatherPair(src, idx + x, p0, p1);
    st8(dst + x, p0 + (p1 - p0) * ld8(fx + x));
  }
  for (; x < w; ++x) {
    const float p0 = float(src[idx[x]]), p1 = float(src[idx[x] + 1]);
    dst[x] = p0 + (p1 - p0) * fx[x];
  }
}

// ---- 16u and 32f columns and depth ----------------------------------------------------------------

// (1 - f) * a + f * b, 1 - f rounded to single first.
void blend32(float* dst, int w, float f, const float* a, const float* b) {
  const float g = 1.0f - f;
  const vf8 vg = splat(g), vf = splat(f);
  int x = 0;
  for (; x + 8 <= w; x += 8) st8(dst + x, vg * ld8(a + x) + vf * ld8(b + x));
  for (; x < w; ++x) dst[x] = g * a[x] + f * b[x];
}

// The same blend truncated and clamped to 16 bits.
void blend16(uint16_t* dst, int w, float f, const float* a, const float* b) {
  const float g = 1.0f - f;
  const vf8 vg = splat(g), vf = splat(f);
  int x = 0;
  for (; x + 8 <= w; x += 8) st8u16(dst + x, truncClamp(vg * ld8(a + x) + vf * ld8(b + x), 65535.0f));
  for (; x < w; ++x) dst[x] = uint16_t(truncClamp(g * a[x] + f * b[x], 65535.0f));
}

// trunc(a + (b - a) * f), clamped to 16 bits (the 2D column pass of 16u).
void lerp16(uint16_t* dst, int w, float f, const float* a, const float* b) {
  const vf8 vf = splat(f);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const vf8 va = ld8(a + x);
    st8u16(dst + x, truncClamp(va + (ld8(b + x) - va) * vf, 65535.0f));
  }
  for (; x < w; ++x) dst[x] = uint16_t(truncClamp(a[x] + (b[x] - a[x]) * f, 65535.0f));
}

// ---- 8u fixed point -----------------------------------------------------------------------------

// r = (p0 * (16384 - w) + p1 * w + 128) >> 8, Q6 (0 .. 16320, so no saturation is reached).
void row8(const uint8_t* src, int w, const int* idx, const ownLinearWeightsQ14* wx, int16_t* dst) {
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    // Both taps of a column are one 16-bit load; widened to (p0, p1) int16 pairs.
    __m128i pairs;
    if (pairsAdjacent(idx + x)) {
      pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + idx[x]));
    } else {
      alignas(16) uint16_t pr[8];
      for (int k = 0; k < 8; ++k) pr[k] = uint16_t(src[idx[x + k]] | (src[idx[x + k] + 1] << 8));
      pairs = _mm_load_si128(reinterpret_cast<const __m128i*>(pr));
    }
    const __m256i p = _mm256_cvtepu8_epi16(pairs);
    const __m256i wp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wx + x));
    __m256i r = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(p, wp), _mm256_set1_epi32(128)), 8);
    __m128i r16 = _mm_packs_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), r16);
  }
  for (; x < w; ++x) {
    const int p0 = src[idx[x]], p1 = src[idx[x] + 1];
    dst[x] = int16_t((p0 * wx[x].lo + p1 * wx[x].hi + 128) >> 8);
  }
}

// (a * (16384 - w) + b * w + round) >> shift on sixteen lanes of Q6 values, as int16 lanes.
template <int Shift>
inline __m256i mix16(const int16_t* a, const int16_t* b, __m256i wp) {
  const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  const __m256i rnd = _mm256_set1_epi32(1 << (Shift - 1));
  __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(va, vb), wp);
  __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(va, vb), wp);
  lo = _mm256_srai_epi32(_mm256_add_epi32(lo, rnd), Shift);
  hi = _mm256_srai_epi32(_mm256_add_epi32(hi, rnd), Shift);
  return _mm256_packs_epi32(lo, hi);  // unpack and pack are both per lane: order is kept
}

inline __m256i weightPair(int w) {
  return _mm256_set1_epi32(int((uint32_t(w) << 16) | uint32_t(16384 - w)));
}

// Q6 rows to 8-bit: (a * (16384 - w) + b * w + 524288) >> 20, saturated.
void mix8(uint8_t* dst, int w, int wy, const int16_t* a, const int16_t* b) {
  const __m256i wp = weightPair(wy);
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m256i r = mix16<20>(a + x, b + x, wp);
    const __m128i r8 = _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), r8);
  }
  for (; x < w; ++x) {
    const int v = (a[x] * (16384 - wy) + b[x] * wy + 524288) >> 20;
    dst[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

// Q6 rows to a Q6 row: (a * (16384 - w) + b * w + 8192) >> 14 (0 .. 16320).
void mixQ6(int16_t* dst, int w, int wy, const int16_t* a, const int16_t* b) {
  const __m256i wp = weightPair(wy);
  int x = 0;
  for (; x + 16 <= w; x += 16)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), mix16<14>(a + x, b + x, wp));
  for (; x < w; ++x) {
    const uint32_t v = uint32_t(uint16_t(a[x])) * uint32_t(16384 - wy) +
                       uint32_t(uint16_t(b[x])) * uint32_t(wy) + 8192u;
    dst[x] = int16_t(uint16_t(v >> 14));
  }
}

// ---- two-row cache shared by the plane passes and the 2D resize ---------------------------------

// Resizes rows rowIdx[k] and rowIdx[k] + 1 into the two buffers (each source row once while the
// rows advance by at most one), then runs the column pass into output row k. Columns lo .. hi of
// the rows that output row k + ahead brings in are prefetched.
template <class Src, class Buf, class Out, class RowPass, class ColPass>
void twoRowPass(const Src* src, Out* out, ptrdiff_t srcStep, ptrdiff_t outStep, int h,
                const int* rowIdx, int lo, int hi, Buf* buf1, Buf* buf2, RowPass&& rowPass,
                ColPass&& colPass) {
  if (h <= 0) return;
  constexpr int ahead = 2;
  auto row = [&](int i) { return src + ptrdiff_t(i) * srcStep; };
  rowPass(row(rowIdx[0]), buf2);
  int marker = rowIdx[0] - 1;
  for (int k = 0; k < h; ++k, out += outStep) {
    const int o = rowIdx[k];
    if (k + ahead < h) {
      const int next = rowIdx[k + ahead], prev = rowIdx[k + ahead - 1];
      if (next > prev) prefetchSpan(row(next + 1), lo, hi);
      if (next > prev + 1) prefetchSpan(row(next), lo, hi);
    }
    if (o > marker) {
      rowPass(row(o + 1), buf1);
      if (o > marker + 1) rowPass(row(o), buf2);
      std::swap(buf1, buf2);
      marker = o;
    }
    colPass(out, k, buf1, buf2);  // buf1 holds row o, buf2 row o + 1
  }
}

template <class T, class Out, class ColPass>
void planeLinear(const T* src, Out* out, ptrdiff_t srcStep, ptrdiff_t outStep, int w, int h,
                 const int* rowIdx, const int* colIdx, const float* fy, const float* fx,
                 float* buf1, float* buf2, ColPass&& colPass) {
  if (w <= 0) return;
  twoRowPass(
      src, out, srcStep, outStep, h, rowIdx, colIdx[0], colIdx[w - 1] + 1, buf1, buf2,
      [&](const T* r, float* b) { rowLinear(r, w, colIdx, fx, b); },
      [&](Out* o, int k, const float* a, const float* b) { colPass(o, w, fy[k], a, b); });
}

template <class Out, class ColPass>
void plane8(const uint8_t* src, Out* out, ptrdiff_t srcStep, ptrdiff_t outStep, int w, int h,
            const int* rowIdx, const int* colIdx, const uint16_t* wy,
            const ownLinearWeightsQ14* wx, int16_t* buf1, int16_t* buf2, ColPass&& colPass) {
  if (w <= 0) return;
  twoRowPass(
      src, out, srcStep, outStep, h, rowIdx, colIdx[0], colIdx[w - 1] + 1, buf1, buf2,
      [&](const uint8_t* r, int16_t* b) { row8(r, w, colIdx, wx, b); },
      [&](Out* o, int k, const int16_t* a, const int16_t* b) { colPass(o, w, int(wy[k]), a, b); });
}

// Runs a per-row blend over the inner rectangle.
template <class Out, class S, class W, class Blend>
void depthRows(Out* dst, ptrdiff_t dstStep, int w, int h, W wz, const S* s0, const S* s1,
               ptrdiff_t stride, Blend&& blend) {
  if (w <= 0) return;
  for (int k = 0; k < h; ++k, dst += dstStep, s0 += stride, s1 += stride) blend(dst, w, wz, s0, s1);
}

}  // namespace

// ---- row and column passes ---------------------------------------------------------------------

void q4_ownpi_RowLinear8pl(const uint8_t* src, int w, const int* colIdx,
                           const ownLinearWeightsQ14* wx, int16_t* dst) {
  row8(src, w, colIdx, wx, dst);
}
void q4_ownpi_RowLinear16pl(const uint16_t* src, int w, const int* colIdx, const float* fx,
                            float* dst) {
  rowLinear(src, w, colIdx, fx, dst);
}
void q4_ownpi_RowLinear32pl(const float* src, int w, const int* colIdx, const float* fx,
                            float* dst) {
  rowLinear(src, w, colIdx, fx, dst);
}

void q4_ownpi_ColLinear32pl(float* dst, int w, float fy, const float* a, const float* b) {
  blend32(dst, w, fy, a, b);
}
void q4_ownpi_ColLinear16pl(uint16_t* dst, int w, float fy, const float* a, const float* b) {
  lerp16(dst, w, fy, a, b);
}
void q4_ownpi_ColLinear8pl(uint8_t* dst, int w, int wy, const int16_t* a, const int16_t* b) {
  mix8(dst, w, wy, a, b);
}
void q4_ownpi_ColLinearR16pl(int16_t* dst, int w, int wy, const int16_t* a, const int16_t* b) {
  mixQ6(dst, w, wy, a, b);
}

// ---- plane passes into slices ----------------------------------------------------------------------

void q4_ownrResize8plL(const uint8_t* src, int16_t* slice, ptrdiff_t srcStep,
                       ptrdiff_t sliceStride, int w, int h, const int* rowIdx, const int* colIdx,
                       const uint16_t* wy, const ownLinearWeightsQ14* wx, int16_t* buf1,
                       int16_t* buf2) {
  plane8(src, slice, srcStep, sliceStride, w, h, rowIdx, colIdx, wy, wx, buf1, buf2, mixQ6);
}
void q4_ownrResize16plL(const uint16_t* src, float* slice, ptrdiff_t srcStep,
                        ptrdiff_t sliceStride, int w, int h, const int* rowIdx, const int* colIdx,
                        const float* fy, const float* fx, float* buf1, float* buf2) {
  planeLinear(src, slice, srcStep, sliceStride, w, h, rowIdx, colIdx, fy, fx, buf1, buf2, blend32);
}
void q4_ownrResize32plL(const float* src, float* slice, ptrdiff_t srcStep, ptrdiff_t sliceStride,
                        int w, int h, const int* rowIdx, const int* colIdx, const float* fy,
                        const float* fx, float* buf1, float* buf2) {
  planeLinear(src, slice, srcStep, sliceStride, w, h, rowIdx, colIdx, fy, fx, buf1, buf2, blend32);
}

// ---- 2D resize straight into the destination ---------------------------------------------------

void q4_ownResize8plL2(const uint8_t* src, uint8_t* dst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                       int w, int h, const int* rowIdx, const int* colIdx, const uint16_t* wy,
                       const ownLinearWeightsQ14* wx, int16_t* buf1, int16_t* buf2) {
  plane8(src, dst, srcStep, dstStep, w, h, rowIdx, colIdx, wy, wx, buf1, buf2, mix8);
}
void q4_ownResize16plL2(const uint16_t* src, uint16_t* dst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                        int w, int h, const int* rowIdx, const int* colIdx, const float* fy,
                        const float* fx, float* buf1, float* buf2) {
  planeLinear(src, dst, srcStep, dstStep, w, h, rowIdx, colIdx, fy, fx, buf1, buf2, lerp16);
}
void q4_ownResize32plL2(const float* src, float* dst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                        int w, int h, const int* rowIdx, const int* colIdx, const float* fy,
                        const float* fx, float* buf1, float* buf2) {
  planeLinear(src, dst, srcStep, dstStep, w, h, rowIdx, colIdx, fy, fx, buf1, buf2, blend32);
}

// ---- depth passes --------------------------------------------------------------------------------

void q4_ownpr_DepLinear8pl(uint8_t* dst, ptrdiff_t dstStep, int w, int h, int wz,
                           const int16_t* s0, const int16_t* s1, ptrdiff_t sliceStride) {
  depthRows(dst, dstStep, w, h, wz, s0, s1, sliceStride, mix8);
}
void q4_ownpr_DepLinear16pl(uint16_t* dst, ptrdiff_t dstStep, int w, int h, float fz,
                            const float* s0, const float* s1, ptrdiff_t sliceStride) {
  depthRows(dst, dstStep, w, h, fz, s0, s1, sliceStride, blend16);
}
void q4_ownpr_DepLinear32pl(float* dst, ptrdiff_t dstStep, int w, int h, float fz,
                            const float* s0, const float* s1, ptrdiff_t sliceStride) {
  depthRows(dst, dstStep, w, h, fz, s0, s1, sliceStride, blend32);
}

// ---- 8u passes over interleaved channels -----------------------------------------------------------

// Channels 0..2 of each pixel (4 channels: next pixel 4 bytes on; otherwise 3), 3 values out.
void q4_ownpi_RowLinear8px(const uint8_t* src, int w, int channels, const int* byteOffsets,
                           const ownLinearWeightsQ14* wx, int16_t* dst) {
  const int next = channels == 4 ? 4 : 3;
  for (int x = 0; x < w; ++x) {
    const uint8_t* p = src + byteOffsets[x];
    for (int c = 0; c < 3; ++c)
      dst[3 * x + c] = int16_t((p[c] * wx[x].lo + p[c + next] * wx[x].hi + 128) >> 8);
  }
}

// All four channels of each pixel, next pixel 4 bytes on, 4 values out.
void q4_ownpi_RowLinear8px4(const uint8_t* src, int w, const int* byteOffsets,
                            const ownLinearWeightsQ14* wx, int16_t* dst) {
  for (int x = 0; x < w; ++x) {
    const uint8_t* p = src + byteOffsets[x];
    for (int c = 0; c < 4; ++c)
      dst[4 * x + c] = int16_t((p[c] * wx[x].lo + p[c + 4] * wx[x].hi + 128) >> 8);
  }
}

// Three channels of 4-byte output pixels; the fourth byte keeps its value.
void q4_ownpi_ColLinear8px(uint8_t* dst, int w, int wy, const int16_t* a, const int16_t* b) {
  for (int x = 0; x < w; ++x)
    for (int c = 0; c < 3; ++c) {
      const int v = (a[3 * x + c] * (16384 - wy) + b[3 * x + c] * wy + 524288) >> 20;
      dst[4 * x + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}
