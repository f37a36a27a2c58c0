// Volume filter core: divisor mode, branch and path choice, the exact paths (64-bit and single
// precision) and their output conversions.
//
// Every sum that 32 bits could not hold is formed exactly: the 64-bit path multiplies into
// 64-bit lanes, the single-precision path forms each kernel row's partial sum in double (exact:
// fewer than 2^53 in magnitude for 3 or 5 products of an int16 and an int32), and a fast-path
// kernel whose 32-bit sums could wrap takes the exact 64-bit sums into the fast conversion.
// Conversely, a 64-bit-path kernel of 16-bit taps whose sums cannot leave int32 is summed by
// the 16-bit row kernels: the same sums, faster.
#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "volume/filter/filter.h"

namespace {

// The planes, steps and reversed-kernel offsets of one core call. For destination (x, y, z),
// reversed plane k' is source plane z + oz + k', reversed row j' source row y + oy + j' and the
// first needed column x + ox.
struct Geometry {
  const int16_t* const* src;
  ptrdiff_t srcStep;
  int16_t* const* dst;
  ptrdiff_t dstStep;
  int W, H, D;
  const int* kernel;
  int kW, kH, kD;
  ptrdiff_t ox, oy, oz;

  const int16_t* srcRow(int z, int y, int kz, int jy) const {
    return src[z + oz + kz] + (y + oy + jy) * srcStep + ox;
  }
  int16_t* dstRow(int z, int y) const { return dst[z] + y * dstStep; }
  // Taps of kernel row (kH - 1 - j') of plane (kD - 1 - k'); reversed tap i' is row[kW - 1 - i'].
  const int* kernelRow(int kz, int jy) const {
    return kernel + (static_cast<ptrdiff_t>(kD - 1 - kz) * kH + (kH - 1 - jy)) * kW;
  }
};

template <class T>
T* alignUp(uint8_t* p, uintptr_t a) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<T*>(p + ((a - v % a) % a));
}

inline int16_t sat16(int64_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Whether every sum of the kernel (taps within int16) over int16 samples stays within int32, so
// that 32-bit wrap-around sums are the exact ones.
bool sumsFit32(const int* k, long n) {
  int64_t pos = 0, neg = 0;
  for (long i = 0; i < n; ++i) {
    if (k[i] > 0) pos += k[i];
    else neg -= k[i];
  }
  return pos * 32767 + neg * 32768 <= INT32_MAX && pos * 32768 + neg * 32767 <= -int64_t(INT32_MIN);
}

// ---- exact 64-bit sums ----

// Adds the products of 8 destination samples from x on with one kernel row to a0 (samples
// x ... x + 3) and a1 (x + 4 ... x + 7), in 64-bit lanes.
inline void addRow64(const int16_t* p, const int* kr, int kW, __m256i& a0, __m256i& a1) {
  for (int i = 0; i < kW; ++i) {
    const __m256i t = _mm256_set1_epi64x(kr[-i]);  // reversed tap i'
    const __m256i v0 =
        _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)));
    const __m256i v1 =
        _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i + 4)));
    a0 = _mm256_add_epi64(a0, _mm256_mul_epi32(v0, t));
    a1 = _mm256_add_epi64(a1, _mm256_mul_epi32(v1, t));
  }
}

// The exact sum of destination sample x of row (z, y).
int64_t sum64(const Geometry& g, int z, int y, int x) {
  uint64_t a = 0;  // wraps only where no 64-bit sum could hold the result either
  for (int kz = 0; kz < g.kD; ++kz)
    for (int jy = 0; jy < g.kH; ++jy) {
      const int16_t* p = g.srcRow(z, y, kz, jy) + x;
      const int* kr = g.kernelRow(kz, jy) + (g.kW - 1);
      for (int i = 0; i < g.kW; ++i) a += static_cast<uint64_t>(int64_t(p[i]) * kr[-i]);
    }
  return static_cast<int64_t>(a);
}

// Fast-path conversion of an exact sum: as q4_ownpr_Convert_32s16s, but from 64 bits.
inline int16_t fastConvert64(const FilterDivisorMode& m, int64_t s) {
  if (m.mode == 1) return q4_ownScaleSaturate_64s16s(m, s);
  if (m.mode == 0) return sat16(s);
  float v = static_cast<float>(s) * m.scale;
  v = v < 32767.0f ? v : 32767.0f;
  v = v > -32768.0f ? v : -32768.0f;
  return static_cast<int16_t>(std::lrintf(v));
}

