// Cubic (Lagrange) warp row kernels. 8u, 16u and 32f step each row's source points into the work
// row and hand them to the cubic remap row kernel of their type and layout; 64f interpolates
// inline in double precision.
#include <cstdint>

#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"
#include "image/warp/stepping.h"
#include "image/warp/warp.h"

namespace ownpi {
namespace {

// The remap row kernel of an 8u or 16u type and layout.
template <class T, class L>
struct CubicRow;
#define OWNPI_CUBIC_ROW(stem, kind, type, layout)                      \
  template <>                                                         \
  struct CubicRow<Elem_##type, layout> {                              \
    static constexpr ownpi_RemapRowKernel fn = &OWNPI_NAME(stem, kind, type, layout); \
  };
OWNPI_LAYOUTS(OWNPI_CUBIC_ROW, dInterVectorClip, C, 8u)
OWNPI_LAYOUTS(OWNPI_CUBIC_ROW, dInterVectorClip, C, 16u)
#undef OWNPI_CUBIC_ROW

// One row of n points at pDst (planar: the row pointers at the span's first pixel); the region
// is the image widened by one pixel on every side.
template <class T, class L>
inline void cubicRow(const void* pSrc, int srcStep, void* pDst, const float* X, const float* Y,
                     int n, int xLast, int yLast) {
  const int srcW = xLast + 1, srcH = yLast + 1;
  if constexpr (std::is_same_v<T, float>) {
    if constexpr (L::planar)
      q4_ownpi_dInterVectorClip_C_32f_P(pSrc, srcStep, pDst, X, Y, n, -1, -1, srcW, srcH, xLast,
                                        yLast, L::planes);
    else
      q4_ownpi_dInterVectorClip_C_32f_C(pSrc, srcStep, pDst, X, Y, n, -1, -1, srcW, srcH, xLast,
                                        yLast, L::stride, L::channels);
  } else {
    CubicRow<T, L>::fn(pSrc, srcStep, pDst, X, Y, n, -1, -1, srcW, srcH, xLast, yLast);
  }
}

// 8u, 16u, 32f: the points stepped in double, stored rounded to single, X then Y; the row
// kernel is called for every row, an empty span giving it a width of zero or less.
template <class T, class L>
void warpC(OWNPI_WARP_PARAMS) {
  DestRow<T, L> dst(pDstRow);
  double rU = A->A01 * yStart + A->A02, rV = A->A11 * yStart + A->A12;
  for (int i = 0; i <= yEnd - yStart; ++i) {
    const ownpi_RowSpan s = spans[i];
    const int n = s.xRight - s.xLeft + 1;
    float* X = work;
    float* Y = work + (n > 0 ? n : 0);
    double u = A->A00 * s.xLeft + rU, v = A->A10 * s.xLeft + rV;
    for (int k = 0; k < n; ++k, u += A->A00, v += A->A10) {
      X[k] = float(u);
      Y[k] = float(v);
    }
    if constexpr (L::planar) {
      T* rows[L::planes];
      for (int p = 0; p < L::planes; ++p) rows[p] = &dst.at(s.xLeft, p);
      cubicRow<T, L>(pSrc, srcStep, rows, X, Y, n, xLast, yLast);
    } else {
      cubicRow<T, L>(pSrc, srcStep, &dst.at(s.xLeft, 0), X, Y, n, xLast, yLast);
    }
    rU += A->A01;
    rV += A->A11;
    dst.advance(dstStep);
  }
}

// Lagrange weights through the nodes -1, 0, 1, 2 at t from the second tap.
inline void lagrange64(double t, double w[4]) {
  const double t2 = t * t;
  w[0] = t2 * (0.5 - t * (1.0 / 6)) - t * (1.0 / 3);
  w[1] = (t2 - 1) * (t * 0.5 - 1);
  w[2] = (t * 0.5) * (t - t2) + t;
  w[3] = (t2 - 1) * (t * (1.0 / 6));
}

// Window start trunc(c) - 1 moved inside 0 .. last - 3.
inline int window64(double c, int last) {
  int s = int(c) - 1;
  if (s > last - 3) s = last - 3;
  return s < 0 ? 0 : s;
}

// 64f: points inside -1 .. srcW x -1 .. srcH interpolated inline, others left alone.
template <class L>
void warpC64(OWNPI_WARP_PARAMS) {
  (void)work;
  const Source<double, L> src(pSrc, srcStep);
  DestRow<double, L> dst(pDstRow);
  const double srcW = xLast + 1.0, srcH = yLast + 1.0;
  warp::forEachSpan(dst, dstStep, yStart, yEnd, spans, *A, [&](ownpi_RowSpan s, double u, double v) {
    for (int x = s.xLeft; x <= s.xRight; ++x, u += A->A00, v += A->A10) {
      if (!(u >= -1 && u <= srcW && v >= -1 && v <= srcH)) continue;
      const int sx = window64(u, xLast), sy = window64(v, yLast);
      double w[4], q[4];
      lagrange64((u - sx) - 1, w);
      lagrange64((v - sy) - 1, q);
      for (int k = 0; k < L::channels; ++k) {
        double R[4];
        for (int j = 0; j < 4; ++j) {
          const double* p = src.row(sy + j, k) + ptrdiff_t(sx) * L::stride;
          R[j] = (w[0] * p[0] + w[2] * p[2 * L::stride]) + (w[1] * p[L::stride] + w[3] * p[3 * L::stride]);
        }
        dst.at(x, k) = (R[0] * q[0] + R[2] * q[2]) + (R[1] * q[1] + R[3] * q[3]);
      }
    }
  });
}

template <class T, class L>
inline void warpCubic(OWNPI_WARP_PARAMS) {
  if constexpr (std::is_same_v<T, double>)
    warpC64<L>(OWNPI_WARP_ARGS);
  else
    warpC<T, L>(OWNPI_WARP_ARGS);
}

}  // namespace
}  // namespace ownpi

#define OWNPI_DEFINE_WARP_C(kind, type, layout)                          \
  void OWNPI_WARP_NAME(kind, type, layout)(OWNPI_WARP_PARAMS) {         \
    ownpi::warpCubic<ownpi::Elem_##type, ownpi::layout>(OWNPI_WARP_ARGS); \
  }
OWNPI_WARP_KERNELS_C(OWNPI_DEFINE_WARP_C)
