// Cubic volume resize (Lagrange, B-spline, Catmull-Rom, B = 1/2 C = 3/10): weight kernels, row,
// column, plane and depth passes, all in single precision with float32 weights.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "volume/resize/kernels.h"
#include "volume/resize/kernels_simd.h"

using namespace zvqr_rsz;

namespace {

// ---- weight kernels: k(d) in double, Horner order as written, stored as float --------------------

struct Lagrange {
  static double near(double d) { return ((0.5 * d * d - d) - 0.5) * d + 1.0; }
  static double far(double d) { return ((-0.16666666666666666 * d * d + d) - 1.8333333333333333) * d + 1.0; }
};
struct BSpline {
  static double near(double d) { return (0.5 * d * d - d) * d + 0.6666666666666666; }
  static double far(double d) { return (-0.16666666666666666 * d * d + d) * d + ((1.3333333333333333 - d) - d); }
};
struct CatmullRom {
  static double near(double d) { return ((1.5 * d - 2.5) * d) * d + 1.0; }
  static double far(double d) { return ((-0.5 * d + 2.5) * d - 4.0) * d + 2.0; }
};
struct CubicBC {  // B = 1/2, C = 3/10
  static double near(double d) { return ((0.95 * d - 1.7) * d) * d + 0.8333333333333334; }
  static double far(double d) { return ((-0.38333333333333336 * d + 2.0) * d - 3.4) * d + 1.8666666666666667; }
};

template <class K>
inline float weight(double d) {
  if (d < 1.0) return float(K::near(d));
  if (d < 2.0) return float(K::far(d));
  return 0.0f;
}

template <class K>
void kernel(const float* t, int n, ownCubicWeights* out) {
  for (int j = 0; j < n; ++j) {
    const float a = -1.0f - t[j];  // distances 1 + t, t, 1 - t, 2 - t, formed in single precision
    out[j] = {{weight<K>(std::fabs(double(a))), weight<K>(std::fabs(double(a + 1.0f))),
               weight<K>(std::fabs(double(a + 2.0f))), weight<K>(std::fabs(double(a + 3.0f)))}};
  }
}

// ---- row pass: r = (w0 p0 + w1 p1) + (w2 p2 + w3 p3) -------------------------------------------

// The four taps p[-1 .. 2] of one column as floats.
inline __m128 taps4(const float* p) { return _mm_loadu_ps(p - 1); }
inline __m128 taps4(const uint16_t* p) {
  return _mm_cvtepi32_ps(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - 1))));
}
inline __m128 taps4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p - 1, 4);
  return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

template <class T>
void rowCubic(const T* src, int w, const int* idx, const ownCubicWeights* wx, float* dst) {
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128 m[4];
    for (int k = 0; k < 4; ++k) m[k] = _mm_mul_ps(taps4(src + idx[x + k]), _mm_loadu_ps(wx[x + k].w));
    // hadd of hadds: lane k = (w0 p0 + w1 p1) + (w2 p2 + w3 p3) of column x + k
    _mm_storeu_ps(dst + x, _mm_hadd_ps(_mm_hadd_ps(m[0], m[1]), _mm_hadd_ps(m[2], m[3])));
  }
  for (; x < w; ++x) {
    const T* p = src + idx[x];
    const float* c = wx[x].w;
    dst[x] = (c[0] * float(p[-1]) + c[1] * float(p[0])) + (c[2] * float(p[1]) + c[3] * float(p[2]));
  }
}

// ---- column and depth passes: (w0 R0 + w1 R1) + (w2 R2 + w3 R3) ---------------------------------

struct Cubic4 {
  const float* r0;
  const float* r1;
  const float* r2;
  const float* r3;
};

template <class Store>
inline void cubicRow(int w, const ownCubicWeights& c, Cubic4 r, Store&& store) {
  const vf8 w0 = splat(c.w[0]), w1 = splat(c.w[1]), w2 = splat(c.w[2]), w3 = splat(c.w[3]);
  int x = 0;
  for (; x + 8 <= w; x += 8)
    store(x, (w0 * ld8(r.r0 + x) + w1 * ld8(r.r1 + x)) + (w2 * ld8(r.r2 + x) + w3 * ld8(r.r3 + x)));
  for (; x < w; ++x)
    store(x, (c.w[0] * r.r0[x] + c.w[1] * r.r1[x]) + (c.w[2] * r.r2[x] + c.w[3] * r.r3[x]));
}

