// Volume resize: the eight exported functions, the shared checks and geometry, the drivers'
// buffer layout, the nearest gathers and the plane copy under them. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zvqr.h"

// Geometry of one resize call, filled by q4_ownrPreludeToResize and read by the drivers.
// Box coordinates are absolute destination indices; the record is valid only after a status
// of zvqStatusOk.
struct ownrResizeGeometry {
  double xInvFactor, yInvFactor, zInvFactor;  // 1 / factor
  double xOffset, yOffset, zOffset;           // (0 - shift) / factor
  int xStart, yStart, zStart;                 // first column, row, plane of the box
  int xEnd, yEnd, zEnd;                       // just past the box
  int width, height, depth;                   // end - start, all above 0
};

// ---- exported functions ----

ZvqStatusCode q4_zvqrGetResizeCuboid(ZvqrVolumeBox srcVoi, ZvqrVolumeBox* pCuboid, double xFactor,
                                     double yFactor, double zFactor, double xShift, double yShift,
                                     double zShift, int interpolation);
ZvqStatusCode q4_zvqrResizeGetBufSize(ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi, int nChannel,
                                      int interpolation, int* pSize);

ZvqStatusCode q4_zvqrResize_8u_C1V(const uint8_t* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                   int srcPlaneStep, ZvqrVolumeBox srcVoi, uint8_t* pDst,
                                   int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                   double xFactor, double yFactor, double zFactor, double xShift,
                                   double yShift, double zShift, int interpolation,
                                   uint8_t* pBuffer);
ZvqStatusCode q4_zvqrResize_16u_C1V(const uint16_t* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                    int srcPlaneStep, ZvqrVolumeBox srcVoi, uint16_t* pDst,
                                    int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                    double xFactor, double yFactor, double zFactor, double xShift,
                                    double yShift, double zShift, int interpolation,
                                    uint8_t* pBuffer);
ZvqStatusCode q4_zvqrResize_32f_C1V(const float* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                    int srcPlaneStep, ZvqrVolumeBox srcVoi, float* pDst,
                                    int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                    double xFactor, double yFactor, double zFactor, double xShift,
                                    double yShift, double zShift, int interpolation,
                                    uint8_t* pBuffer);
ZvqStatusCode q4_zvqrResize_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                    int srcStep, ZvqrVolumeBox srcVoi, uint8_t* const pDst[],
                                    int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                    double yFactor, double zFactor, double xShift, double yShift,
                                    double zShift, int interpolation, uint8_t* pBuffer);
ZvqStatusCode q4_zvqrResize_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                     int srcStep, ZvqrVolumeBox srcVoi, uint16_t* const pDst[],
                                     int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                     double yFactor, double zFactor, double xShift,
                                     double yShift, double zShift, int interpolation,
                                     uint8_t* pBuffer);
ZvqStatusCode q4_zvqrResize_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                     int srcStep, ZvqrVolumeBox srcVoi, float* const pDst[],
                                     int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                     double yFactor, double zFactor, double xShift,
                                     double yShift, double zShift, int interpolation,
                                     uint8_t* pBuffer);

// ---- shared checks, geometry and sizes ----

// Tests of every resize call in their order, then the clipped destination box into *pGeom.
ZvqStatusCode q4_ownrPreludeToResize(const void* pSrc, int srcWidth, int srcHeight, int srcDepth,
                                     int srcX, int srcY, int srcZ, int srcW, int srcH, int srcD,
                                     const void* pDst, int dstX, int dstY, int dstZ, int dstW,
                                     int dstH, int dstD, double xFactor, double yFactor,
                                     double zFactor, double xShift, double yShift, double zShift,
                                     int interpolation, const uint8_t* pBuffer,
                                     ownrResizeGeometry* pGeom);

// Work-buffer bytes of one thread for box extents W, H, D (alignment room included), in 64 bits;
// sizes far beyond the int32 range come back as some value above 2^40 (never wrapped).
int64_t ownrResizeBufBytes(int W, int H, int D, int interpolation);

