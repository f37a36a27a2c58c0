// 2D affine warp: the driver and its one-channel wrappers, the quadrangle and transform helpers,
// clipping into row spans, the row kernels and the smooth-edge pass. Not exported.
#pragma once

#include <cstdint>

#include "zvqr.h"

// Pixel type x 8 + layout. Types: 0 8u, 1 32f, 2 16u, 3 64f, 4 16s.
// Layouts: 0 C1, 1 C3, 2 AC4, 3 P3, 4 C4, 5 P4.
using ownpi_TypeLayoutCode = int;

// A point of the destination plane (pixel centres at integers).
struct ownpi_PolyVertex {
  double x, y;
};

// Images of a rectangle's corners (x0, y0), (x1, y0), (x1, y1), (x0, y1), in that order.
using ownpi_AffineQuad = ownpi_PolyVertex[4];

// Destination pixel (x, y) to source point (A00 x + A01 y + A02, A10 x + A11 y + A12).
struct ownpi_InverseCoeffs {
  double A00, A01, A02, A10, A11, A12;
};

// Inclusive destination columns of one row; xRight < xLeft: no pixel.
struct ownpi_RowSpan {
  int32_t xLeft, xRight;
};

// Row kernel of the warp, called once for rows yStart..yEnd. pDstRow is the destination at row
// yStart (planar: an array of plane row pointers, left unchanged); `work` is the cubic work row.
#define OWNPI_WARP_PARAMS                                                           \
  const void* pSrc, void* pDstRow, int srcStep, int dstStep, int yStart, int yEnd,  \
      const ownpi_RowSpan* spans, const ownpi_InverseCoeffs* A, int xLast, int yLast, float* work
#define OWNPI_WARP_ARGS pSrc, pDstRow, srcStep, dstStep, yStart, yEnd, spans, A, xLast, yLast, work
using ownpi_WarpRowKernel = void (*)(OWNPI_WARP_PARAMS);

// The six layouts of one warp kernel family, in the table's order.
#define OWNPI_WARP_LAYOUTS(X, kind, type)                                   \
  X(kind, type, C1) X(kind, type, C3) X(kind, type, AC4) X(kind, type, P3) \
  X(kind, type, C4) X(kind, type, P4)
// Nearest neighbour by element width; bilinear by pixel type.
#define OWNPI_WARP_KERNELS_NN(X)                               \
  OWNPI_WARP_LAYOUTS(X, NN, 8) OWNPI_WARP_LAYOUTS(X, NN, 16) \
  OWNPI_WARP_LAYOUTS(X, NN, 32) OWNPI_WARP_LAYOUTS(X, NN, 64)
#define OWNPI_WARP_KERNELS_L(X)                                \
  OWNPI_WARP_LAYOUTS(X, L, 8u) OWNPI_WARP_LAYOUTS(X, L, 16u) \
  OWNPI_WARP_LAYOUTS(X, L, 32f) OWNPI_WARP_LAYOUTS(X, L, 64f)

// Cubic and Catmull-Rom by pixel type.
#define OWNPI_WARP_KERNELS_C(X)                                                   \
  OWNPI_WARP_LAYOUTS(X, C, 8u) OWNPI_WARP_LAYOUTS(X, C, 16u)                      \
  OWNPI_WARP_LAYOUTS(X, C, 32f) OWNPI_WARP_LAYOUTS(X, C, 64f)
#define OWNPI_WARP_KERNELS_CR(X)                                                  \
  OWNPI_WARP_LAYOUTS(X, CR, 8u) OWNPI_WARP_LAYOUTS(X, CR, 16u)                    \
  OWNPI_WARP_LAYOUTS(X, CR, 32f) OWNPI_WARP_LAYOUTS(X, CR, 64f)

#define OWNPI_WARP_NAME(kind, type, layout) q4_ownpi_WarpAffine_##kind##_##type##_##layout
#define OWNPI_WARP_DECLARE(kind, type, layout) \
  void OWNPI_WARP_NAME(kind, type, layout)(OWNPI_WARP_PARAMS);
