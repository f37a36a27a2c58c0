// Catmull-Rom warp row kernels: interior windows inline (single precision for 8u, 16u, 32f,
// double for 64f), windows over the image edge through the per-point helpers with clamped taps.
// The 32f kernels take pixels in pairs.
#include <cstdint>
#include <type_traits>

#include "image/kernels/border.h"
#include "image/kernels/cubic.h"
#include "image/kernels/cubic_simd.h"
#include "image/kernels/frame.h"
#include "image/warp/stepping.h"
#include "image/warp/warp.h"

namespace ownpi {
namespace {

// The border helpers by element type (the warp has no 16s rows: that overload goes unused).
#define OWNPI_CR_BORDER(ts, T, F)                                                              \
  [[maybe_unused]] inline void crPixelB(const T* corner, int srcStep, int stride, T* out,      \
                                        int channels, F fx, F fy, const int32_t xo[4],         \
                                        const int32_t yo[4]) {                                 \
    q4_ownpi_dInterPoint_CR_PixelB_##ts(corner, srcStep, stride, out, channels, fx, fy, xo, yo); \
  }                                                                                            \
  [[maybe_unused]] inline void crPlaneB(const T* const planes[], int srcStep, int srcOffset,   \
                                        T* const rows[], int dstIndex, int n, F fx, F fy,      \
                                        const int32_t xo[4], const int32_t yo[4]) {            \
    q4_ownpi_dInterPoint_CR_PlaneB_##ts(planes, srcStep, srcOffset, rows, dstIndex, n, fx, fy, \
                                        xo, yo);                                              \
  }
OWNPI_CR_HELPER_TYPES(OWNPI_CR_BORDER)
#undef OWNPI_CR_BORDER

// How four terms are added: (0 + 1) + (2 + 3), (0 + 2) + (1 + 3), or in order.
enum class Assoc { Pairs01, Pairs02, Serial };

template <Assoc A, class C>
inline C add4(C a0, C a1, C a2, C a3) {
  if constexpr (A == Assoc::Pairs01) return (a0 + a1) + (a2 + a3);
  if constexpr (A == Assoc::Pairs02) return (a0 + a2) + (a1 + a3);
  return ((a0 + a1) + a2) + a3;
}

// Row-sum and result association by type and layout.
template <class T, class L>
struct CRAssoc {
  static constexpr bool wide = std::is_same_v<T, double>;
  static constexpr bool serial = L::planar || L::channels == 1;  // C1, P3, P4
  static constexpr Assoc row = wide ? (serial ? Assoc::Pairs02 : Assoc::Serial) : Assoc::Pairs01;
  static constexpr Assoc result =
      serial ? Assoc::Pairs02 : (wide ? Assoc::Serial : Assoc::Pairs01);
};

template <class C>
inline void crWeights(C f, C w[4]) {
  const C h = f * C(0.5), m = f + C(-1), q = m * h;
  w[0] = (q * m) * C(-1);
  w[1] = ((f * f) * C(3) - f * C(5)) * h + C(1);
  w[2] = ((f * C(4) - (f * f) * C(3)) + C(1)) * h;
  w[3] = q * f;
}

// A source point located: tap base (ix, iy), fractions, and whether the window is interior.
template <class C>
struct CRPoint {
  int ix = 0, iy = 0;
  C fx = 0, fy = 0;
  bool interior = false;
};

// False for a point that is not a number (or beyond the int range): its pixel stays.
template <class C>
inline bool crLocate(double u, double v, int xLast, int yLast, CRPoint<C>& p) {
  const double qx = u + 1e-7, qy = v + 1e-7;
  if (!(qx > -2147483648.0 && qx < 2147483648.0 && qy > -2147483648.0 && qy < 2147483648.0))
    return false;
  p.ix = int(qx);
  p.iy = int(qy);
  if constexpr (std::is_same_v<C, double>) {
    p.fx = u - p.ix;
    p.fy = v - p.iy;
  } else {
    p.fx = float(qx) - float(p.ix);
    p.fy = float(qy) - float(p.iy);
  }
  p.interior = p.ix >= 1 && p.ix < xLast - 1 && p.iy >= 1 && p.iy < yLast - 1;
  return true;
}

template <class T, class L>
inline void crInline(const Source<T, L>& src, const DestRow<T, L>& dst, int x,
                     const CRPoint<CoordOf<T>>& p) {
  using C = CoordOf<T>;
  using As = CRAssoc<T, L>;
  C wx[4], wy[4];
  crWeights(p.fx, wx);
  crWeights(p.fy, wy);
  for (int k = 0; k < L::channels; ++k) {
    C u[4];
    for (int j = 0; j < 4; ++j) {
      const T* r = src.row(p.iy - 1 + j, k) + ptrdiff_t(p.ix - 1) * L::stride;
      const C s = add4<As::row>(wx[0] * C(r[0]), wx[1] * C(r[L::stride]),
                                wx[2] * C(r[2 * L::stride]), wx[3] * C(r[3 * L::stride]));
      u[j] = wy[j] * s;
    }
    dst.at(x, k) = convert<T>(add4<As::result>(u[0], u[1], u[2], u[3]));
  }
}

// Taps of the point itself clamped to the image, in offset form, through the helper. Planar
// images pass the source and destination planes at their rows, so no offset wraps.
template <class T, class L>
inline void crBorder(const Source<T, L>& src, const DestRow<T, L>& dst, int x, double u, double v,
                     int xLast, int yLast, const CRPoint<CoordOf<T>>& p) {
  int32_t xs[4], ys[4];
  q4_setIndexCR(u, xLast + 1, xs);
  q4_setIndexCR(v, yLast + 1, ys);
  const TapOffsets<4> o(xs, ys);
  const int step = int(src.step);
  if constexpr (L::planar) {
    const T* planes[L::planes];
    T* rows[L::planes];
    for (int k = 0; k < L::planes; ++k) {
      planes[k] = src.row(ys[0], k);
      rows[k] = &dst.at(0, k);
    }
    crPlaneB(planes, step, int(xs[0] * sizeof(T)), rows, x, L::planes, p.fx, p.fy, o.x, o.y);
  } else {
    crPixelB(src.row(ys[0], 0) + ptrdiff_t(xs[0]) * L::stride, step, L::stride, &dst.at(x, 0),
             L::channels, p.fx, p.fy, o.x, o.y);
  }
}

template <class T, class L>
inline void crOne(const Source<T, L>& src, const DestRow<T, L>& dst, int x, double u, double v,
                  int xLast, int yLast) {
  CRPoint<CoordOf<T>> p;
  if (!crLocate(u, v, xLast, yLast, p)) return;
  if (p.interior)
    crInline(src, dst, x, p);
  else
    crBorder(src, dst, x, u, v, xLast, yLast, p);
}

// One-channel spans eight pixels at a time: points stepped one by one and located in double
// vectors, interior lanes summed in vectors in the scalar order, the others through the border
// path. Returns the column where the scalar walk goes on, with (u, v) its point.
template <class T>
int crSpanC1x8(const Source<T, C1>& src, const DestRow<T, C1>& dst, ownpi_RowSpan s, double& u,
               double& v, double du, double dv, int xLast, int yLast) {
  using simd8::vf8;
  const int srcStep = int(src.step);
  if (!simd8::offsetsFit(srcStep, yLast, xLast, sizeof(T))) return s.xLeft;
  const char* base = src.plane[0];
  int x = s.xLeft;
  const __m256d bias = _mm256_set1_pd(1e-7), lim = _mm256_set1_pd(2147483648.0);
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
  const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
  const __m256i hx = _mm256_set1_epi32(xLast - 1), hy = _mm256_set1_epi32(yLast - 1);
  const __m256i laneBit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  for (; x + 7 <= s.xRight; x += 8) {
    alignas(32) double us[8], vs[8];
    for (int l = 0; l < 8; ++l, u += du, v += dv) {
      us[l] = u;
      vs[l] = v;
    }
    // qx = u + 1e-7 in double, truncated; the fraction float(qx) - float(ix) (y alike)
    __m128i ixh[2], iyh[2];
    __m128 fxh[2], fyh[2];
    int okBits = 0;
    for (int h = 0; h < 2; ++h) {
      const __m256d qx = _mm256_add_pd(_mm256_load_pd(us + 4 * h), bias);
      const __m256d qy = _mm256_add_pd(_mm256_load_pd(vs + 4 * h), bias);
      const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(qx, absMask), lim, _CMP_LT_OQ),
                                       _mm256_cmp_pd(_mm256_and_pd(qy, absMask), lim, _CMP_LT_OQ));
      okBits |= _mm256_movemask_pd(ok) << (4 * h);
      ixh[h] = _mm256_cvttpd_epi32(qx);
      iyh[h] = _mm256_cvttpd_epi32(qy);
      fxh[h] = _mm_sub_ps(_mm256_cvtpd_ps(qx), _mm_cvtepi32_ps(ixh[h]));
      fyh[h] = _mm_sub_ps(_mm256_cvtpd_ps(qy), _mm_cvtepi32_ps(iyh[h]));
    }
    const __m256i ix = _mm256_set_m128i(ixh[1], ixh[0]), iy = _mm256_set_m128i(iyh[1], iyh[0]);
    const __m256i interior = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(ix, zero), _mm256_cmpgt_epi32(iy, zero)),
        _mm256_and_si256(_mm256_cmpgt_epi32(hx, ix), _mm256_cmpgt_epi32(hy, iy)));
    int bits = okBits & _mm256_movemask_ps(_mm256_castsi256_ps(interior));
    if constexpr (std::is_same_v<T, float>) {  // pairs inline only together
      const int pairs = bits & (bits >> 1) & 0x55;
      bits = pairs | pairs << 1;
    }
    const int border = okBits & ~bits;
    const __m256 mask = _mm256_castsi256_ps(
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(bits), laneBit), laneBit));
    const vf8 fxv(_mm256_set_m128(fxh[1], fxh[0])), fyv(_mm256_set_m128(fyh[1], fyh[0]));
    if (border) {
      alignas(32) float fx[8], fy[8];
      _mm256_store_ps(fx, fxv.v);
      _mm256_store_ps(fy, fyv.v);
      for (int l = 0; l < 8; ++l)
        if (border >> l & 1) {
          CRPoint<float> p;
          p.fx = fx[l];
          p.fy = fy[l];
          crBorder(src, dst, x + l, us[l], vs[l], xLast, yLast, p);
        }
    }
    if (!bits) continue;
    const __m256i o = simd8::windowOffset<T>(_mm256_sub_epi32(ix, one), _mm256_sub_epi32(iy, one),
                                             srcStep);
    vf8 wx[4], wy[4];
    crWeights(fxv, wx);
    crWeights(fyv, wy);
    vf8 r[4];
    for (int j = 0; j < 4; ++j) {
      vf8 t[4];
      simd8::loadTaps4<T>(base, _mm256_add_epi32(o, _mm256_set1_epi32(j * srcStep)), mask, t);
      r[j] = wy[j] * ((wx[0] * t[0] + wx[1] * t[1]) + (wx[2] * t[2] + wx[3] * t[3]));
    }
    simd8::storeLanes(&dst.at(x, 0), (r[0] + r[2]) + (r[1] + r[3]), bits);
  }
  return x;
}

