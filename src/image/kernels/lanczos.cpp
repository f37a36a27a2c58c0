// Lanczos-3 row kernels, plain and smooth-edge; the tap indices and per-point helpers.
#include "image/kernels/lanczos.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "image/kernels/cubic.h"
#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"
#include "image/kernels/row_walk.h"

using namespace ownpi;

// ---- tap indices --------------------------------------------------------------------------------

namespace {

// Taps b - 2 .. b + 3, each raised to 0, then lowered to n - 1.
inline void clampTapsL3(int64_t b, int n, int32_t idx[6]) {
  for (int k = 0; k < 6; ++k) {
    int64_t m = b - 2 + k;
    if (m < 0) m = 0;
    if (m >= n) m = n - 1;
    idx[k] = int32_t(m);
  }
}

}  // namespace

void q4_setIndexL3(double v, int32_t n, int32_t idx[6]) {
  const double t = v + 1e-7;
  // beyond int32 (or NaN) the base only has to keep the taps inside the image
  const int64_t b = t > -2147483648.0 && t < 2147483648.0 ? int64_t(int32_t(t))
                                                         : (t > 0 ? int64_t(1) << 31 : 0);
  clampTapsL3(b, n, idx);
}

// ---- per-point helpers --------------------------------------------------------------------------

namespace {

inline double sincOf(double a) { return a == 0.0 ? 1.0 : std::sin(a) / a; }

// L3(d) with the sine; float distances take d / 3 in single precision.
template <class D>
inline double l3Weight(D d) {
  if (!(d > D(-3) && d < D(3))) return 0.0;
  const double q = double(D(d / D(3)));
  return sincOf(kPi * double(d)) * sincOf(kPi * q);
}

// The six weights at d0 + j, divided by their sum.
template <class D>
inline void l3Weights(D d0, double w[6]) {
  const D d1 = d0 + D(1), d2 = d1 + D(1), d3 = d2 + D(1), d4 = d0 + D(4), d5 = d4 + D(1);
  const D d[6] = {d0, d1, d2, d3, d4, d5};
  double s = 0.0;
  for (int j = 0; j < 6; ++j) {
    w[j] = l3Weight(d[j]);
    s += w[j];
  }
  for (int j = 0; j < 6; ++j) w[j] /= s;
}

// Saturate, then add one half and round down; 32f flushes magnitudes below the normal range to
// +0.
template <class T>
inline T l3Store(double v) {
  if constexpr (std::is_same_v<T, double>) {
    return v;
  } else if constexpr (std::is_same_v<T, float>) {
    return std::fabs(v) < 1.1754943508222875e-38 ? 0.0f : float(v);
  } else {
    constexpr double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    if (v > hi) return T(hi);
    if (v < lo) return T(lo);
    return T(std::floor(v + 0.5));
  }
}

// Window positions: tap rows in bytes and tap columns in elements from the corner.
struct L3Taps {
  ptrdiff_t row[6], col[6];
};

inline L3Taps contiguousTaps(ptrdiff_t srcStep, ptrdiff_t stride) {
  L3Taps t;
  for (int k = 0; k < 6; ++k) t.row[k] = k * srcStep, t.col[k] = k * stride;
  return t;
}

inline L3Taps offsetTaps(ptrdiff_t srcStep, ptrdiff_t stride, const int32_t xo[6],
                         const int32_t yo[6]) {
  L3Taps t;
  t.row[0] = t.col[0] = 0;
  for (int k = 1; k < 6; ++k) {
    t.row[k] = t.row[k - 1] + ptrdiff_t(yo[k]) * srcStep;
    t.col[k] = ptrdiff_t(xo[k]) * stride;
  }
  return t;
}

// Rows first, then the column of row values.
template <class T>
inline double l3Window(const T* corner, const L3Taps& t, const double wx[6], const double wy[6]) {
  double v = 0.0;
  for (int r = 0; r < 6; ++r) {
    const T* p = byteOffset(corner, t.row[r]);
    double s = 0.0;
    for (int j = 0; j < 6; ++j) s += wx[j] * double(p[t.col[j]]);
    v += wy[r] * s;
  }
  return v;
}

// `back`: bytes from one channel's corner to the next one's, beyond the one element.
template <class T, class D>
void l3Pixel(const T* corner, const L3Taps& t, ptrdiff_t back, T* dst, int nChannels, D dx, D dy) {
  double wx[6], wy[6];
  l3Weights(dx, wx);
  l3Weights(dy, wy);
  for (int c = 0; c < nChannels; ++c) {
    dst[c] = l3Store<T>(l3Window(corner, t, wx, wy));
    corner = byteOffset(corner + 1, back);
  }
}

template <class T, class D>
void l3Plane(const T* const planes[], int srcOffset, const L3Taps& t, T* const dst[],
             int dstOffset, int nPlanes, D dx, D dy) {
  double wx[6], wy[6];
  l3Weights(dx, wx);
  l3Weights(dy, wy);
  for (int p = 0; p < nPlanes; ++p)
    dst[p][dstOffset] = l3Store<T>(l3Window(byteOffset(planes[p], srcOffset), t, wx, wy));
}

// PixelB walks down the taps' rows and back up by yOff[0] rows before the next channel.
template <class T, class D>
void l3PixelB(const T* corner, int srcStep, int pixelStride, T* dst, int nChannels, D dx, D dy,
              const int32_t xo[6], const int32_t yo[6]) {
  const L3Taps t = offsetTaps(srcStep, pixelStride, xo, yo);
  l3Pixel(corner, t, t.row[5] - ptrdiff_t(yo[0]) * srcStep, dst, nChannels, dx, dy);
}

template <class T, class D>
void l3PlaneB(const T* const planes[], int srcStep, int srcOffset, T* const dst[], int dstOffset,
              int nPlanes, D dx, D dy, const int32_t xo[6], const int32_t yo[6]) {
  l3Plane(planes, srcOffset, offsetTaps(srcStep, 1, xo, yo), dst, dstOffset, nPlanes, dx, dy);
}

}  // namespace

