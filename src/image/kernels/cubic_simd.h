// Eight points at a time for the one-channel cubic and Catmull-Rom row kernels: the region test,
// window taps loaded lane by lane, per-lane stores. Each lane follows the scalar operation order
// exactly.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/vfloat8.h"
#include "image/kernels/frame.h"
#include "image/kernels/lane_loads.h"

namespace ownpi::simd8 {

using simd::LaneOffsets;
using simd::loadWords;

using zvqr::simd::vf8;

// Lanes address the source with int32 byte offsets: usable when every window start fits.
inline bool offsetsFit(int srcStep, int yLast, int xLast, size_t elem) {
  return srcStep > 0 &&
         (int64_t(yLast) + 1) * srcStep + (int64_t(xLast) + 4) * int64_t(elem) < (int64_t(1) << 31);
}

// Element types whose one-channel rows run in blocks.
template <class T>
inline constexpr bool kLaneLoads = std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                                  std::is_same_v<T, int16_t> || std::is_same_v<T, float>;

// Lanes whose point lies in the region (NaN fails).
inline __m256 insideMask(__m256 x, __m256 y, const Region<float>& r) {
  const __m256 a = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(r.loX), _CMP_GE_OQ),
                                 _mm256_cmp_ps(x, _mm256_set1_ps(r.hiX), _CMP_LE_OQ));
  const __m256 b = _mm256_and_ps(_mm256_cmp_ps(y, _mm256_set1_ps(r.loY), _CMP_GE_OQ),
                                 _mm256_cmp_ps(y, _mm256_set1_ps(r.hiY), _CMP_LE_OQ));
  return _mm256_and_ps(a, b);
}

// block(i, x, y, in, bits) for every block of eight points of which at least one lies in the
// region (in: the lane mask, bits: its sign bits); returns where the scalar walk goes on.
template <class Block>
inline int forBlocks8(const float* xm, const float* ym, int width, const Region<float>& region,
                      Block&& block) {
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    const __m256 x = _mm256_loadu_ps(xm + i), y = _mm256_loadu_ps(ym + i);
    const __m256 in = insideMask(x, y, region);
    const int bits = _mm256_movemask_ps(in);
    if (bits) block(i, x, y, in, bits);
  }
  return i;
}

// The blocks of a one-channel (or planar) row: with a band (smooth-edge kernels, region =
// band->inner) the band lanes are blended one by one and block() gets the lanes of the region.
template <class T, class L, class Block>
inline int forRowBlocks8(const Source<T, L>& src, const DestRow<T, L>& dst, const float* xm,
                         const float* ym, int width, const Region<float>& region,
                         const Band<float>* band, Block&& block) {
  if (!band) return forBlocks8(xm, ym, width, region, block);
  return forBlocks8(xm, ym, width, band->outer, [&](int i, __m256 x, __m256 y, __m256, int wide) {
    const __m256 in = insideMask(x, y, region);
    const int bits = _mm256_movemask_ps(in);
    for (int l = 0; l < 8; ++l)
      if ((wide & ~bits) >> l & 1) blendPixel(src, dst, i + l, band->locate(xm[i + l], ym[i + l]));
    if (bits) block(i, x, y, in, bits);
  });
}

// The lanes of a block, among those of `in`, whose windows lie inside the image: bases
// b = trunc(v + 1e-7), the sum rounded to single, with lo <= bx < hx and lo <= by < hy.
struct InteriorLanes {
  __m256i ix, iy;
  __m256 mask;
  int bits;
};
inline InteriorLanes interiorLanes(__m256 x, __m256 y, __m256 in, int lo, int hx, int hy) {
  const __m256 bias = _mm256_set1_ps(1e-7f);
  InteriorLanes r;
  r.ix = _mm256_cvttps_epi32(_mm256_add_ps(x, bias));
  r.iy = _mm256_cvttps_epi32(_mm256_add_ps(y, bias));
  const __m256i below = _mm256_set1_epi32(lo - 1);
  const __m256i inside = _mm256_and_si256(
      _mm256_and_si256(_mm256_cmpgt_epi32(r.ix, below), _mm256_cmpgt_epi32(r.iy, below)),
      _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(hx), r.ix),
                       _mm256_cmpgt_epi32(_mm256_set1_epi32(hy), r.iy)));
  r.mask = _mm256_and_ps(in, _mm256_castsi256_ps(inside));
  r.bits = _mm256_movemask_ps(r.mask);
  return r;
}

inline __m256i clampI(__m256i v, int lo, int hi) {
  return _mm256_max_epi32(_mm256_min_epi32(v, _mm256_set1_epi32(hi)), _mm256_set1_epi32(lo));
}