// Stores of the depth pass by element type: 32f as is, 16u and 8u truncated and clamped.
struct Put32 {
  float* d;
  void operator()(int x, vf8 v) const { st8(d + x, v); }
  void operator()(int x, float v) const { d[x] = v; }
};
struct Put16 {
  uint16_t* d;
  void operator()(int x, vf8 v) const { st8u16(d + x, truncClamp(v, 65535.0f)); }
  void operator()(int x, float v) const { d[x] = uint16_t(truncClamp(v, 65535.0f)); }
};
struct Put8 {
  uint8_t* d;
  void operator()(int x, vf8 v) const { st8u8(d + x, truncClamp(v, 255.0f)); }
  void operator()(int x, float v) const { d[x] = uint8_t(truncClamp(v, 255.0f)); }
};
inline Put32 putter(float* d) { return {d}; }
inline Put16 putter(uint16_t* d) { return {d}; }
inline Put8 putter(uint8_t* d) { return {d}; }

void colCubic(float* dst, int w, const ownCubicWeights& c, Cubic4 r) {
  cubicRow(w, c, r, putter(dst));
}

// ---- plane pass with a four-row cache ------------------------------------------------------------

// Window slots 0..3 hold the row passes of rows o - 1 .. o + 2; a row is resized once while the
// rows advance, the oldest slot taking the newest row.
template <class T>
void planeCubic(const T* src, float* slice, ptrdiff_t srcStep, ptrdiff_t stride, int w, int h,
                const int* rowIdx, const int* colIdx, const ownCubicWeights* wy,
                const ownCubicWeights* wx, float* b0, float* b1, float* b2, float* b3) {
  if (w <= 0 || h <= 0) return;
  auto pass = [&](int i, float* buf) { rowCubic(src + ptrdiff_t(i) * srcStep, w, colIdx, wx, buf); };
  float* s[4] = {b0, b1, b2, b3};
  const int o0 = rowIdx[0];
  pass(o0 - 1, s[1]);
  pass(o0, s[2]);
  pass(o0 + 1, s[3]);
  int marker = o0 - 1;  // counts as holding rows o0 - 2 .. o0 + 1 (slot 0 never read)
  constexpr int ahead = 2;  // output rows between a prefetch and the pass that reads it
  const int lo = colIdx[0] - 1, hi = colIdx[w - 1] + 2;
  for (int k = 0; k < h; ++k, slice += stride) {
    const int o = rowIdx[k];
    if (k + ahead < h) {
      const int next = rowIdx[k + ahead];
      for (int i = std::max(rowIdx[k + ahead - 1] + 3, next - 1); i <= next + 2; ++i)
        prefetchSpan(src + ptrdiff_t(i) * srcStep, lo, hi);
    }
    const int a = o - marker;
    if (a >= 1) {
      float* t = s[0];
      s[0] = s[1], s[1] = s[2], s[2] = s[3], s[3] = t;
      pass(o + 2, s[3]);
      if (a >= 2) {
        t = s[0];
        s[0] = s[1], s[1] = s[2], s[2] = t;
        pass(o + 1, s[2]);
      }
      if (a >= 3) {
        t = s[0];
        s[0] = s[1], s[1] = t;
        pass(o, s[1]);
      }
      if (a >= 4) pass(o - 1, s[0]);
      marker = o;
    }
    colCubic(slice, w, wy[k], {s[0], s[1], s[2], s[3]});
  }
}

template <class T>
void depthCubic(T* dst, ptrdiff_t dstStep, int w, int h, const ownCubicWeights* wz,
                const float* s0, const float* s1, const float* s2, const float* s3,
                ptrdiff_t stride) {
  if (w <= 0) return;
  for (int k = 0; k < h; ++k, dst += dstStep, s0 += stride, s1 += stride, s2 += stride, s3 += stride)
    cubicRow(w, *wz, {s0, s1, s2, s3}, putter(dst));
}

}  // namespace