OWNPI_WARP_KERNELS_NN(OWNPI_WARP_DECLARE)
OWNPI_WARP_KERNELS_L(OWNPI_WARP_DECLARE)
OWNPI_WARP_KERNELS_C(OWNPI_WARP_DECLARE)
OWNPI_WARP_KERNELS_CR(OWNPI_WARP_DECLARE)
#undef OWNPI_WARP_DECLARE

// Kernel tables: [type x 6 + layout][kind >> 1] for 8u, 32f, 16u, and [layout][kind >> 1] for
// 64f.
extern const ownpi_WarpRowKernel ownpi_WarpAffineFunc[18][4];
extern const ownpi_WarpRowKernel ownpi_WarpAffineFuncD[6][4];

// ---- driver and wrappers ----

ZvqStatusCode q4_zvqiWarpAffine_8u_C1R(const uint8_t* pSrc, ZvqiImageSize srcSize, int srcStep,
                                       ZvqiImageRect srcRoi, uint8_t* pDst, int dstStep,
                                       ZvqiImageRect dstRoi, const ZvqiAffineCoeffs* coeffs,
                                       int interpolation);
ZvqStatusCode q4_zvqiWarpAffine_16u_C1R(const uint16_t* pSrc, ZvqiImageSize srcSize, int srcStep,
                                        ZvqiImageRect srcRoi, uint16_t* pDst, int dstStep,
                                        ZvqiImageRect dstRoi, const ZvqiAffineCoeffs* coeffs,
                                        int interpolation);
ZvqStatusCode q4_zvqiWarpAffine_32f_C1R(const float* pSrc, ZvqiImageSize srcSize, int srcStep,
                                        ZvqiImageRect srcRoi, float* pDst, int dstStep,
                                        ZvqiImageRect dstRoi, const ZvqiAffineCoeffs* coeffs,
                                        int interpolation);
// Warps srcRoi of the source into dstRoi through coeffs (source to destination). Planar
// layouts take arrays of plane origins.
ZvqStatusCode q4_ownpi_WarpAffine(const void* pSrc, ZvqiImageSize srcSize, int srcStep,
                                  ZvqiImageRect srcRoi, void* pDst, int dstStep,
                                  ZvqiImageRect dstRoi, ownpi_TypeLayoutCode code,
                                  const ZvqiAffineCoeffs* coeffs, int interpolation);

// The 64f driver (codes 24 to 29; no work row), the warp by inverse coefficients (destination
// to source; kinds 1, 2, 4, never smoothed) and the warp of srcQuad onto dstQuad (kinds 1, 2, 4;
// corner 3 of dstQuad replaced by the affine image of srcQuad's, zvqStatusWarnQuadNotAffine when
// they differ).
ZvqStatusCode q4_ownpi_WarpAffine_64f(const void* pSrc, ZvqiImageSize srcSize, int srcStep,
                                      ZvqiImageRect srcRoi, void* pDst, int dstStep,
                                      ZvqiImageRect dstRoi, ownpi_TypeLayoutCode code,
                                      const ZvqiAffineCoeffs* coeffs, int interpolation);
ZvqStatusCode q4_ownpi_WarpAffineBack(const void* pSrc, ZvqiImageSize srcSize, int srcStep,
                                      ZvqiImageRect srcRoi, void* pDst, int dstStep,
                                      ZvqiImageRect dstRoi, ownpi_TypeLayoutCode code,
                                      const ZvqiAffineCoeffs* coeffs, int interpolation);
ZvqStatusCode q4_ownpi_WarpAffineQ(const void* pSrc, ZvqiImageSize srcSize, int srcStep,
                                   ZvqiImageRect srcRoi, const ownpi_AffineQuad srcQuad,
                                   void* pDst, int dstStep, ZvqiImageRect dstRoi,
                                   const ownpi_AffineQuad dstQuad, ownpi_TypeLayoutCode code,
                                   int interpolation);
// Warning of the quadrangle form: the warp was done with the parallelogram of corners 0 to 2.
inline constexpr ZvqStatusCode zvqStatusWarnQuadNotAffine = ZvqStatusCode(28);

