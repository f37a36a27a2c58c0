// Bilinear warp row kernels. Four arithmetic forms: S8 (8u C1, single precision, pixel pairs),
// Q (other 8u, Q14 weights), W (16u and 32f C1, weighted sums), D (differences: the rest).
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "image/kernels/frame.h"
#include "image/warp/bilinear_simd.h"
#include "image/warp/stepping.h"
#include "image/warp/warp.h"

namespace ownpi {
namespace {

enum class Form { S8, Q, W, D };

template <class T, class L>
constexpr Form formOf() {
  if constexpr (std::is_same_v<T, uint8_t>) return std::is_same_v<L, C1> ? Form::S8 : Form::Q;
  if constexpr (std::is_same_v<L, C1> && !std::is_same_v<T, double>) return Form::W;
  return Form::D;
}

// The window's top-left index of a coordinate, stepped back at the last column or row.
template <class C>
inline int windowIndex(C c, int last) {
  const int i = int(c);
  return i >= last ? last - 1 : i;
}

// One pixel of forms Q, W and D from the double point (u, v). Integer results are saturated:
// accumulated stepping may take a fraction a hair past 1.
template <class T, class L, Form F>
inline void pixel(const Source<T, L>& src, const DestRow<T, L>& dst, int x, double u, double v,
                  int xLast, int yLast) {
  const int ix = windowIndex(u, xLast), iy = windowIndex(v, yLast);
  const double fxd = u - ix, fyd = v - iy;
  using C = std::conditional_t<std::is_same_v<T, double>, double, float>;
  const C fx = C(fxd), fy = C(fyd);
  [[maybe_unused]] int wx = 0, wy = 0;
  if constexpr (F == Form::Q) {
    wx = int(std::rint(fxd * 16384));
    wy = int(std::rint(fyd * 16384));
  }
  for (int k = 0; k < L::channels; ++k) {
    const T* r0 = src.row(iy, k) + ptrdiff_t(ix) * L::stride;
    const T* r1 = src.row(ptrdiff_t(iy) + 1, k) + ptrdiff_t(ix) * L::stride;
    const T p00 = r0[0], p01 = r0[L::stride], p10 = r1[0], p11 = r1[L::stride];
    T& out = dst.at(x, k);
    if constexpr (F == Form::Q) {
      const int t = (p00 * (16384 - wx) + p01 * wx) >> 8;
      const int b = (p10 * (16384 - wx) + p11 * wx) >> 8;
      out = saturate<T>((t * (16384 - wy) + b * wy + 524288) >> 20);
    } else if constexpr (F == Form::W) {
      const C gx = C(1) - fx, gy = C(1) - fy;
      C val;
      if constexpr (std::is_same_v<T, uint16_t>) {  // columns first
        const C left = C(p00) * gy + C(p10) * fy, right = C(p01) * gy + C(p11) * fy;
        val = left * gx + right * fx;
      } else {  // rows first
        const C t = C(p00) * gx + C(p01) * fx, b = C(p10) * gx + C(p11) * fx;
        val = t * gy + b * fy;
      }
      out = convert<T>(val);
    } else {
      const C t = C(p00) + (C(p01) - C(p00)) * fx, b = C(p10) + (C(p11) - C(p10)) * fx;
      out = convert<T>(t + (b - t) * fy);
    }
  }
}

// Form S8 for one point: the coordinates rounded to single first.
inline uint8_t pixelS8(const char* base, ptrdiff_t step, double u, double v, int xLast, int yLast) {
  const float uf = float(u), vf = float(v);
  const int ix = windowIndex(uf, xLast), iy = windowIndex(vf, yLast);
  const float fx = uf - float(ix), fy = vf - float(iy);
  const uint8_t* r0 = reinterpret_cast<const uint8_t*>(base + ptrdiff_t(iy) * step) + ix;
  const uint8_t* r1 = r0 + step;
  const float p00 = r0[0], p01 = r0[1], p10 = r1[0], p11 = r1[1];
  const float t = p00 + (p01 - p00) * fx, b = p10 + (p11 - p10) * fx;
  const float val = t + (b - t) * fy + 0.5f;
  return val >= 255.0f ? 255 : (val > 0.0f ? uint8_t(int(val)) : 0);
}

// Form S8 over the span xl..xr from the point (u, v): pixel pairs on two chains (lanes u, u',
// v, v'), each stepped by twice the per-pixel step; eight pixels a block where the frame allows.
inline void spanS8(const char* src, ptrdiff_t step, const warp::simd::Frame* frame, uint8_t* out,
                   int xl, int xr, double u, double v, const ownpi_InverseCoeffs& A, int xLast,
                   int yLast) {
  const double du2 = 2 * A.A00, dv2 = 2 * A.A10;
  const __m256d inc = _mm256_setr_pd(du2, du2, dv2, dv2);
  __m256d st = _mm256_setr_pd(u, u + A.A00, v, v + A.A10);
  auto one = [&](int i, double pu, double pv) {
    out[i] = pixelS8(src, step, pu, pv, xLast, yLast);
  };
  auto pair = [&](int i, __m256d p) {
    alignas(32) double l[4];
    _mm256_store_pd(l, p);
    one(i, l[0], l[2]);
    if (i + 1 <= xr) one(i + 1, l[1], l[3]);
  };
  int x = xl;
  for (; frame && x + 7 <= xr; x += 8) {
    const __m256d p0 = st, p1 = _mm256_add_pd(p0, inc), p2 = _mm256_add_pd(p1, inc),
                  p3 = _mm256_add_pd(p2, inc);
    st = _mm256_add_pd(p3, inc);
    // The lane selector is an immediate: passed as a type, so that every compiler sees a constant.
    auto floats = [](__m256d a, __m256d b, __m256d c, __m256d d, auto half) {
      return _mm256_set_m128(_mm256_cvtpd_ps(_mm256_permute2f128_pd(c, d, decltype(half)::value)),
                             _mm256_cvtpd_ps(_mm256_permute2f128_pd(a, b, decltype(half)::value)));
    };
    warp::simd::blockS8(*frame, floats(p0, p1, p2, p3, std::integral_constant<int, 0x20>{}),
                        floats(p0, p1, p2, p3, std::integral_constant<int, 0x31>{}), out + x);
  }
  for (; x <= xr; x += 2) {
    pair(x, st);
    st = _mm256_add_pd(st, inc);
  }
}

// Forms Q, W and D over the span xl..xr from the point (u, v); W in blocks of eight where the
// frame allows.
template <class T, class L, Form F>
void spanDouble(const Source<T, L>& src, const DestRow<T, L>& dst,
                const warp::simd::Frame* frame, int xl, int xr, double u, double v,
                const ownpi_InverseCoeffs& A, int xLast, int yLast) {
  int x = xl;
  if constexpr (F == Form::W) {
    T* out = &dst.at(0, 0);
    alignas(32) double pu[8], pv[8];
    for (; frame && x + 7 <= xr; x += 8) {
      for (int k = 0; k < 8; ++k, u += A.A00, v += A.A10) {
        pu[k] = u;
        pv[k] = v;
      }
      if constexpr (std::is_same_v<T, float>)
        warp::simd::block32f(*frame, pu, pv, out + x);
      else
        warp::simd::block16u(*frame, pu, pv, out + x);
    }
  }
  for (; x <= xr; ++x, u += A.A00, v += A.A10) pixel<T, L, F>(src, dst, x, u, v, xLast, yLast);
}

template <class T, class L>
void warpL(OWNPI_WARP_PARAMS) {
  (void)work;
  constexpr Form F = formOf<T, L>();
  const Source<T, L> src(pSrc, srcStep);
  DestRow<T, L> dst(pDstRow);
  const warp::simd::Frame frame(pSrc, srcStep, xLast, yLast);
  const bool blocks =
      std::is_same_v<L, C1> && warp::simd::Frame::usable(xLast, yLast, srcStep, int(sizeof(T)));
  const warp::simd::Frame* f = blocks ? &frame : nullptr;
  warp::forEachSpan(dst, dstStep, yStart, yEnd, spans, *A,
                    [&](ownpi_RowSpan s, double u, double v) {
                      if constexpr (F == Form::S8)
                        spanS8(src.plane[0], src.step, f, &dst.at(0, 0), s.xLeft, s.xRight, u, v,
                               *A, xLast, yLast);
                      else
                        spanDouble<T, L, F>(src, dst, f, s.xLeft, s.xRight, u, v, *A, xLast,
                                            yLast);
                    });
}

}  // namespace
}  // namespace ownpi

#define OWNPI_DEFINE_WARP_L(kind, type, layout)                       \
  void OWNPI_WARP_NAME(kind, type, layout)(OWNPI_WARP_PARAMS) {       \
    ownpi::warpL<ownpi::Elem_##type, ownpi::layout>(OWNPI_WARP_ARGS); \
  }
OWNPI_WARP_KERNELS_L(OWNPI_DEFINE_WARP_L)
