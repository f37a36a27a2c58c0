// Volume affine warp: the size query, the three warp implementations, the matrix tests and
// inverse, the one-plane hand-over, the row drivers and voxel kernels. Not exported.
//
// The drivers and kernels follow the conventions of volume/remap/remap.h (source row step in
// elements, destination row step in bytes, inclusive boxes, untouched voxels outside); the
// source point is carried in double precision by additions of the inverse's columns.
#pragma once

#include <cstdint>

#include "volume/remap/remap.h"
#include "zvqr.h"

// ---- implementations ----

ZvqStatusCode q4_zvqrWarpAffineGetBufSize(ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi, int nChannel,
                                          int interpolation, int* pSize);
ZvqStatusCode q4_zvqrWarpAffine_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                        int srcStep, ZvqrVolumeBox srcVoi, uint8_t* const pDst[],
                                        int dstStep, ZvqrVolumeBox dstVoi,
                                        const double coeffs[3][4], int interpolation,
                                        uint8_t* pBuffer);
ZvqStatusCode q4_zvqrWarpAffine_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                         int srcStep, ZvqrVolumeBox srcVoi,
                                         uint16_t* const pDst[], int dstStep, ZvqrVolumeBox dstVoi,
                                         const double coeffs[3][4], int interpolation,
                                         uint8_t* pBuffer);
ZvqStatusCode q4_zvqrWarpAffine_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                         int srcStep, ZvqrVolumeBox srcVoi, float* const pDst[],
                                         int dstStep, ZvqrVolumeBox dstVoi,
                                         const double coeffs[3][4], int interpolation,
                                         uint8_t* pBuffer);

// ---- the matrix ----

// Destination voxel to source point: s_r = m[r][0] x + m[r][1] y + m[r][2] z + m[r][3].
struct ownrInverseMatrix {
  double m[3][4];
};

// The cheap singularity pre-test on the caller's matrix: false for a small diagonal or for
// rows 1 and 2 of the 3x3 block proportional.
bool ownrWarpMatrixPasses(const double c[3][4]);

// The inverse by the adjugate; zvqStatusSingularTransform (nothing written) for a determinant
// of magnitude below 1e-10 or an inverse with an entry that is not finite.
ZvqStatusCode q4_ownrGetInverseMatrix(const double coeffs[3][4], ownrInverseMatrix* pInverse);

// ---- row drivers and voxel kernels ----

template <class T>
using ownrWarpDriver = void (*)(const T* const pSrc[], T* const pDst[], int srcStep, int dstStep,
                                int x0, int y0, int z0, int x1, int y1, int z1, int X0, int Y0,
                                int Z0, int X1, int Y1, int Z1, const ownrInverseMatrix* pM);

#define ZVQR_WARP_DECLARE(bits, T, kind)                                                       \
  void q4_ownrWarpAffine##bits##kind(const T* const pSrc[], T* const pDst[], int srcStep,      \
                                     int dstStep, int x0, int y0, int z0, int x1, int y1,      \
                                     int z1, int X0, int Y0, int Z0, int X1, int Y1, int Z1,   \
                                     const ownrInverseMatrix* pM);                             \
  void q4_ownpr_WarpAffine##bits##kind(const T* const pSrc[], T* pDstRow, int srcStep, int x0, \
                                       int x1, int y0, int y1, int z0, int z1, int X0, int X1, \
                                       double sx, double sy, double sz, double dx, double dy,  \
                                       double dz);
#define ZVQR_WARP_DECLARE_TYPE(bits, T) \
  ZVQR_WARP_DECLARE(bits, T, N)         \
  ZVQR_WARP_DECLARE(bits, T, L)         \
  ZVQR_WARP_DECLARE(bits, T, C0)        \
  ZVQR_WARP_DECLARE(bits, T, C1)        \
  ZVQR_WARP_DECLARE(bits, T, C2)        \
  ZVQR_WARP_DECLARE(bits, T, C3)
ZVQR_WARP_DECLARE_TYPE(8, uint8_t)
ZVQR_WARP_DECLARE_TYPE(16, uint16_t)
ZVQR_WARP_DECLARE_TYPE(32, float)
#undef ZVQR_WARP_DECLARE_TYPE
#undef ZVQR_WARP_DECLARE

// Drivers by element type and interpolation code, as ownrRemapInter.
struct ownrWarpAffineInterTable {
  ownrWarpDriver<uint8_t> row8u[8];
  ownrWarpDriver<uint16_t> row16u[8];
  ownrWarpDriver<float> row32f[8];
};
inline constexpr ownrWarpAffineInterTable ownrWarpAffineInter = {
    {nullptr, q4_ownrWarpAffine8N, q4_ownrWarpAffine8L, nullptr, q4_ownrWarpAffine8C0,
     q4_ownrWarpAffine8C1, q4_ownrWarpAffine8C2, q4_ownrWarpAffine8C3},
    {nullptr, q4_ownrWarpAffine16N, q4_ownrWarpAffine16L, nullptr, q4_ownrWarpAffine16C0,
     q4_ownrWarpAffine16C1, q4_ownrWarpAffine16C2, q4_ownrWarpAffine16C3},
    {nullptr, q4_ownrWarpAffine32N, q4_ownrWarpAffine32L, nullptr, q4_ownrWarpAffine32C0,
     q4_ownrWarpAffine32C1, q4_ownrWarpAffine32C2, q4_ownrWarpAffine32C3},
};

// Bodies of the plane split over the destination box's planes (Z0 and Z1 narrowed per thread).
void q4_zvqrWarpAffine_8u_C1PV_par(const uint8_t* const pSrc[], uint8_t* const pDst[],
                                   int srcStep, int dstStep, ownrVoiBounds src, ZvqrVolumeBox dst,
                                   const ownrInverseMatrix* pM, ownrWarpDriver<uint8_t> driver);
void q4_zvqrWarpAffine_16u_C1PV_par(const uint16_t* const pSrc[], uint16_t* const pDst[],
                                    int srcStep, int dstStep, ownrVoiBounds src,
                                    ZvqrVolumeBox dst, const ownrInverseMatrix* pM,
                                    ownrWarpDriver<uint16_t> driver);
void q4_zvqrWarpAffine_32f_C1PV_par(const float* const pSrc[], float* const pDst[], int srcStep,
                                    int dstStep, ownrVoiBounds src, ZvqrVolumeBox dst,
                                    const ownrInverseMatrix* pM, ownrWarpDriver<float> driver);