void q4_ownpi_Cubic0Kernel(const float* t, int n, ownCubicWeights* out) { kernel<Lagrange>(t, n, out); }
void q4_ownpi_Cubic1Kernel(const float* t, int n, ownCubicWeights* out) { kernel<BSpline>(t, n, out); }
void q4_ownpi_Cubic2Kernel(const float* t, int n, ownCubicWeights* out) { kernel<CatmullRom>(t, n, out); }
void q4_ownpi_Cubic3Kernel(const float* t, int n, ownCubicWeights* out) { kernel<CubicBC>(t, n, out); }

void q4_ownpi_RowCubic8pl(const uint8_t* src, int w, const int* colIdx,
                          const ownCubicWeights* wx, float* dst) {
  rowCubic(src, w, colIdx, wx, dst);
}
void q4_ownpi_RowCubic16pl(const uint16_t* src, int w, const int* colIdx,
                           const ownCubicWeights* wx, float* dst) {
  rowCubic(src, w, colIdx, wx, dst);
}
void q4_ownpi_RowCubic32pl(const float* src, int w, const int* colIdx,
                           const ownCubicWeights* wx, float* dst) {
  rowCubic(src, w, colIdx, wx, dst);
}

void q4_ownpi_ColCubic32pl(float* dst, int w, const ownCubicWeights* wy, const float* r0,
                           const float* r1, const float* r2, const float* r3) {
  colCubic(dst, w, *wy, {r0, r1, r2, r3});
}

void q4_ownrResize8plC(const uint8_t* src, float* slice, ptrdiff_t srcStep, ptrdiff_t sliceStride,
                       int w, int h, const int* rowIdx, const int* colIdx,
                       const ownCubicWeights* wy, const ownCubicWeights* wx, float* buf0,
                       float* buf1, float* buf2, float* buf3) {
  planeCubic(src, slice, srcStep, sliceStride, w, h, rowIdx, colIdx, wy, wx, buf0, buf1, buf2, buf3);
}
void q4_ownrResize16plC(const uint16_t* src, float* slice, ptrdiff_t srcStep,
                        ptrdiff_t sliceStride, int w, int h, const int* rowIdx, const int* colIdx,
                        const ownCubicWeights* wy, const ownCubicWeights* wx, float* buf0,
                        float* buf1, float* buf2, float* buf3) {
  planeCubic(src, slice, srcStep, sliceStride, w, h, rowIdx, colIdx, wy, wx, buf0, buf1, buf2, buf3);
}
void q4_ownrResize32plC(const float* src, float* slice, ptrdiff_t srcStep, ptrdiff_t sliceStride,
                        int w, int h, const int* rowIdx, const int* colIdx,
                        const ownCubicWeights* wy, const ownCubicWeights* wx, float* buf0,
                        float* buf1, float* buf2, float* buf3) {
  planeCubic(src, slice, srcStep, sliceStride, w, h, rowIdx, colIdx, wy, wx, buf0, buf1, buf2, buf3);
}

void q4_ownpr_DepCubic8pl(uint8_t* dst, ptrdiff_t dstStep, int w, int h, const ownCubicWeights* wz,
                          const float* s0, const float* s1, const float* s2, const float* s3,
                          ptrdiff_t sliceStride) {
  depthCubic(dst, dstStep, w, h, wz, s0, s1, s2, s3, sliceStride);
}
void q4_ownpr_DepCubic16pl(uint16_t* dst, ptrdiff_t dstStep, int w, int h,
                           const ownCubicWeights* wz, const float* s0, const float* s1,
                           const float* s2, const float* s3, ptrdiff_t sliceStride) {
  depthCubic(dst, dstStep, w, h, wz, s0, s1, s2, s3, sliceStride);
}
void q4_ownpr_DepCubic32pl(float* dst, ptrdiff_t dstStep, int w, int h, const ownCubicWeights* wz,
                           const float* s0, const float* s1, const float* s2, const float* s3,
                           ptrdiff_t sliceStride) {
  depthCubic(dst, dstStep, w, h, wz, s0, s1, s2, s3, sliceStride);
}
