// Volume remap: the three remap implementations, their row drivers and voxel kernels, the
// one-plane hand-over and the plane split shared with the volume warp. Not exported.
//
// Conventions of the drivers and kernels below:
// - The source row step is in elements of the element type; destination and map row steps are
//   in bytes. Row, plane and element offsets are formed in ptrdiff_t.
// - The source box is inclusive; a voxel whose source point lies outside it (or has a NaN
//   coordinate) keeps its value. Nothing here but the implementations tests its arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zvqr.h"

// ---- implementations ----

ZvqStatusCode q4_zvqrRemap_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                   int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                   const float* const pyMap[], const float* const pzMap[],
                                   int mapStep, uint8_t* const pDst[], int dstStep,
                                   ZvqrVolumeSize dstVolume, int interpolation);
ZvqStatusCode q4_zvqrRemap_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                    int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                    const float* const pyMap[], const float* const pzMap[],
                                    int mapStep, uint16_t* const pDst[], int dstStep,
                                    ZvqrVolumeSize dstVolume, int interpolation);
ZvqStatusCode q4_zvqrRemap_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                    int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                    const float* const pyMap[], const float* const pzMap[],
                                    int mapStep, float* const pDst[], int dstStep,
                                    ZvqrVolumeSize dstVolume, int interpolation);

// ---- the clipped source box and the plane split ----

// Inclusive bounds of the clipped source box.
struct ownrVoiBounds {
  int x0, y0, z0, x1, y1, z1;
};

// Whether a code is one of the volume codes 1, 2, 4, 5, 6, 7 (compared as a whole word).
bool ownrKnownInterpolation(int interpolation);

// Whether a box has its origin at 0 or above and extents above 0.
bool ownrBoxIsValid(ZvqrVolumeBox box);

// Bounds of srcVoi clipped to the volume; false when its origin lies outside the volume.
bool ownrClipVoi(ZvqrVolumeSize srcVolume, ZvqrVolumeBox srcVoi, ownrVoiBounds* pBounds);

// The code lowered by the sides of the whole source volume: cubic to linear below 4, all to
// nearest below 2.
int ownrLowerInterpolation(ZvqrVolumeSize srcVolume, int interpolation);

// Whether a destination of these extents is split across threads.
bool ownrSplitsPlanes(int width, int height, int depth);

// Planes of thread t of n: `per` each from t * per, the last also the remainder.
struct ownrPlaneShare {
  int first, count;
};
inline ownrPlaneShare ownrPlaneShareOf(int t, int n, int per, int rem) {
  return {t * per, per + (t == n - 1 ? rem : 0)};
}

// ---- row drivers ----

template <class T>
using ownrRemapDriver = void (*)(const T* const pSrc[], T* const pDst[], int srcStep, int dstStep,
                                 const float* const pxMap[], const float* const pyMap[],
                                 const float* const pzMap[], int mapStep, int x0, int y0, int z0,
                                 int x1, int y1, int z1, int width, int height, int depth);

// Voxel kernel: one destination row; bounds per axis, lower then upper.
template <class T>
using ownrRemapKernel = void (*)(const T* const pSrc[], T* pDst, int srcStep, int x0, int x1,
                                 int y0, int y1, int z0, int z1, int width, const float* pxMap,
                                 const float* pyMap, const float* pzMap);

#define ZVQR_REMAP_DECLARE(bits, T, kind)                                                     \
  void q4_ownrRemap##bits##kind(const T* const pSrc[], T* const pDst[], int srcStep,          \
                                int dstStep, const float* const pxMap[],                      \
                                const float* const pyMap[], const float* const pzMap[],       \
                                int mapStep, int x0, int y0, int z0, int x1, int y1, int z1,  \
                                int width, int height, int depth);                            \
  void q4_ownpr_Remap##bits##kind(const T* const pSrc[], T* pDst, int srcStep, int x0,        \
                                  int x1, int y0, int y1, int z0, int z1, int width,          \
                                  const float* pxMap, const float* pyMap, const float* pzMap);
#define ZVQR_REMAP_DECLARE_TYPE(bits, T) \
  ZVQR_REMAP_DECLARE(bits, T, N)         \
  ZVQR_REMAP_DECLARE(bits, T, L)         \
  ZVQR_REMAP_DECLARE(bits, T, C0)        \
  ZVQR_REMAP_DECLARE(bits, T, C1)        \
  ZVQR_REMAP_DECLARE(bits, T, C2)        \
  ZVQR_REMAP_DECLARE(bits, T, C3)
ZVQR_REMAP_DECLARE_TYPE(8, uint8_t)
ZVQR_REMAP_DECLARE_TYPE(16, uint16_t)
ZVQR_REMAP_DECLARE_TYPE(32, float)
#undef ZVQR_REMAP_DECLARE_TYPE
#undef ZVQR_REMAP_DECLARE

// Drivers by element type (rows 0 8u, 1 16u, 2 32f) and interpolation code; slots 0 and 3 are
// empty. One typed array per row, since the rows differ in the element type.
struct ownrRemapInterTable {
  ownrRemapDriver<uint8_t> row8u[8];
  ownrRemapDriver<uint16_t> row16u[8];
  ownrRemapDriver<float> row32f[8];
};
inline constexpr ownrRemapInterTable ownrRemapInter = {
    {nullptr, q4_ownrRemap8N, q4_ownrRemap8L, nullptr, q4_ownrRemap8C0, q4_ownrRemap8C1,
     q4_ownrRemap8C2, q4_ownrRemap8C3},
    {nullptr, q4_ownrRemap16N, q4_ownrRemap16L, nullptr, q4_ownrRemap16C0, q4_ownrRemap16C1,
     q4_ownrRemap16C2, q4_ownrRemap16C3},
    {nullptr, q4_ownrRemap32N, q4_ownrRemap32L, nullptr, q4_ownrRemap32C0, q4_ownrRemap32C1,
     q4_ownrRemap32C2, q4_ownrRemap32C3},
};

// Bodies of the plane split: one parallel region over the destination planes.
void q4_zvqrRemap_8u_C1PV_par(const uint8_t* const pSrc[], uint8_t* const pDst[], int srcStep,
                              int dstStep, const float* const pxMap[], const float* const pyMap[],
                              const float* const pzMap[], int mapStep, ownrVoiBounds b,
                              int width, int height, int depth, ownrRemapDriver<uint8_t> driver);
void q4_zvqrRemap_16u_C1PV_par(const uint16_t* const pSrc[], uint16_t* const pDst[], int srcStep,
                               int dstStep, const float* const pxMap[],
                               const float* const pyMap[], const float* const pzMap[],
                               int mapStep, ownrVoiBounds b, int width, int height, int depth,
                               ownrRemapDriver<uint16_t> driver);
void q4_zvqrRemap_32f_C1PV_par(const float* const pSrc[], float* const pDst[], int srcStep,
                               int dstStep, const float* const pxMap[],
                               const float* const pyMap[], const float* const pzMap[],
                               int mapStep, ownrVoiBounds b, int width, int height, int depth,
                               ownrRemapDriver<float> driver);