inline vf8 toFloat(__m256i v) { return _mm256_cvtepi32_ps(v); }

// Four consecutive elements at byte offset `off` from base, for the lanes of `mask`, as floats.
template <class T>
inline void loadTaps4(const char* base, __m256i off, __m256 mask, vf8 p[4]) {
  const LaneOffsets lo(off, mask);
  if constexpr (std::is_same_v<T, float>) {
    // one four-element load per lane, transposed
    auto ld = [&](int l) { return _mm_loadu_ps(reinterpret_cast<const float*>(base + lo.o[l])); };
    const __m256 t0 = _mm256_set_m128(ld(4), ld(0)), t1 = _mm256_set_m128(ld(5), ld(1));
    const __m256 t2 = _mm256_set_m128(ld(6), ld(2)), t3 = _mm256_set_m128(ld(7), ld(3));
    const __m256 a = _mm256_unpacklo_ps(t0, t1), b = _mm256_unpackhi_ps(t0, t1);
    const __m256 c = _mm256_unpacklo_ps(t2, t3), d = _mm256_unpackhi_ps(t2, t3);
    p[0] = _mm256_shuffle_ps(a, c, 0x44);
    p[1] = _mm256_shuffle_ps(a, c, 0xEE);
    p[2] = _mm256_shuffle_ps(b, d, 0x44);
    p[3] = _mm256_shuffle_ps(b, d, 0xEE);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    const __m256i d0 = loadWords(base, lo, 0), d1 = loadWords(base, lo, 4);
    p[0] = toFloat(_mm256_srai_epi32(_mm256_slli_epi32(d0, 16), 16));
    p[1] = toFloat(_mm256_srai_epi32(d0, 16));
    p[2] = toFloat(_mm256_srai_epi32(_mm256_slli_epi32(d1, 16), 16));
    p[3] = toFloat(_mm256_srai_epi32(d1, 16));
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i d0 = loadWords(base, lo, 0), d1 = loadWords(base, lo, 4);
    p[0] = toFloat(_mm256_and_si256(d0, low));
    p[1] = toFloat(_mm256_srli_epi32(d0, 16));
    p[2] = toFloat(_mm256_and_si256(d1, low));
    p[3] = toFloat(_mm256_srli_epi32(d1, 16));
  } else {
    static_assert(std::is_same_v<T, uint8_t>);
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i d = loadWords(base, lo, 0);
    p[0] = toFloat(_mm256_and_si256(d, low));
    p[1] = toFloat(_mm256_and_si256(_mm256_srli_epi32(d, 8), low));
    p[2] = toFloat(_mm256_and_si256(_mm256_srli_epi32(d, 16), low));
    p[3] = toFloat(_mm256_srli_epi32(d, 24));
  }
}

// Separable 4 x 4 sum of eight windows starting at byte offsets `off`: row sums first, in the
// scalar order.
template <class T>
inline vf8 windowSum(const char* base, __m256i off, ptrdiff_t srcStep, __m256 mask, const vf8 wx[4],
                     const vf8 wy[4]) {
  auto row = [&](int j) {
    vf8 p[4];
    loadTaps4<T>(base, _mm256_add_epi32(off, _mm256_set1_epi32(int(j * srcStep))), mask, p);
    return ((p[0] * wx[0] + p[1] * wx[1]) + p[2] * wx[2]) + p[3] * wx[3];
  };
  vf8 v = row(0) * wy[0];
  for (int j = 1; j < 4; ++j) v = v + row(j) * wy[j];
  return v;
}

// Byte offsets of window starts (col, row).
template <class T>
inline __m256i windowOffset(__m256i col, __m256i row, int srcStep) {
  return _mm256_add_epi32(_mm256_mullo_epi32(row, _mm256_set1_epi32(srcStep)),
                          _mm256_mullo_epi32(col, _mm256_set1_epi32(int(sizeof(T)))));
}

// Default conversion of eight values, written to the lanes set in `bits`.
template <class T>
inline void storeLanes(T* dst, vf8 v, int bits) {
  alignas(32) T out[8];
  if constexpr (std::is_same_v<T, float>) {
    _mm256_store_ps(out, v.v);
  } else {
    const __m256 c = _mm256_max_ps(_mm256_min_ps(v.v, _mm256_set1_ps(float(PixelTraits<T>::hi))),
                                   _mm256_set1_ps(float(PixelTraits<T>::lo)));
    alignas(32) int32_t r[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(r), _mm256_cvtps_epi32(c));
    for (int l = 0; l < 8; ++l) out[l] = T(r[l]);
  }
  for (int l = 0; l < 8; ++l)
    if (bits >> l & 1) dst[l] = out[l];
}

}  // namespace ownpi::simd8
