// Catmull-Rom warp row kernels: interior windows inline (single precision for 8u, 16u, 32f,
// double for 64f), windows over the image edge through the per-point helpers with clamped taps.
// The 32f kernels take pixels in pairs.
#include <cstdint>
#include <type_traits>

#include "image/kernels/cubic.h"
#include "image/kernels/frame.h"
#include "image/warp/stepping.h"
#include "image/warp/warp.h"

namespace ownpi {
namespace {

// The border helpers by element type.
#define OWNPI_CR_BORDER(ts, T, F)                                                              \
  inline void crPixelB(const T* corner, int srcStep, int stride, T* out, int channels, F fx,   \
                       F fy, const int32_t xo[4], const int32_t yo[4]) {                       \
    q4_ownpi_dInterPoint_CR_PixelB_##ts(corner, srcStep, stride, out, channels, fx, fy, xo, yo);   \
  }                                                                                            \
  inline void crPlaneB(const T* const planes[], int srcStep, int srcOffset, T* const rows[],   \
                       int dstIndex, int n, F fx, F fy, const int32_t xo[4],                   \
                       const int32_t yo[4]) {                                                  \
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
  const CROffsets o(xs, ys);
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

template <class T, class L>
void warpCR(OWNPI_WARP_PARAMS) {
  (void)work;
  const Source<T, L> src(pSrc, srcStep);
  DestRow<T, L> dst(pDstRow);
  const double du = A->A00, dv = A->A10;
  warp::forEachSpan(dst, dstStep, yStart, yEnd, spans, *A, [&](ownpi_RowSpan s, double u, double v) {
    int x = s.xLeft;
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