#define OWNPI_DEFINE_L3_HELPERS(ts, T, D)                                                        \
  void q4_ownpi_dInterPoint_L3_PixelB_##ts(const T* pCorner, int srcStep, int pixelStride,       \
                                           T* pDstPixel, int nChannels, D dx, D dy,              \
                                           const int32_t xOff[6], const int32_t yOff[6]) {       \
    l3PixelB(pCorner, srcStep, pixelStride, pDstPixel, nChannels, dx, dy, xOff, yOff);           \
  }                                                                                              \
  void q4_ownpi_dInterPoint_L3_PlaneB_##ts(const T* const pSrcPlanes[], int srcStep,             \
                                           int srcOffset, T* const pDstPlanes[], int dstOffset,  \
                                           int nPlanes, D dx, D dy, const int32_t xOff[6],       \
                                           const int32_t yOff[6]) {                              \
    l3PlaneB(pSrcPlanes, srcStep, srcOffset, pDstPlanes, dstOffset, nPlanes, dx, dy, xOff, yOff); \
  }

OWNPI_L3_HELPER_TYPES(OWNPI_DEFINE_L3_HELPERS)

void q4_ownpi_dInterPoint_L3_Pixel_64f(const double* pCorner, int srcStep, int pixelStride,
                                       double* pDstPixel, int nChannels, double dx, double dy) {
  l3Pixel(pCorner, contiguousTaps(srcStep, pixelStride), 0, pDstPixel, nChannels, dx, dy);
}

void q4_ownpi_dInterPoint_L3_Plane_64f(const double* const pSrcPlanes[], int srcStep,
                                       int srcOffset, double* const pDstPlanes[], int dstOffset,
                                       int nPlanes, double dx, double dy) {
  l3Plane(pSrcPlanes, srcOffset, contiguousTaps(srcStep, 1), pDstPlanes, dstOffset, nPlanes, dx,
          dy);
}

// ---- row kernels --------------------------------------------------------------------------------