template <class T, class L>
void warpCR(OWNPI_WARP_PARAMS) {
  (void)work;
  const Source<T, L> src(pSrc, srcStep);
  DestRow<T, L> dst(pDstRow);
  const double du = A->A00, dv = A->A10;
  warp::forEachSpan(dst, dstStep, yStart, yEnd, spans, *A, [&](ownpi_RowSpan s, double u, double v) {
    int x = s.xLeft;
    if constexpr (std::is_same_v<L, C1> && simd8::kLaneLoads<T>)
      x = crSpanC1x8(src, dst, s, u, v, du, dv, xLast, yLast);
    if constexpr (std::is_same_v<T, float>) {
      // pairs inline only when both windows are interior, else both through the helper
      for (; x < s.xRight; x += 2) {
        const double u1 = u + du, v1 = v + dv;
        CRPoint<float> a, b;
        const bool okA = crLocate(u, v, xLast, yLast, a), okB = crLocate(u1, v1, xLast, yLast, b);
        if (okA && okB && a.interior && b.interior) {
          crInline(src, dst, x, a);
          crInline(src, dst, x + 1, b);
        } else {
          if (okA) crBorder(src, dst, x, u, v, xLast, yLast, a);
          if (okB) crBorder(src, dst, x + 1, u1, v1, xLast, yLast, b);
        }
        u = u1 + du;
        v = v1 + dv;
      }
      if (x == s.xRight) crOne(src, dst, x, u, v, xLast, yLast);
    } else {
      for (; x <= s.xRight; ++x, u += du, v += dv) crOne(src, dst, x, u, v, xLast, yLast);
    }
  });
}

}  // namespace
}  // namespace ownpi

#define OWNPI_DEFINE_WARP_CR(kind, type, layout)                       \
  void OWNPI_WARP_NAME(kind, type, layout)(OWNPI_WARP_PARAMS) {       \
    ownpi::warpCR<ownpi::Elem_##type, ownpi::layout>(OWNPI_WARP_ARGS); \
  }
OWNPI_WARP_KERNELS_CR(OWNPI_DEFINE_WARP_CR)
