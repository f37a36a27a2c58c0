// Fast 16-bit paths of the volume filter: tap preparation, row kernels over 16-bit pair
// multiply-adds with 32-bit wrap-around sums, and the conversion of a row of sums.
//
// A 16-output step keeps two accumulators: `even` holds outputs x, x+2, ..., x+14 and `odd`
// holds x+1, ..., x+15 (one per 32-bit lane). Then the taps (t_2q, t_2q+1) meet the plain load
// at x + 2q for the even outputs and at x + 2q + 1 for the odd ones, with no shuffles; the lone
// last tap of an odd row meets the load at x + kW - 1 as (t, 0) (even) and (0, t) (odd), so no
// load reaches past sample len - 1 + kW - 1 of a row.
#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "volume/filter/filter.h"

namespace {

constexpr int kPairInts = 8;  // int16 entries of one pair vector

inline bool tapFits16(int t) { return t >= -32767 && t <= 32766; }

inline void storePair(int16_t* dst, int a, int b) {
  for (int i = 0; i < 4; ++i) {
    dst[2 * i] = static_cast<int16_t>(a);
    dst[2 * i + 1] = static_cast<int16_t>(b);
  }
}

// Prepares `rows` reversed kernel rows starting at reversed tap `r0` (tap pLastTap[-r]).
bool prepareRows(const int* pLastTap, long r0, int kW, int rows, int16_t* dst) {
  for (int q = 0; q < rows; ++q) {
    const long base = r0 + static_cast<long>(q) * kW;
    for (int i = 0; i < kW; i += 2) {
      const int a = pLastTap[-(base + i)];
      if (!tapFits16(a)) return false;
      int b = 0;
      if (i + 1 < kW) {
        b = pLastTap[-(base + i + 1)];
        if (!tapFits16(b)) return false;
      }
      storePair(dst, a, b);
      dst += kPairInts;
    }
  }
  return true;
}

inline __m256i loadS16(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The tap pair of a pair vector, in every 32-bit lane.
inline __m256i broadcastPair(const int16_t* pv) {
  int v;
  std::memcpy(&v, pv, sizeof v);
  return _mm256_set1_epi32(v);
}

// Tap vectors of one prepared row of KW taps: KW / 2 full pairs, then for an odd row the
// lone tap as (t, 0) and (0, t).
template <int KW>
struct RowTaps {
  static constexpr int kPairs = KW / 2;
  static constexpr int kCount = kPairs + (KW & 1 ? 2 : 0);
  __m256i v[kCount];

  void load(const int16_t* prepared) {
    for (int q = 0; q < kPairs; ++q) v[q] = broadcastPair(prepared + q * kPairInts);
    if constexpr (KW & 1) {
      v[kPairs] = broadcastPair(prepared + kPairs * kPairInts);
      v[kPairs + 1] = _mm256_slli_epi32(v[kPairs], 16);
    }
  }
};

// even/odd += one row of KW taps over the 16 outputs at p.
template <int KW>
inline void addRow(const int16_t* p, const RowTaps<KW>& t, __m256i& even, __m256i& odd) {
  constexpr int np = KW / 2;
#pragma GCC unroll 8
  for (int q = 0; q < np; ++q) {
    even = _mm256_add_epi32(even, _mm256_madd_epi16(loadS16(p + 2 * q), t.v[q]));
    odd = _mm256_add_epi32(odd, _mm256_madd_epi16(loadS16(p + 2 * q + 1), t.v[q]));
  }
  if constexpr (KW & 1) {
    const __m256i last = loadS16(p + KW - 1);
    even = _mm256_add_epi32(even, _mm256_madd_epi16(last, t.v[np]));
    odd = _mm256_add_epi32(odd, _mm256_madd_epi16(last, t.v[np + 1]));
  }
}

// The same for a row of any width, taps read from the prepared row.
inline void addRowAny(const int16_t* p, const int16_t* prepared, int kW, __m256i& even,
                      __m256i& odd) {
  const int np = kW / 2;
  for (int q = 0; q < np; ++q) {
    const __m256i t = broadcastPair(prepared + q * kPairInts);
    even = _mm256_add_epi32(even, _mm256_madd_epi16(loadS16(p + 2 * q), t));
    odd = _mm256_add_epi32(odd, _mm256_madd_epi16(loadS16(p + 2 * q + 1), t));
  }
  if (kW & 1) {
    const __m256i te = broadcastPair(prepared + np * kPairInts);
    const __m256i last = loadS16(p + kW - 1);
    even = _mm256_add_epi32(even, _mm256_madd_epi16(last, te));
    odd = _mm256_add_epi32(odd, _mm256_madd_epi16(last, _mm256_slli_epi32(te, 16)));
  }
}

// Interleaves even/odd back into outputs 0..7 (lo) and 8..15 (hi).
inline void interleave(__m256i even, __m256i odd, __m256i& lo, __m256i& hi) {
  const __m256i a = _mm256_unpacklo_epi32(even, odd);  // 0..3 | 8..11
  const __m256i b = _mm256_unpackhi_epi32(even, odd);  // 4..7 | 12..15
  lo = _mm256_permute2x128_si256(a, b, 0x20);
  hi = _mm256_permute2x128_si256(a, b, 0x31);
}

inline void storeAcc(int* acc, __m256i even, __m256i odd) {
  __m256i lo, hi;
  interleave(even, odd, lo, hi);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc), lo);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 8), hi);
}

