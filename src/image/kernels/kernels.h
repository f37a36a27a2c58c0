// Interpolation kernels of the 2D image remap and warp: signatures and declarations.
//
// Every kernel takes the source and destination as untyped words: for the packed layouts
// (C1, C3, C4, AC4) the image origin and the first pixel of the destination row, for the planar
// layouts (P3, P4) an array of plane origins and an array of destination row pointers. The
// element type is the one named by the kernel; coordinate rows are float, double for 64f.
// Steps are in bytes. No kernel tests its arguments or returns anything.
//
// The kernels are named by the lists of kernel_list.h; this header declares every member of
// those lists.
#pragma once

#include <cstdint>

#include "image/kernels/kernel_list.h"

// Coordinate precision by type token.
using ownpi_coord_8u = float;
using ownpi_coord_16u = float;
using ownpi_coord_16s = float;
using ownpi_coord_32f = float;
using ownpi_coord_64f = double;
using ownpi_coord_8 = float;
using ownpi_coord_16 = float;
using ownpi_coord_32 = float;
using ownpi_coord_64 = double;

// Parameter and argument lists of each signature (C: the coordinate type), the name of a
// listed kernel, and the lists by type token, for declaring and defining the kernels.
#define OWNPI_ROW_PARAMS_OF(C)                                                                  \
  const void* pSrc, int srcStep, void* pDst, const C* pxRow, const C* pyRow, int width, int x0, \
      int y0, int x1, int y1, int xLast, int yLast
#define OWNPI_ROW_ARGS pSrc, srcStep, pDst, pxRow, pyRow, width, x0, y0, x1, y1, xLast, yLast
#define OWNPI_ROW_NOCLIP_PARAMS                                                               \
  const void* pSrc, int srcStep, void* pDst, const float* pxRow, const float* pyRow, int width, \
      int xLast, int yLast
#define OWNPI_ROW_NOCLIP_ARGS pSrc, srcStep, pDst, pxRow, pyRow, width, xLast, yLast
#define OWNPI_ROW_NN_PARAMS \
  const void* pSrc, int srcStep, void* pDst, const float* pxRow, const float* pyRow, int width
#define OWNPI_ROW_NN_CLIP_PARAMS OWNPI_ROW_NN_PARAMS, int x0, int y0, int x1, int y1
#define OWNPI_WHOLE_PARAMS_OF(C)                                                              \
  const void* pSrc, int srcStep, void* pDst, int dstStep, const C* pxMap, int xMapStep,        \
      const C* pyMap, int yMapStep, int dstWidth, int dstHeight, int x0, int y0, int x1, int y1, \
      int xLast, int yLast

#define OWNPI_NAME(stem, kind, type, layout) q4_ownpi_##stem##_##kind##_##type##_##layout
#define OWNPI_ROW_PARAMS(type) OWNPI_ROW_PARAMS_OF(ownpi_coord_##type)
#define OWNPI_WHOLE_PARAMS(type) OWNPI_WHOLE_PARAMS_OF(ownpi_coord_##type)

// Row kernel with the accepted region x0..x1, y0..y1 (inclusive) and the last column and row.
template <class Coord>
using ownpi_RemapRowKernelT = void (*)(OWNPI_ROW_PARAMS_OF(Coord));
using ownpi_RemapRowKernel = ownpi_RemapRowKernelT<float>;
using ownpi_RemapRowKernel_64f = ownpi_RemapRowKernelT<double>;

// Whole-region kernel: every row of a dstWidth x dstHeight destination region.
template <class Coord>
using ownpi_RemapKernelT = void (*)(OWNPI_WHOLE_PARAMS_OF(Coord));
using ownpi_RemapKernel = ownpi_RemapKernelT<float>;
using ownpi_RemapKernel_64f = ownpi_RemapKernelT<double>;

// Row kernel without the region test; the window steps back at xLast, yLast.
using ownpi_RowKernelNoClip = void (*)(OWNPI_ROW_NOCLIP_PARAMS);

// Nearest-neighbour row kernels: the first six words (no test) or ten words (with the test).
using ownpi_RowKernelNN = void (*)(OWNPI_ROW_NN_PARAMS);
using ownpi_RowKernelNNClip = void (*)(OWNPI_ROW_NN_CLIP_PARAMS);

// The 32f cubic row kernels take the twelve words and then, for the packed layouts, the pixel
// stride and channel count (1/1, 3/3, 4/4, 4/3), for the planar ones the plane count.
using ownpi_RemapRowKernelPacked_32f = void (*)(OWNPI_ROW_PARAMS_OF(float), int stride,
                                                int channels);
using ownpi_RemapRowKernelPlanar_32f = void (*)(OWNPI_ROW_PARAMS_OF(float), int planes);

#define OWNPI_DECLARE_ROW(stem, kind, type, layout) \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_PARAMS(type));
#define OWNPI_DECLARE_ROW_NOCLIP(stem, kind, type, layout) \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_NOCLIP_PARAMS);
#define OWNPI_DECLARE_ROW_NN(stem, kind, type, layout) \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_NN_PARAMS);
#define OWNPI_DECLARE_ROW_NN_CLIP(stem, kind, type, layout) \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_NN_CLIP_PARAMS);
#define OWNPI_DECLARE_WHOLE(stem, kind, type, layout) \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_WHOLE_PARAMS(type));

OWNPI_ROW_KERNELS(OWNPI_DECLARE_ROW)
OWNPI_ROW_KERNELS_NOCLIP(OWNPI_DECLARE_ROW_NOCLIP)
OWNPI_ROW_KERNELS_NN(OWNPI_DECLARE_ROW_NN)
OWNPI_ROW_KERNELS_NN_CLIP(OWNPI_DECLARE_ROW_NN_CLIP)
OWNPI_WHOLE_KERNELS(OWNPI_DECLARE_WHOLE)

// The 32f cubic kernels (ownpi_RemapRowKernelPacked_32f, ownpi_RemapRowKernelPlanar_32f).
void q4_ownpi_dInterVectorClip_C_32f_C(OWNPI_ROW_PARAMS(32f), int pixelStride, int nChannels);
void q4_ownpi_dInterVectorClip_C_32f_P(OWNPI_ROW_PARAMS(32f), int nPlanes);

// Source coordinates of one destination row under x = (p0 + p1 i) / (d0 + d1 i),
// y = (q0 + q1 i) / (d0 + d1 i): n x values, then n y values.
void q4_ownpi_WarpPC(float* pCoords, int n, double d0, double d1, double p0, double p1, double q0,
                     double q1);