// Body of the 32f C1V resize over `planes` destination planes from plane `firstPlane` (steps in
// elements); used whole by the serial path and per thread by the plane split.
ZvqStatusCode q4_ownrResize_32f_C1V(const float* pSrc, int srcW, int srcH, int srcD,
                                    ptrdiff_t srcStep, ptrdiff_t srcPlaneStep, float* pDst,
                                    ptrdiff_t dstStep, ptrdiff_t dstPlaneStep, int xStart,
                                    int yStart, int firstPlane, int W, int H, int planes,
                                    double xInv, double yInv, double zInv, double xOff,
                                    double yOff, double zOff, int interpolation,
                                    uint8_t* pBuffer);

// Work-buffer layout of one driver call: byte offsets from the buffer start (which may have any
// alignment); `end` is one past the last byte used.
struct ownrResizeLayout {
  ptrdiff_t colTab, rowTab, planeTab;
  ptrdiff_t xFrac, yFrac, zFrac;          // fractions, or 8u linear Q14 weights
  ptrdiff_t rowBuf[4];                    // scratch rows of the inner passes
  ptrdiff_t slice[4];                     // intermediate slices (linear: 0 and 1)
  ptrdiff_t sliceStride;                  // elements per slice row
  ptrdiff_t xWts, yWts, zWts;             // cubic weight records
  ptrdiff_t border[4];                    // border scratch areas (linear: 0 and 1)
  ptrdiff_t borderRoom;                   // values per border scratch area
  ptrdiff_t end;
};

// Layout for a box of W x H x D, inner extents innerW x innerH, elements of elemSize bytes
// (1 selects the 8u linear layout with int16 rows and slices), in a buffer starting at `base`.
ownrResizeLayout ownrResizeMakeLayout(uintptr_t base, int W, int H, int D, int innerW,
                                      int innerH, int interpolation, int elemSize);

// ---- nearest gathers: dst(i, j) = src[rowIdx[i] * srcStep + colIdx[j]], steps in elements ----

void q4_ownResize8plN(const uint8_t* pSrc, uint8_t* pDst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                      int width, int height, const int* rowIdx, const int* colIdx);
void q4_ownResize16plN(const uint16_t* pSrc, uint16_t* pDst, ptrdiff_t srcStep,
                       ptrdiff_t dstStep, int width, int height, const int* rowIdx,
                       const int* colIdx);
void q4_ownResize32plN(const float* pSrc, float* pDst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                       int width, int height, const int* rowIdx, const int* colIdx);

// ---- 2D region copy (steps in bytes) ----

ZvqStatusCode q4_zvqiCopy_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                 ZvqiImageSize roiSize);
ZvqStatusCode q4_zvqiCopy_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                  ZvqiImageSize roiSize);
ZvqStatusCode q4_zvqiCopy_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                  ZvqiImageSize roiSize);
ZvqStatusCode q4_zvqiCopy_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                  ZvqiImageSize roiSize);

// Copies h rows of w bytes (w, h above 0; source and destination rows do not overlap).
void q4_owniCopy8uas(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, int w, int h);
// The same for a row width in 64 bits (a width in bytes that leaves int32 goes non-temporal).
void ownCopyBlock(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, int64_t w, int h);

// How the block copy moves its rows.
enum class ownCopyPath { Small, Cached, NonTemporal };

// The block copy's choice for w x h bytes with the given steps; probe() gives the largest cache
// in bytes (0: none found) and is asked only for large cached-size copies. *merged tells whether
// the rows were joined into one.
ownCopyPath ownCopySelectPath(int64_t w, int h, int srcStep, int dstStep, int (*probe)(),
                              bool* merged);
// The block copy with a given path (the rows as passed; no merging).
void ownCopyRows(ownCopyPath path, const uint8_t* pSrc, ptrdiff_t srcStep, uint8_t* pDst,
                 ptrdiff_t dstStep, ptrdiff_t w, ptrdiff_t h);
// Largest cache in bytes from the processor's identification, or the core layer's size where
// the processor lists no cache descriptors; 0 when none is found.
int ownCopyLargestCache();
// Size in bytes of a leaf-2 cache descriptor byte, 0 when it is not a listed large cache.
int ownCopyDescriptorSize(uint8_t descriptor);
