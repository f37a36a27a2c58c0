// Eight pixels at a time for the one-channel bilinear warp kernels (forms S8 and W). The source
// points are stepped exactly as by the scalar path; the window, fractions and sums follow its
// operation order, so both give the same bits and any tail takes the scalar path.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ownpi::warp::simd {

// What the blocks of one warp share. Byte offsets of every window must fit int32.
struct Frame {
  const char* src;
  int step;
  __m256i lastCol, lastRow;  // xLast - 1, yLast - 1: where the window steps back
  __m256i stepV;

  static bool usable(int xLast, int yLast, int step, int elem) {
    return step > 0 && int64_t(yLast) * step + int64_t(xLast + 4) * elem < (int64_t(1) << 31);
  }
  Frame(const void* s, int st, int xLast, int yLast)
      : src(static_cast<const char*>(s)),
        step(st),
        lastCol(_mm256_set1_epi32(xLast - 1)),
        lastRow(_mm256_set1_epi32(yLast - 1)),
        stepV(_mm256_set1_epi32(st)) {}
};

// The two taps side by side at each of eight byte offsets, one pair per 32-bit lane (8u, 16u).
// Scalar loads: they read exactly the window (a 32-bit gather would pass it) and beat a gather.
template <class Pair>
inline __m256i pairs(const char* src, __m256i off) {
  alignas(32) int o[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(o), off);
  auto at = [&](int k) {
    Pair v;
    std::memcpy(&v, src + o[k], sizeof v);
    return int(v);
  };
  return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
}

// Form S8 on eight points given as floats.
inline void blockS8(const Frame& f, __m256 uf, __m256 vf, uint8_t* out) {
  const __m256i ix = _mm256_min_epi32(_mm256_cvttps_epi32(uf), f.lastCol);
  const __m256i iy = _mm256_min_epi32(_mm256_cvttps_epi32(vf), f.lastRow);
  const __m256i off0 = _mm256_add_epi32(_mm256_mullo_epi32(iy, f.stepV), ix);
  const __m256i off1 = _mm256_add_epi32(off0, f.stepV);
  const __m256 fx = _mm256_sub_ps(uf, _mm256_cvtepi32_ps(ix));
  const __m256 fy = _mm256_sub_ps(vf, _mm256_cvtepi32_ps(iy));
  const __m256i g0 = pairs<uint16_t>(f.src, off0), g1 = pairs<uint16_t>(f.src, off1);
  const __m256i lo = _mm256_set1_epi32(0xFF);
  const __m256 p00 = _mm256_cvtepi32_ps(_mm256_and_si256(g0, lo));
  const __m256 p01 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(g0, 8), lo));
  const __m256 p10 = _mm256_cvtepi32_ps(_mm256_and_si256(g1, lo));
  const __m256 p11 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(g1, 8), lo));
  const __m256 t = _mm256_add_ps(p00, _mm256_mul_ps(_mm256_sub_ps(p01, p00), fx));
  const __m256 b = _mm256_add_ps(p10, _mm256_mul_ps(_mm256_sub_ps(p11, p10), fx));
  const __m256 val =
      _mm256_add_ps(_mm256_add_ps(t, _mm256_mul_ps(_mm256_sub_ps(b, t), fy)), _mm256_set1_ps(0.5f));
  const __m256i r = _mm256_cvttps_epi32(val);  // then saturated by the two packs
  const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(w, w));
}

// Window of eight double points: indices stepped back, fractions rounded to single.
struct Window {
  __m256i off0;  // byte offset of the top-left tap (column times elem)
  __m256 fx, fy;
};

inline __m256i indices(__m256d a, __m256d b, __m256i last) {
  const __m256i i = _mm256_set_m128i(_mm256_cvttpd_epi32(b), _mm256_cvttpd_epi32(a));
  return _mm256_min_epi32(i, last);
}
inline __m256 fractions(__m256d a, __m256d b, __m256i i) {
  const __m256d ia = _mm256_cvtepi32_pd(_mm256_castsi256_si128(i));
  const __m256d ib = _mm256_cvtepi32_pd(_mm256_extracti128_si256(i, 1));
  return _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(b, ib)),
                         _mm256_cvtpd_ps(_mm256_sub_pd(a, ia)));
}

