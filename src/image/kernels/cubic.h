// Cubic (Lagrange) and Catmull-Rom declarations beside the row kernels of kernels.h: the Q14
// cubic weight table, the one-point cubic functions, the Catmull-Rom tap indices and the
// per-point Catmull-Rom helpers of the image border.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// ---- Q14 cubic weight table -------------------------------------------------------------------
// Entry k holds the weights of taps 0 and 1 at window position u = k / 512 (16384 = 1.0); taps 2
// and 3 read entry 1536 - k, second then first.

struct ownpi_CubicWeightQ14 {
  int16_t first;   // round(16384 W0(u)), W0(u) = -(u - 1)(u - 2)(u - 3) / 6
  int16_t second;  // round(16384 W1(u)), W1(u) = u (u - 2)(u - 3) / 2
};

namespace ownpi {

inline constexpr int kCubicQ14Last = 1536;

// n / d rounded to the nearest integer, d > 0 (ties do not occur in the table).
constexpr int64_t roundDiv(int64_t n, int64_t d) {
  const int64_t t = 2 * n + d, dd = 2 * d;
  return t >= 0 ? t / dd : -((-t + dd - 1) / dd);
}

constexpr std::array<ownpi_CubicWeightQ14, kCubicQ14Last + 1> makeCubicWeightsQ14() {
  std::array<ownpi_CubicWeightQ14, kCubicQ14Last + 1> t{};
  for (int64_t k = 0; k <= kCubicQ14Last; ++k) {
    // u = k / 512: 16384 W0 = -(k - 512)(k - 1024)(k - 1536) / (6 * 8192),
    //              16384 W1 = k (k - 1024)(k - 1536) / 16384
    t[k].first = int16_t(roundDiv(-(k - 512) * (k - 1024) * (k - 1536), 6 * 8192));
    t[k].second = int16_t(roundDiv(k * (k - 1024) * (k - 1536), 16384));
  }
  return t;
}

// The element `bytes` bytes on from p.
template <class T>
inline const T* byteOffset(const T* p, ptrdiff_t bytes) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(p) + bytes);
}

}  // namespace ownpi

inline constexpr std::array<ownpi_CubicWeightQ14, ownpi::kCubicQ14Last + 1> ownpi_CubicWeightsQ14 =
    ownpi::makeCubicWeightsQ14();

// ---- one-point cubic ----------------------------------------------------------------------------
// The caller places the 4 x 4 window; the 8u forms take positions u from tap 0 (in [0, 3]), the
// 32f forms distances d from tap 1.

void q4_ownpi_idInterPoint_C_Pixel_8u(const uint8_t* pCorner, int srcStep, int pixelStride,
                                      uint8_t* pDstPixel, int nChannels, double ux, double uy);
void q4_ownpi_idInterPoint_C_Plane_8u(const uint8_t* const pSrcPlanes[], int srcStep, int srcOffset,
                                      uint8_t* const pDstPlanes[], int dstOffset, int nPlanes,
                                      double ux, double uy);
void q4_ownpi_dInterPoint_C_Pixel_32f(const float* pCorner, int srcStep, int pixelStride,
                                      float* pDstPixel, int nChannels, float dx, float dy);
void q4_ownpi_dInterPoint_C_Plane_32f(const float* const pSrcPlanes[], int srcStep, int srcOffset,
                                      float* const pDstPlanes[], int dstOffset, int nPlanes,
                                      float dx, float dy);

// ---- Catmull-Rom border -------------------------------------------------------------------------
// Tap indices of one axis, clamped to 0 .. n - 1: b = trunc(v + 1e-7), taps b - 1 .. b + 2.
void q4_setIndexCR(double v, int32_t n, int32_t idx[4]);

// Per-point helpers over taps in offset form (columns: x0, then x_k - x_0; rows: y_3 - y_0, then
// y_k - y_(k-1)), in double precision.
// X(type token, element, fraction type)
#define OWNPI_CR_HELPER_TYPES(X)                                                               \
  X(8u, uint8_t, float) X(16u, uint16_t, float) X(16s, int16_t, float) X(32f, float, float) \
  X(64f, double, double)

#define OWNPI_DECLARE_CR_HELPERS(ts, T, F)                                                  \
  void q4_ownpi_dInterPoint_CR_PixelB_##ts(const T* pCorner, int srcStep, int pixelStride, \
                                           T* pDstPixel, int nChannels, F fx, F fy,        \
                                           const int32_t xOff[4], const int32_t yOff[4]);  \
  void q4_ownpi_dInterPoint_CR_PlaneB_##ts(                                                \
      const T* const pSrcPlanes[], int srcStep, int cornerOffset, T* const pDstPlanes[],   \
      int dstIndex, int nPlanes, F fx, F fy, const int32_t xOff[4], const int32_t yOff[4]);

OWNPI_CR_HELPER_TYPES(OWNPI_DECLARE_CR_HELPERS)