template <bool kFastRounding>
void filter64(const Geometry& g, const FilterDivisorMode& m) {
  auto convert = [&](int64_t s) {
    return kFastRounding ? fastConvert64(m, s) : q4_ownScaleSaturate_64s16s(m, s);
  };
  for (int z = 0; z < g.D; ++z)
    for (int y = 0; y < g.H; ++y) {
      int16_t* d = g.dstRow(z, y);
      int x = 0;
      for (; x + 8 <= g.W; x += 8) {
        __m256i a0 = _mm256_setzero_si256(), a1 = _mm256_setzero_si256();
        for (int kz = 0; kz < g.kD; ++kz)
          for (int jy = 0; jy < g.kH; ++jy)
            addRow64(g.srcRow(z, y, kz, jy) + x, g.kernelRow(kz, jy) + (g.kW - 1), g.kW, a0, a1);
        alignas(32) int64_t S[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(S), a0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(S + 4), a1);
        for (int l = 0; l < 8; ++l) d[x + l] = convert(S[l]);
      }
      for (; x < g.W; ++x) d[x] = convert(sum64(g, z, y, x));
    }
}

// ---- single-precision exact path (3x3x3 and 5x5x5) ----

template <int K>
void filterSingle(const Geometry& g, float r, float* row) {
  constexpr int NR = K * K;
  double taps[NR][K];  // reversed taps of reversed row q = k' * K + j'
  for (int kz = 0; kz < K; ++kz)
    for (int jy = 0; jy < K; ++jy) {
      const int* kr = g.kernelRow(kz, jy);
      for (int i = 0; i < K; ++i) taps[kz * K + jy][i] = kr[K - 1 - i];
    }
  for (int z = 0; z < g.D; ++z)
    for (int y = 0; y < g.H; ++y) {
      const int16_t* rows[NR];
      for (int kz = 0; kz < K; ++kz)
        for (int jy = 0; jy < K; ++jy) rows[kz * K + jy] = g.srcRow(z, y, kz, jy);
      int x = 0;
      for (; x + 8 <= g.W; x += 8) {
        __m256 acc = _mm256_setzero_ps();
        for (int q = 0; q < NR; ++q) {
          __m256d lo = _mm256_setzero_pd(), hi = _mm256_setzero_pd();
          for (int i = 0; i < K; ++i) {
            const __m256i v = _mm256_cvtepi16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[q] + x + i)));
            const __m256d t = _mm256_set1_pd(taps[q][i]);
            lo = _mm256_add_pd(lo, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), t));
            hi = _mm256_add_pd(hi, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), t));
          }
          acc = _mm256_add_ps(acc, _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo)));
        }
        _mm256_storeu_ps(row + x, acc);
      }
      for (; x < g.W; ++x) {
        float acc = 0.0f;
        for (int q = 0; q < NR; ++q) {
          double s = 0.0;
          for (int i = 0; i < K; ++i) s += double(rows[q][x + i]) * taps[q][i];
          acc += static_cast<float>(s);
        }
        row[x] = acc;
      }
      q4_ownrMullConvertNR_32f16s(row, g.dstRow(z, y), g.W, r);
    }
}

// ---- fast paths ----

void fastCube3(const Geometry& g, const FilterDivisorMode& m, const int16_t* blocks, int* acc) {
  for (int z = 0; z < g.D; ++z)
    for (int y = 0; y < g.H; ++y) {
      q4_ownpr_Filter3x3x3_16s(g.srcRow(z, y, 0, 0), g.srcRow(z, y, 1, 0), g.srcRow(z, y, 2, 0),
                               g.srcStep, acc, blocks, blocks + 48, blocks + 96, g.W);
      q4_ownpr_Convert_32s16s(acc, g.dstRow(z, y), m.scale, m.shift, g.W);
    }
}