inline Window window(const Frame& f, const double* u, const double* v, int elemShift) {
  const __m256d u0 = _mm256_loadu_pd(u), u1 = _mm256_loadu_pd(u + 4);
  const __m256d v0 = _mm256_loadu_pd(v), v1 = _mm256_loadu_pd(v + 4);
  const __m256i ix = indices(u0, u1, f.lastCol), iy = indices(v0, v1, f.lastRow);
  Window w;
  w.fx = fractions(u0, u1, ix);
  w.fy = fractions(v0, v1, iy);
  w.off0 = _mm256_add_epi32(_mm256_mullo_epi32(iy, f.stepV), _mm256_slli_epi32(ix, elemShift));
  return w;
}

// The two taps side by side at eight byte offsets, as floats (p0: left, p1: right).
inline void taps32f(const Frame& f, __m256i off, __m256& p0, __m256& p1) {
  alignas(32) int o[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(o), off);
  auto two = [&](int k) {  // the pairs of points k and k + 1
    int64_t a, b;
    std::memcpy(&a, f.src + o[k], 8);
    std::memcpy(&b, f.src + o[k + 1], 8);
    return _mm_castsi128_ps(_mm_set_epi64x(b, a));
  };
  // lo: l0 r0 l1 r1 | l4 r4 l5 r5, hi: l2 r2 l3 r3 | l6 r6 l7 r7
  const __m256 lo = _mm256_set_m128(two(4), two(0)), hi = _mm256_set_m128(two(6), two(2));
  p0 = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));  // l0 l1 l2 l3 | l4 l5 l6 l7
  p1 = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}
inline void taps16u(const Frame& f, __m256i off, __m256& p0, __m256& p1) {
  const __m256i g = pairs<uint32_t>(f.src, off);
  p0 = _mm256_cvtepi32_ps(_mm256_and_si256(g, _mm256_set1_epi32(0xFFFF)));
  p1 = _mm256_cvtepi32_ps(_mm256_srli_epi32(g, 16));
}

// Form W of 32f (rows first) on eight points.
inline void block32f(const Frame& f, const double* u, const double* v, float* out) {
  const Window w = window(f, u, v, 2);
  __m256 p00, p01, p10, p11;
  taps32f(f, w.off0, p00, p01);
  taps32f(f, _mm256_add_epi32(w.off0, f.stepV), p10, p11);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 gx = _mm256_sub_ps(one, w.fx), gy = _mm256_sub_ps(one, w.fy);
  const __m256 t = _mm256_add_ps(_mm256_mul_ps(p00, gx), _mm256_mul_ps(p01, w.fx));
  const __m256 b = _mm256_add_ps(_mm256_mul_ps(p10, gx), _mm256_mul_ps(p11, w.fx));
  _mm256_storeu_ps(out, _mm256_add_ps(_mm256_mul_ps(t, gy), _mm256_mul_ps(b, w.fy)));
}

// Form W of 16u (columns first) on eight points, rounded to nearest even and saturated.
inline void block16u(const Frame& f, const double* u, const double* v, uint16_t* out) {
  const Window w = window(f, u, v, 1);
  __m256 p00, p01, p10, p11;
  taps16u(f, w.off0, p00, p01);
  taps16u(f, _mm256_add_epi32(w.off0, f.stepV), p10, p11);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 gx = _mm256_sub_ps(one, w.fx), gy = _mm256_sub_ps(one, w.fy);
  const __m256 left = _mm256_add_ps(_mm256_mul_ps(p00, gy), _mm256_mul_ps(p10, w.fy));
  const __m256 right = _mm256_add_ps(_mm256_mul_ps(p01, gy), _mm256_mul_ps(p11, w.fy));
  const __m256 val = _mm256_add_ps(_mm256_mul_ps(left, gx), _mm256_mul_ps(right, w.fx));
  const __m256i r = _mm256_cvtps_epi32(val);
  const __m128i packed =
      _mm_packus_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

}  // namespace ownpi::warp::simd
