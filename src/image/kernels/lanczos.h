// Lanczos-3 declarations beside the row kernels of kernels.h: the sampled weight table of the
// interior path, the clamped tap indices and the per-point helpers, which evaluate the weights
// with the sine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ownpi {

inline constexpr double kPi = 3.141592653589793;

// sin(pi m / d) for integers m >= 0, d > 0: the argument reduced exactly to [0, pi / 2], then
// a Taylor series far below double rounding.
constexpr double sinPiRatio(int64_t m, int64_t d) {
  m %= 2 * d;
  double sign = 1.0;
  if (m >= d) {
    sign = -1.0;
    m -= d;
  }
  if (2 * m > d) m = d - m;
  const double x = kPi * double(m) / double(d), x2 = x * x;
  double term = x, sum = x;
  for (int k = 1; k < 16; ++k) {
    term *= -x2 / double((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sign * sum;
}

// L3(k / 100) rounded to single for k = 0 .. 300, exact zeros at the integer distances 1, 2, 3,
// and three zeros after entry 300 so that every lookup may read the pair T[k], T[k + 1].
constexpr std::array<float, 304> makeTblL3() {
  std::array<float, 304> t{};
  t[0] = 1.0f;
  for (int k = 1; k < 300; ++k) {
    if (k % 100 == 0) continue;
    const double d = double(k) / 100.0;
    const double a = kPi * d, b = kPi * (d / 3.0);
    t[size_t(k)] = float((sinPiRatio(k, 100) / a) * (sinPiRatio(k, 300) / b));
  }
  return t;
}

}  // namespace ownpi

// The Lanczos-3 weight at distances k / 100 (304 entries, the last four 0).
inline constexpr std::array<float, 304> tblL3 = ownpi::makeTblL3();

// The six tap indices trunc(v + 1e-7) - 2 + k of one axis, each raised to 0, then lowered to
// n - 1.
void q4_setIndexL3(double v, int32_t n, int32_t idx[6]);

// Per-point helpers: one pixel from a 6 x 6 window at distances dx + j, dy + r from the point
// (dx, dy in (-3, -2]), in double precision with normalised sine weights. The B forms read the
// taps in offset form: xOff[k] = column k - column 0, yOff[k] = row k - row k - 1 (k = 1 .. 5),
// yOff[0] = row 5 - row 0.
// X(type token, element, distance type)
#define OWNPI_L3_HELPER_TYPES(X)                                                               \
  X(8u, uint8_t, float) X(16u, uint16_t, float) X(16s, int16_t, float) X(32f, float, float) \
  X(64f, double, double)

#define OWNPI_DECLARE_L3_HELPERS(ts, T, D)                                                   \
  void q4_ownpi_dInterPoint_L3_PixelB_##ts(const T* pCorner, int srcStep, int pixelStride,  \
                                           T* pDstPixel, int nChannels, D dx, D dy,         \
                                           const int32_t xOff[6], const int32_t yOff[6]);   \
  void q4_ownpi_dInterPoint_L3_PlaneB_##ts(const T* const pSrcPlanes[], int srcStep,        \
                                           int srcOffset, T* const pDstPlanes[],            \
                                           int dstOffset, int nPlanes, D dx, D dy,          \
                                           const int32_t xOff[6], const int32_t yOff[6]);

OWNPI_L3_HELPER_TYPES(OWNPI_DECLARE_L3_HELPERS)

// Contiguous 6 x 6 windows inside the image, 64f only.
void q4_ownpi_dInterPoint_L3_Pixel_64f(const double* pCorner, int srcStep, int pixelStride,
                                       double* pDstPixel, int nChannels, double dx, double dy);
void q4_ownpi_dInterPoint_L3_Plane_64f(const double* const pSrcPlanes[], int srcStep,
                                       int srcOffset, double* const pDstPlanes[], int dstOffset,
                                       int nPlanes, double dx, double dy);