void fastCube5(const Geometry& g, const FilterDivisorMode& m, const int16_t* blocks, int* acc) {
  const int16_t* const taps[5] = {blocks, blocks + 120, blocks + 240, blocks + 360, blocks + 480};
  for (int z = 0; z < g.D; ++z)
    for (int y = 0; y < g.H; ++y) {
      const int16_t* const rows[5] = {g.srcRow(z, y, 0, 0), g.srcRow(z, y, 1, 0),
                                      g.srcRow(z, y, 2, 0), g.srcRow(z, y, 3, 0),
                                      g.srcRow(z, y, 4, 0)};
      q4_ownpr_Filter5x5x5_16s(rows, g.srcStep, acc, taps, g.W);
      q4_ownpr_Convert_32s16s(acc, g.dstRow(z, y), m.scale, m.shift, g.W);
    }
}

// Rows of 32-bit sums over the prepared rows (any shape), each passed to convert(acc, dst).
template <class Convert>
void generalRows(const Geometry& g, const int16_t* prepared, int* acc, Convert convert) {
  const ptrdiff_t rowInts = static_cast<ptrdiff_t>((g.kW + 1) & ~1) * 4;
  for (int z = 0; z < g.D; ++z)
    for (int y = 0; y < g.H; ++y) {
      const int16_t* t = prepared;
      for (int kz = 0; kz < g.kD; ++kz)
        for (int jy = 0; jy < g.kH; ++jy, t += rowInts)
          q4_ownpr_Filter_16s(g.srcRow(z, y, kz, jy), acc, t, g.W, g.kW, kz + jy);
      convert(acc, g.dstRow(z, y));
    }
}

void fastGeneral(const Geometry& g, const FilterDivisorMode& m, const int16_t* prepared,
                 int* acc) {
  generalRows(g, prepared, acc, [&](const int* a, int16_t* d) {
    q4_ownpr_Convert_32s16s(a, d, m.scale, m.shift, g.W);
  });
}

// The 64-bit path's results from exact 32-bit sums: modes 0 and 1 round as the fast
// conversion does; mode 2 divides in double and rounds half to even.
void exactFrom32(const Geometry& g, const FilterDivisorMode& m, const int16_t* prepared,
                 int* acc) {
  if (m.mode != 2) return fastGeneral(g, m, prepared, acc);
  const __m256d div = _mm256_set1_pd(m.divisor), hi = _mm256_set1_pd(32767.0),
                lo = _mm256_set1_pd(-32768.0);
  generalRows(g, prepared, acc, [&](const int* a, int16_t* d) {
    int x = 0;
    for (; x + 8 <= g.W; x += 8) {
      __m256d q[2];
      for (int h = 0; h < 2; ++h) {
        const __m256d e = _mm256_div_pd(
            _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x + 4 * h))),
            div);
        q[h] = _mm256_round_pd(_mm256_max_pd(_mm256_min_pd(e, hi), lo),
                               _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                       _mm_packs_epi32(_mm256_cvtpd_epi32(q[0]), _mm256_cvtpd_epi32(q[1])));
    }
    for (; x < g.W; ++x) d[x] = q4_ownScaleSaturate_64s16s(m, a[x]);
  });
}

}  // namespace

FilterDivisorMode q4_ownrFilterDivisorMode(int divisor) {
  FilterDivisorMode m{0, 0, 0, 1.0f, static_cast<float>(divisor)};
  if (divisor > 1 && (divisor & (divisor - 1)) == 0) {
    m.mode = 1;
    for (int d = divisor; d > 1; d >>= 1) ++m.shift;
    m.rounding = 1 << (m.shift - 1);
  } else if (divisor != 1) {
    m.mode = 2;
    m.scale = 1.0f / m.divisor;
  }
  return m;
}

int16_t q4_ownScaleSaturate_64s16s(const FilterDivisorMode& mode, int64_t sum) {
  if (mode.mode == 0) return sat16(sum);
  if (mode.mode == 1) {
    const int n = mode.shift;
    const int64_t q = sum >> n;  // floor
    const int64_t rem = sum & ((int64_t(1) << n) - 1);
    const int64_t half = int64_t(1) << (n - 1);
    return sat16(q + ((rem > half || (rem == half && (q & 1))) ? 1 : 0));
  }
  const double e = static_cast<double>(sum) / static_cast<double>(mode.divisor);
  if (e >= 32767.0) return 32767;
  if (e <= -32768.0) return -32768;
  return static_cast<int16_t>(std::nearbyint(e));  // half to even
}