// acc[x + l] += sum for the lanes l >= skip only (the re-done part of an overlapping last step).
inline void addAcc(int* acc, __m256i even, __m256i odd, int skip) {
  __m256i lo, hi;
  interleave(even, odd, lo, hi);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i s = _mm256_set1_epi32(skip - 1);
  lo = _mm256_and_si256(lo, _mm256_cmpgt_epi32(lane, s));
  hi = _mm256_and_si256(hi, _mm256_cmpgt_epi32(_mm256_add_epi32(lane, _mm256_set1_epi32(8)), s));
  auto* a = reinterpret_cast<__m256i*>(acc);
  _mm256_storeu_si256(a, _mm256_add_epi32(_mm256_loadu_si256(a), lo));
  _mm256_storeu_si256(a + 1, _mm256_add_epi32(_mm256_loadu_si256(a + 1), hi));
}

// One output of one prepared row, in 32-bit wrap-around arithmetic.
inline uint32_t rowSample(const int16_t* p, const int16_t* prepared, int kW) {
  uint32_t s = 0;
  for (int i = 0; i < kW; ++i)
    s += static_cast<uint32_t>(prepared[(i / 2) * kPairInts + (i & 1)]) *
         static_cast<uint32_t>(static_cast<int>(p[i]));
  return s;
}

// Steps of 16 outputs over 0 ... len - 1 (len >= 16); the last step is moved back to end at
// len - 1 and body(x, skip) is told how many of its outputs were already done.
template <class Body>
inline void for16(int len, Body body) {
  int x = 0;
  for (; x + 16 <= len; x += 16) body(x, 0);
  if (x < len) body(len - 16, x - (len - 16));
}

// One pass of a cube kernel over G kernel rows, taps held in registers. Between passes the
// partial sums of 16-output step i stay split, even then odd, in acc[16 i ... 16 i + 15]; the
// last pass interleaves them into acc[x ... x + 15] (the last step may start before 16 i, over
// outputs already final, so no partial sums are lost).
template <int KW, int G, bool kFirst, bool kLast>
void cubePass(const int16_t* const* rows, const int16_t* const* prepared, int* acc, int len) {
  RowTaps<KW> t[G];
  const int16_t* r[G];
  for (int g = 0; g < G; ++g) {
    t[g].load(prepared[g]);
    r[g] = rows[g];
  }
  const int steps = (len + 15) / 16;
  for (int i = 0; i < steps; ++i) {
    const int x = i * 16 < len - 16 ? i * 16 : len - 16;
    auto* slot = reinterpret_cast<__m256i*>(acc + 16 * i);
    __m256i even = kFirst ? _mm256_setzero_si256() : _mm256_loadu_si256(slot);
    __m256i odd = kFirst ? _mm256_setzero_si256() : _mm256_loadu_si256(slot + 1);
#pragma GCC unroll 5
    for (int g = 0; g < G; ++g) addRow<KW>(r[g] + x, t[g], even, odd);
    if constexpr (kLast) {
      storeAcc(acc + x, even, odd);
    } else {
      _mm256_storeu_si256(slot, even);
      _mm256_storeu_si256(slot + 1, odd);
    }
  }
}

