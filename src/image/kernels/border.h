// The per-point border path of the Catmull-Rom and Lanczos-3 row kernels: taps clamped to the
// image, rewritten into the offset form that the per-point helpers read, the helpers' store
// rule, and the call of a helper for one point of a row.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "image/kernels/frame.h"

namespace ownpi {

// Taps base + first .. base + first + N - 1, each raised to 0, then lowered to n - 1.
template <int N>
inline void clampTaps(int64_t base, int first, int n, int32_t idx[N]) {
  for (int k = 0; k < N; ++k) {
    int64_t m = base + first + k;
    if (m < 0) m = 0;
    if (m >= n) m = n - 1;
    idx[k] = int32_t(m);
  }
}

// Column and row taps in index form rewritten into the offset form the helpers read: columns
// as the first index, then k - 0; rows as the span, then k - (k - 1).
template <int N>
struct TapOffsets {
  int32_t x[N], y[N];
  TapOffsets(const int32_t xs[N], const int32_t ys[N]) {
    x[0] = xs[0];
    y[0] = ys[N - 1] - ys[0];
    for (int k = 1; k < N; ++k) {
      x[k] = xs[k] - xs[0];
      y[k] = ys[k] - ys[k - 1];
    }
  }
};

// Saturate, then add one half and round down; 32f flushes magnitudes below the normal range to
// +0.
template <class T>
inline T borderStore(double v) {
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

// Helper shapes over N taps per axis in offset form, with fractions or distances of type F.
template <class T, class F>
using PixelBHelper = void (*)(const T* pCorner, int srcStep, int pixelStride, T* pDstPixel,
                              int nChannels, F fx, F fy, const int32_t* xOff, const int32_t* yOff);
template <class T, class F>
using PlaneBHelper = void (*)(const T* const pSrcPlanes[], int srcStep, int srcOffset,
                              T* const pDstPlanes[], int dstOffset, int nPlanes, F fx, F fy,
                              const int32_t* xOff, const int32_t* yOff);

// Point i of a row through a border helper: N taps per axis from the kernel's own bases ix, iy
// (so that they agree with the fractions), starting `first` taps before them, clamped to the
// image, in offset form.
template <int N, class T, class L, class F>
void borderPoint(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i, int ix, int iy,
                 int first, int xLast, int yLast, F fx, F fy, PixelBHelper<T, F> pixelB,
                 PlaneBHelper<T, F> planeB) {
  int32_t xs[N], ys[N];
  clampTaps<N>(ix, first, xLast + 1, xs);
  clampTaps<N>(iy, first, yLast + 1, ys);
  const TapOffsets<N> o(xs, ys);
  const int step = int(src.step);
  if constexpr (L::planar) {
    const T* planes[L::planes];
    T* rows[L::planes];
    for (int k = 0; k < L::planes; ++k) {
      planes[k] = src.row(0, k);
      rows[k] = &dst.at(0, k);
    }
    const int off = int(ptrdiff_t(ys[0]) * src.step + ptrdiff_t(xs[0]) * ptrdiff_t(sizeof(T)));
    planeB(planes, step, off, rows, int(i), L::planes, fx, fy, o.x, o.y);
  } else {
    const T* corner = src.row(ys[0], 0) + ptrdiff_t(xs[0]) * L::stride;
    pixelB(corner, step, L::stride, &dst.at(i, 0), L::channels, fx, fy, o.x, o.y);
  }
}

}  // namespace ownpi