namespace ownpi {
namespace {

// Table weight at distance d: a = min(|d|, 3), s = 100 a, k = trunc(s), T[k] + t (T[k+1] - T[k]).
inline float l3Lookup(float d) {
  float a = std::fabs(d);
  a = a < 3.0f ? a : 3.0f;
  const float s = 100.0f * a;
  const int k = int(s);
  const float t = s - float(k);
  return tblL3[size_t(k)] + t * (tblL3[size_t(k) + 1] - tblL3[size_t(k)]);
}

// Interior weights of one point, normalised: x sums ((0 + 4) + (1 + 5)) + (2 + 3), y sums
// ((0 + 2) + (1 + 3)) + (4 + 5).
inline void l3TableWeights(float dx, float dy, float wx[6], float wy[6]) {
  for (int j = 0; j < 6; ++j) {
    wx[j] = l3Lookup(dx + float(j));
    wy[j] = l3Lookup(dy + float(j));
  }
  const float sx = ((wx[0] + wx[4]) + (wx[1] + wx[5])) + (wx[2] + wx[3]);
  const float sy = ((wy[0] + wy[2]) + (wy[1] + wy[3])) + (wy[4] + wy[5]);
  for (int j = 0; j < 6; ++j) {
    wx[j] = wx[j] / sx;
    wy[j] = wy[j] / sy;
  }
}

// One-channel and planar layouts sum in the first order, the multi-channel packed ones in the
// second.
template <class L>
inline constexpr bool kFirstOrder = L::planar || L::channels == 1;

template <bool First>
inline float l3Combine(const float p[6], const float w[6]) {
  if constexpr (First)
    return ((p[0] * w[0] + p[1] * w[1]) + p[4] * w[4]) + ((p[2] * w[2] + p[3] * w[3]) + p[5] * w[5]);
  else
    return ((p[0] * w[0] + p[1] * w[1]) + (p[2] * w[2] + p[3] * w[3])) + (p[4] * w[4] + p[5] * w[5]);
}

// The column of row values combines in its own order.
template <bool First>
inline float l3CombineRows(const float r[6], const float w[6]) {
  if constexpr (First)
    return ((r[0] * w[0] + r[4] * w[4]) + r[2] * w[2]) + ((r[1] * w[1] + r[5] * w[5]) + r[3] * w[3]);
  else
    return l3Combine<false>(r, w);
}

// Border path: taps from the kernel's own base (so they agree with dx, dy), clamped like
// q4_setIndexL3, in offset form for the helper of the kernel's type.
template <class T, class L>
void l3Border(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i, int ix, int iy,
              float dx, float dy, int xLast, int yLast) {
  int32_t xs[6], ys[6];
  clampTapsL3(ix, xLast + 1, xs);
  clampTapsL3(iy, yLast + 1, ys);
  int32_t xo[6], yo[6];
  xo[0] = xs[0];
  yo[0] = ys[5] - ys[0];
  for (int k = 1; k < 6; ++k) {
    xo[k] = xs[k] - xs[0];
    yo[k] = ys[k] - ys[k - 1];
  }
  const int step = int(src.step);
  if constexpr (L::planar) {
    const T* planes[L::planes];
    T* rows[L::planes];
    for (int k = 0; k < L::planes; ++k) {
      planes[k] = src.row(0, k);
      rows[k] = &dst.at(0, k);
    }
    const int off = int(ptrdiff_t(ys[0]) * src.step + ptrdiff_t(xs[0]) * ptrdiff_t(sizeof(T)));
    l3PlaneB(planes, step, off, rows, int(i), L::planes, dx, dy, xo, yo);
  } else {
    const T* corner = src.row(ys[0], 0) + ptrdiff_t(xs[0]) * L::stride;
    l3PixelB(corner, step, L::stride, &dst.at(i, 0), L::channels, dx, dy, xo, yo);
  }
}

struct Lanczos3Kind {
  template <class T, class L>
  static constexpr bool kBlocks = false;

  template <class T, class L>
  static void point(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i, float x,
                    float y, int xLast, int yLast) {
    const int ix = int(float(x + 1e-7f)), iy = int(float(y + 1e-7f));
    const float dx = -2.0f - (x - float(ix)), dy = -2.0f - (y - float(iy));
    // the window ix - 2 .. ix + 3 inside 0 .. xLast, compared exactly also beyond 2^24
    if (!(ix >= 2 && iy >= 2 && ix < xLast - 2 && iy < yLast - 2)) {
      l3Border<T, L>(src, dst, i, ix, iy, dx, dy, xLast, yLast);
      return;
    }
    float wx[6], wy[6];
    l3TableWeights(dx, dy, wx, wy);
    constexpr bool first = kFirstOrder<L>;
    for (int k = 0; k < L::channels; ++k) {
      float r[6];
      for (int j = 0; j < 6; ++j) {
        const T* q = src.row(ptrdiff_t(iy) - 2 + j, k) + (ptrdiff_t(ix) - 2) * L::stride;
        const float p[6] = {float(q[0]),              float(q[L::stride]),
                            float(q[2 * L::stride]), float(q[3 * L::stride]),
                            float(q[4 * L::stride]), float(q[5 * L::stride])};
        r[j] = l3Combine<first>(p, wx);
      }
      dst.at(i, k) = convert<T>(l3CombineRows<first>(r, wy));
    }
  }
};

template <class T, class L>
constexpr auto rowClip = &rowClipOf<Lanczos3Kind, T, L>;
template <class T, class L>
constexpr auto rowSmooth = &rowSmoothOf<Lanczos3Kind, T, L>;

}  // namespace
}  // namespace ownpi

OWNPI_KERNELS_L3(OWNPI_DEFINE_CLIP)
OWNPI_KERNELS_S_L3(OWNPI_DEFINE_SMOOTH)