// Cube kernel of KW * KW kernel rows: rows[r] and prepared[r] for reversed row r; passes of G
// rows (a last pass of fewer when G does not divide the count).
template <int KW, int G>
void cubeKernel(const int16_t* const* rows, const int16_t* const* prepared, int* acc, int len) {
  constexpr int NR = KW * KW;
  if (len < 16) {
    for (int x = 0; x < len; ++x) {
      uint32_t s = 0;
      for (int r = 0; r < NR; ++r) s += rowSample(rows[r] + x, prepared[r], KW);
      acc[x] = static_cast<int>(s);
    }
    return;
  }
  static_assert(NR > G);
  constexpr int kTail = NR % G == 0 ? G : NR % G;
  cubePass<KW, G, true, false>(rows, prepared, acc, len);
  int r = G;
  for (; r + kTail < NR; r += G) cubePass<KW, G, false, false>(rows + r, prepared + r, acc, len);
  cubePass<KW, kTail, false, true>(rows + r, prepared + r, acc, len);
}

template <int KW>
void rowKernel(const int16_t* src, int* acc, const int16_t* prepared, int len, bool first) {
  RowTaps<KW> t;
  t.load(prepared);
  for16(len, [&](int x, int skip) {
    __m256i even = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
    addRow<KW>(src + x, t, even, odd);
    if (first) storeAcc(acc + x, even, odd);
    else addAcc(acc + x, even, odd, skip);
  });
}

void rowKernelAny(const int16_t* src, int* acc, const int16_t* prepared, int len, int kW,
                  bool first) {
  for16(len, [&](int x, int skip) {
    __m256i even = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
    addRowAny(src + x, prepared, kW, even, odd);
    if (first) storeAcc(acc + x, even, odd);
    else addAcc(acc + x, even, odd, skip);
  });
}

// ---- conversion ----

inline int16_t sat16(int v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// a / 2^n rounded half to even, without overflow: floor quotient plus one when the remainder
// (plus the quotient's parity) passes one half.
inline int shiftHalfEven(int a, int n) {
  const int q = a >> n;
  const int m = a & ((1 << n) - 1);
  return q + ((m + (q & 1)) > (1 << (n - 1)) ? 1 : 0);
}

inline int16_t scaleNearest16(float v) {
  v = v < 32767.0f ? v : 32767.0f;
  v = v > -32768.0f ? v : -32768.0f;
  return static_cast<int16_t>(std::lrintf(v));
}

enum class ConvKind { Saturate, Shift, Scale };

template <ConvKind K>
inline __m256i convert8(__m256i a, int n, __m256 scale) {
  if constexpr (K == ConvKind::Saturate) {
    return a;
  } else if constexpr (K == ConvKind::Shift) {
    const __m128i cnt = _mm_cvtsi32_si128(n);
    const __m256i q = _mm256_sra_epi32(a, cnt);
    const __m256i m = _mm256_and_si256(a, _mm256_set1_epi32((1 << n) - 1));
    const __m256i up = _mm256_cmpgt_epi32(_mm256_add_epi32(m, _mm256_and_si256(q, _mm256_set1_epi32(1))),
                                          _mm256_set1_epi32(1 << (n - 1)));
    return _mm256_sub_epi32(q, up);
  } else {
    __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(a), scale);
    v = _mm256_min_ps(v, _mm256_set1_ps(32767.0f));
    v = _mm256_max_ps(v, _mm256_set1_ps(-32768.0f));
    return _mm256_cvtps_epi32(v);
  }
}

template <ConvKind K>
inline int16_t convert1(int a, int n, float scale) {
  if constexpr (K == ConvKind::Saturate) return sat16(a);
  else if constexpr (K == ConvKind::Shift) return sat16(shiftHalfEven(a, n));
  else return scaleNearest16(static_cast<float>(a) * scale);
}

template <ConvKind K>
void convertRow(const int* acc, int16_t* dst, float scale, int n, int len) {
  if (len < 16) {
    for (int x = 0; x < len; ++x) dst[x] = convert1<K>(acc[x], n, scale);
    return;
  }
  const __m256 vs = _mm256_set1_ps(scale);
  // Re-converting an entry writes the same sample, so the last step may overlap.
  for16(len, [&](int x, int) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + x));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + x + 8));
    const __m256i p = _mm256_packs_epi32(convert8<K>(a0, n, vs), convert8<K>(a1, n, vs));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_permute4x64_epi64(p, 0xD8));
  });
}

}  // namespace