// ---- quadrangle and transform helpers ----

// Maps the corner pixels of srcRoi; zvqStatusSingularTransform when the quadrangle is
// degenerate or not convex (it is written all the same).
ZvqStatusCode q4_zvqiGetAffineQuad(ZvqiImageRect srcRoi, ownpi_AffineQuad quad,
                                   const ZvqiAffineCoeffs* coeffs);
void q4_ownpi_WarpAffineRect(const ZvqiAffineCoeffs* coeffs, int x0, int y0, int x1, int y1,
                             ownpi_AffineQuad quad);
// -5 degenerate (or a cross product that is not a number), -4 not convex, else the orientation.
int q4_ownpi_CheckQuad(const ownpi_AffineQuad quad);
// Inverse (forward = 0, quadrangle to rectangle) or forward map between the rectangle
// x0..x1 x y0..y1 and the first three corners of quad.
void q4_ownpi_GetAffineTransform(int x0, int y0, int x1, int y1, const ownpi_AffineQuad quad,
                                 ZvqiAffineCoeffs coeffs, int* orientation, int forward);
// The map that takes quadB onto quadA through their first three corners.
void q4_ownpi_GetAffineTransformQ(const ownpi_AffineQuad quadA, const ownpi_AffineQuad quadB,
                                  ZvqiAffineCoeffs coeffs, int* orientation);

// ---- clipping into row spans ----

// Clips quad to x0..x1 x y0..y1 and allocates one span per row yStart..yEnd (released by the
// caller with q4_zvqsFree); 0 when no pixel centre is inside or the allocation fails.
int q4_ownpi_ClipQuad(const ownpi_AffineQuad quad, int x0, int y0, int x1, int y1, int orientation,
                      ownpi_RowSpan** spans, int* yStart, int* yEnd);
// The same spans for a convex polygon of n vertices already clipped to the rectangle; 0 also
// when n < 1.
int ownpi_PolygonSpans(const ownpi_PolyVertex* poly, int n, int orientation,
                       ownpi_RowSpan** spans, int* yStart, int* yEnd);
// Clips the convex polygon of *count vertices in poly to the rectangle (result in poly).
// Both arrays need room for the largest count a pass can reach plus one closing copy.
void q4_ownpi_ClipPolygon(ownpi_PolyVertex* poly, ownpi_PolyVertex* scratch, int* count, int x0,
                          int y0, int x1, int y1);
// One half-plane pass from src into dst: Upper keeps y >= bound, Lower y <= bound, Left
// x >= bound, Right x <= bound. `extreme` is the polygon's min y, max y, min x or max x.
void q4_ownpi_ClipUpper(ownpi_PolyVertex* src, ownpi_PolyVertex* dst, int* count, double extreme,
                        int bound);
void q4_ownpi_ClipLower(ownpi_PolyVertex* src, ownpi_PolyVertex* dst, int* count, double extreme,
                        int bound);
void q4_ownpi_ClipLeft(ownpi_PolyVertex* src, ownpi_PolyVertex* dst, int* count, double extreme,
                       int bound);
void q4_ownpi_ClipRight(ownpi_PolyVertex* src, ownpi_PolyVertex* dst, int* count, double extreme,
                        int bound);
// Scan-converts a convex polygon of n >= 1 vertices into the spans of rows ceil(minY)..
void q4_ownpi_FindPerimeter(const ownpi_PolyVertex* poly, int n, int orientation,
                            ownpi_RowSpan* spans);

// ---- smooth-edge pass ----

// Blends the pixels just outside the slanted edges of quad (clipped to x0..x1 x y0..y1).
void q4_ownpi_SmoothBorder(void* pDst, int dstStep, ownpi_TypeLayoutCode code,
                           const ownpi_AffineQuad quad, int x0, int y0, int x1, int y1,
                           int orientation);
// Pixel (xO, yO) = dO x itself + dI x pixel (xI, yI), every channel or plane.
void q4_ownpi_SmoothPel(void* pDst, int dstStep, ownpi_TypeLayoutCode code, int xO, int yO, int xI,
                        int yI, double dO, double dI);