void q4_ownrMullConvertNR_32f16s(const float* pRow, int16_t* pDst, int len, float scale) {
  const __m256 vs = _mm256_set1_ps(scale);
  int x = 0;
  for (; x + 16 <= len; x += 16) {
    __m256 a = _mm256_mul_ps(vs, _mm256_loadu_ps(pRow + x));
    __m256 b = _mm256_mul_ps(vs, _mm256_loadu_ps(pRow + x + 8));
    a = _mm256_max_ps(_mm256_min_ps(a, _mm256_set1_ps(32767.0f)), _mm256_set1_ps(-32768.0f));
    b = _mm256_max_ps(_mm256_min_ps(b, _mm256_set1_ps(32767.0f)), _mm256_set1_ps(-32768.0f));
    const __m256i p = _mm256_packs_epi32(_mm256_cvtps_epi32(a), _mm256_cvtps_epi32(b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + x), _mm256_permute4x64_epi64(p, 0xD8));
  }
  for (; x < len; ++x) {
    float v = scale * pRow[x];
    v = v < 32767.0f ? v : 32767.0f;
    v = v > -32768.0f ? v : -32768.0f;
    pDst[x] = static_cast<int16_t>(std::lrintf(v));
  }
}

void q4_ownrFilter_16s_C1PV(const int16_t* const pSrc[], int srcStep, int16_t* const pDst[],
                            int dstStep, int W, int H, int D, const int* pKernel, int kW, int kH,
                            int kD, int ax, int ay, int az, int divisor, uint8_t* pBuffer) {
  if (W <= 0 || H <= 0 || D <= 0) return;  // a thread of a team larger than the depth
  const FilterDivisorMode mode = q4_ownrFilterDivisorMode(divisor);
  const float r = 1.0f / mode.divisor;
  const Geometry g{pSrc, srcStep, pDst, dstStep, W, H, D, pKernel, kW, kH, kD,
                   ptrdiff_t(ax) - kW + 1, ptrdiff_t(ay) - kH + 1, ptrdiff_t(az) - kD + 1};

  const long nTaps = long(kW) * kH * kD;
  int64_t tapSum = 0;
  for (long i = 0; i < nTaps; ++i) tapSum += pKernel[i];

  const bool cube3 = kW == 3 && kH == 3 && kD == 3;
  const bool cube5 = kW == 5 && kH == 5 && kD == 5;
  int16_t* taps = alignUp<int16_t>(pBuffer, 16);
  const int* last = pKernel + (nTaps - 1);
  int prepared;
  ptrdiff_t tapBytes;
  if (cube3) {
    prepared = q4_ownPrepareTaps3x3x3_32s16s(last, taps, taps + 48, taps + 96);
    tapBytes = 3 * 96;
  } else if (cube5) {
    prepared = q4_ownPrepareTaps5x5x5_32s16s(last, taps, taps + 120, taps + 240, taps + 360,
                                             taps + 480);
    tapBytes = 5 * 240;
  } else {
    prepared = q4_ownPrepareTaps_32s16s(last, kW, kH, kD, taps);
    tapBytes = ptrdiff_t((kW + 1) & ~1) * 8 * kH * kD;
  }
  int* acc = reinterpret_cast<int*>(reinterpret_cast<uint8_t*>(taps) + tapBytes);

  const bool fast = tapSum <= 98301 && prepared && W >= 16 &&
                    (cube3 || cube5 || (kW >= 3 && kH >= 3 && kD >= 3));
  if (fast) {
    if (!sumsFit32(pKernel, nTaps)) filter64<true>(g, mode);
    else if (cube3) fastCube3(g, mode, taps, acc);
    else if (cube5) fastCube5(g, mode, taps, acc);
    else fastGeneral(g, mode, taps, acc);
  } else if (cube3) {
    filterSingle<3>(g, r, alignUp<float>(pBuffer, 64));
  } else if (cube5) {
    filterSingle<5>(g, r, alignUp<float>(pBuffer, 64));
  } else if (prepared && sumsFit32(pKernel, nTaps)) {
    exactFrom32(g, mode, taps, acc);  // same results, from the 16-bit row kernels
  } else {
    filter64<false>(g, mode);
  }
}