// ---- preparation ----

int q4_ownPrepareTaps3x3x3_32s16s(const int* pLastTap, int16_t* pBlock0, int16_t* pBlock1,
                                  int16_t* pBlock2) {
  int16_t* blocks[3] = {pBlock0, pBlock1, pBlock2};
  for (int k = 0; k < 3; ++k)
    if (!prepareRows(pLastTap, 9L * k, 3, 3, blocks[k])) return 0;
  return 1;
}

int q4_ownPrepareTaps5x5x5_32s16s(const int* pLastTap, int16_t* pBlock0, int16_t* pBlock1,
                                  int16_t* pBlock2, int16_t* pBlock3, int16_t* pBlock4) {
  int16_t* blocks[5] = {pBlock0, pBlock1, pBlock2, pBlock3, pBlock4};
  for (int k = 0; k < 5; ++k)
    if (!prepareRows(pLastTap, 25L * k, 5, 5, blocks[k])) return 0;
  return 1;
}

int q4_ownPrepareTaps_32s16s(const int* pLastTap, int kW, int kH, int kD, int16_t* pDst) {
  return prepareRows(pLastTap, 0, kW, kH * kD, pDst) ? 1 : 0;
}

// ---- row kernels ----

void q4_ownpr_Filter3x3x3_16s(const int16_t* pSrc0, const int16_t* pSrc1, const int16_t* pSrc2,
                              ptrdiff_t srcStep, int* pAcc, const int16_t* pTaps0,
                              const int16_t* pTaps1, const int16_t* pTaps2, int len) {
  const int16_t* const planes[3] = {pSrc0, pSrc1, pSrc2};
  const int16_t* const blocks[3] = {pTaps0, pTaps1, pTaps2};
  const int16_t* rows[9];
  const int16_t* prepared[9];
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 3; ++m) {
      rows[3 * k + m] = planes[k] + m * srcStep;
      prepared[3 * k + m] = blocks[k] + m * 2 * kPairInts;
    }
  cubeKernel<3, 3>(rows, prepared, pAcc, len);
}

void q4_ownpr_Filter5x5x5_16s(const int16_t* const pSrc[5], ptrdiff_t srcStep, int* pAcc,
                              const int16_t* const pTaps[5], int len) {
  const int16_t* rows[25];
  const int16_t* prepared[25];
  for (int k = 0; k < 5; ++k)
    for (int m = 0; m < 5; ++m) {
      rows[5 * k + m] = pSrc[k] + m * srcStep;
      prepared[5 * k + m] = pTaps[k] + m * 3 * kPairInts;
    }
  cubeKernel<5, 2>(rows, prepared, pAcc, len);
}

void q4_ownpr_Filter_16s(const int16_t* pSrc, int* pAcc, const int16_t* pTaps, int len, int kW,
                         int first) {
  const bool store = first == 0;
  if (len < 16) {
    for (int x = 0; x < len; ++x) {
      const uint32_t p = rowSample(pSrc + x, pTaps, kW);
      pAcc[x] = static_cast<int>(store ? p : static_cast<uint32_t>(pAcc[x]) + p);
    }
    return;
  }
  switch (kW) {
    case 3: rowKernel<3>(pSrc, pAcc, pTaps, len, store); break;
    case 4: rowKernel<4>(pSrc, pAcc, pTaps, len, store); break;
    case 5: rowKernel<5>(pSrc, pAcc, pTaps, len, store); break;
    case 6: rowKernel<6>(pSrc, pAcc, pTaps, len, store); break;
    case 7: rowKernel<7>(pSrc, pAcc, pTaps, len, store); break;
    case 8: rowKernel<8>(pSrc, pAcc, pTaps, len, store); break;
    default: rowKernelAny(pSrc, pAcc, pTaps, len, kW, store); break;
  }
}

// ---- conversion ----

void q4_ownpr_Convert_32s16s(const int* pAcc, int16_t* pDst, float scale, int shift, int len) {
  if (shift != 0) convertRow<ConvKind::Shift>(pAcc, pDst, scale, shift, len);
  else if (scale == 1.0f) convertRow<ConvKind::Saturate>(pAcc, pDst, scale, 0, len);
  else convertRow<ConvKind::Scale>(pAcc, pDst, scale, 0, len);
}
