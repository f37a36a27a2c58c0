// 2D affine warp driver, its kernel tables and the one-channel wrappers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "image/warp/warp.h"
#include "vector/zvqs.h"

// Column order must follow kind >> 1: kinds 1, 2, 4 and 6 select columns 0, 1, 2 and 3. The
// nearest kernel is named by element width, the others by element type.
#define OWNPI_WARP_ROW(type8, typeL, layout)                                    \
  {OWNPI_WARP_NAME(NN, type8, layout), OWNPI_WARP_NAME(L, typeL, layout),        \
   OWNPI_WARP_NAME(C, typeL, layout), OWNPI_WARP_NAME(CR, typeL, layout)},
// Row order is the low three bits of the code: 0 C1, 1 C3, 2 AC4, 3 P3, 4 C4, 5 P4. Reordering
// these entries would send calls to kernels of the wrong layout.
#define OWNPI_WARP_ROWS(type8, typeL)                                 \
  OWNPI_WARP_ROW(type8, typeL, C1) OWNPI_WARP_ROW(type8, typeL, C3)  \
  OWNPI_WARP_ROW(type8, typeL, AC4) OWNPI_WARP_ROW(type8, typeL, P3) \
  OWNPI_WARP_ROW(type8, typeL, C4) OWNPI_WARP_ROW(type8, typeL, P4)

// Columns NN, L, cubic, Catmull-Rom.
constexpr ownpi_WarpRowKernel ownpi_WarpAffineFunc[18][4] = {
    OWNPI_WARP_ROWS(8, 8u) OWNPI_WARP_ROWS(32, 32f) OWNPI_WARP_ROWS(16, 16u)};
// Type 3 has its own table, indexed by layout alone; type * 6 + layout would give 18 or more, past
// the end of the 18-row table.
constexpr ownpi_WarpRowKernel ownpi_WarpAffineFuncD[6][4] = {OWNPI_WARP_ROWS(64, 64f)};

#undef OWNPI_WARP_ROWS
#undef OWNPI_WARP_ROW

namespace {

struct Freer {
  void operator()(void* p) const { q4_zvqsFree(p); }
};
using Block = std::unique_ptr<void, Freer>;

// Bit 31 of the interpolation argument asks for the edge pass; the low 31 bits carry the kind.
constexpr int kSmoothEdge = int(0x80000000u);

// Compares the two products of the determinant relative to their size, so a small scale is not
// mistaken for a singular map. Rows {1, 2} and {2, 4} give p = q = 4 and a ratio of 0, hence
// singular. A quarter turn has p = 0 and |q| = 1 and passes. NaN products fail both tests and
// return false; q4_ownpi_CheckQuad rejects them later.
bool singular(const double (&c)[2][3]) {
  const double p = c[0][0] * c[1][1], q = c[0][1] * c[1][0];
  return (std::fabs(p) <= 1e-200 && std::fabs(q) <= 1e-10) ||
         (std::fabs(p) > 1e-200 && std::fabs((p - q) / p) <= 1e-10);
}

bool finite(const ownpi_AffineQuad q) {
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(q[k].x) || !std::isfinite(q[k].y)) return false;
  return true;
}

}  // namespace

ZvqStatusCode q4_ownpi_WarpAffine(const void* pSrc, ZvqiImageSize srcSize, int srcStep,
                                  ZvqiImageRect srcRoi, void* pDst, int dstStep,
                                  ZvqiImageRect dstRoi, ownpi_TypeLayoutCode code,
                                  const ZvqiAffineCoeffs* coeffs, int interpolation) {
  // The type sits above the three layout bits: code 16 is type 2, layout 0, which selects table
  // row 12.
  const int type = code >> 3, layout = code & 7;
  const bool planar = layout == 3 || layout == 5;
  const int planes = layout == 5 ? 4 : 3;
  if (!pSrc || !pDst) return zvqStatusNullPointer;
  if (srcSize.width <= 0 || srcSize.height <= 0) return zvqStatusBadSize;
  if (srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width <= 0 || srcRoi.height <= 0)
    return zvqStatusBadSize;
  if (dstRoi.x < 0 || dstRoi.y < 0 || dstRoi.width <= 0 || dstRoi.height <= 0)
    return zvqStatusBadSize;
  int kind = interpolation & 0x7fffffff;
  if (kind != 1 && kind != 2 && kind != 4 && kind != 6) return zvqStatusBadInterpolation;
  if (planar) {
    const void* const* s = static_cast<const void* const*>(pSrc);
    void* const* d = static_cast<void* const*>(pDst);
    for (int k = 0; k < 3; ++k)
      if (!s[k]) return zvqStatusNullPointer;
    for (int k = 0; k < 3; ++k)
      if (!d[k]) return zvqStatusNullPointer;
    if (planes == 4 && (!s[3] || !d[3])) return zvqStatusNullPointer;
  }
  if (singular(*coeffs)) return zvqStatusSingularTransform;
  // The cubic window is four taps wide in each direction, so an image with a side below 4 falls
  // back to linear.
  if (kind == 4 && (srcSize.width < 4 || srcSize.height < 4)) kind = 2;
  if (srcRoi.x >= srcSize.width || srcRoi.y >= srcSize.height) return zvqStatusWarnRoiOutside;
  const int w = std::min(srcRoi.width, srcSize.width - srcRoi.x);
  const int h = std::min(srcRoi.height, srcSize.height - srcRoi.y);
  // With a side of one pixel two pairs of corners coincide, leaving no area from which to derive
  // an inverse.
  if (w <= 1 || h <= 1) return zvqStatusRoiTooSmall;
  const int x0 = srcRoi.x, y0 = srcRoi.y;

  ownpi_AffineQuad q;
  // The returned status can be dropped because the rectangle is already validated and the
  // convexity test is repeated on the next line.
  q4_zvqiGetAffineQuad(ZvqiImageRect{x0, y0, w, h}, q, coeffs);
  if (q4_ownpi_CheckQuad(q) < 0) return zvqStatusSingularTransform;
  if (!finite(q)) return zvqStatusWarnQuadOutside;
  const ownpi_WarpRowKernel kernel = type == 3 ? ownpi_WarpAffineFuncD[layout][kind >> 1]
                                               : ownpi_WarpAffineFunc[type * 6 + layout][kind >> 1];

  // Inverse map from the quadrangle's edges; the orientation from the sign of D, which stays
  // right when 1 / D underflows to zero.
  const double D = (q[1].x - q[0].x) * (q[2].y - q[1].y) - (q[2].x - q[1].x) * (q[1].y - q[0].y);
  const double r = 1 / D;
  // Edge q0-q1 spans w - 1 source steps and q1-q2 spans h - 1, hence these scales. For a doubling
  // of a 5 x 5 region at the origin, the edges are 8 long, D = 64, sx = 4 / 64 and A00 = 8 *
  // 0.0625 = 0.5.
  const double sx = (w - 1) * r, sy = (h - 1) * r;
  ownpi_InverseCoeffs A;
  A.A00 = (q[2].y - q[1].y) * sx;
  A.A01 = -((q[2].x - q[1].x) * sx);
  // The offsets are fixed by requiring corner q[0] to map back to (x0, y0).
  A.A02 = x0 - A.A00 * q[0].x - A.A01 * q[0].y;
  A.A10 = -((q[1].y - q[0].y) * sy);
  A.A11 = (q[1].x - q[0].x) * sy;
  A.A12 = y0 - A.A10 * q[0].x - A.A11 * q[0].y;
  // A very small D makes 1 / D overflow, and huge corners can overflow the products; the kernels
  // must not step with such values.
  for (double a : {A.A00, A.A01, A.A02, A.A10, A.A11, A.A12})
    if (!std::isfinite(a)) return zvqStatusSingularTransform;
  const int orientation = D > 0 ? 1 : 0;

  const int bx0 = dstRoi.x, by0 = dstRoi.y;
  // The bounds are inclusive. The sum is formed in 64 bits and capped, since x + width - 1 may
  // exceed the int range.
  const int bx1 =
      int(int64_t(dstRoi.x) + dstRoi.width - 1 > INT32_MAX ? INT32_MAX
                                                           : int64_t(dstRoi.x) + dstRoi.width - 1);
  const int by1 = int(int64_t(dstRoi.y) + dstRoi.height - 1 > INT32_MAX
                          ? INT32_MAX
                          : int64_t(dstRoi.y) + dstRoi.height - 1);
  ownpi_RowSpan* spanPtr = nullptr;
  int yStart = 0, yEnd = 0;
  if (!q4_ownpi_ClipQuad(q, bx0, by0, bx1, by1, orientation, &spanPtr, &yStart, &yEnd))
    return zvqStatusWarnQuadOutside;
  // Takes ownership of the span array, so the early returns below release it too.
  const Block spans(spanPtr);

  // yStart is an absolute destination row, so pDst addresses pixel (0, 0) and not the corner of
  // dstRoi. The product is widened before multiplying to avoid int overflow.
  const ptrdiff_t rowOffset = ptrdiff_t(yStart) * dstStep;
  void* rows[4];
  void* pDstRow;
  if (planar) {
    void* const* d = static_cast<void* const*>(pDst);
    for (int k = 0; k < planes; ++k) rows[k] = static_cast<char*>(d[k]) + rowOffset;
    pDstRow = rows;
  } else {
    pDstRow = static_cast<char*>(pDst) + rowOffset;
  }

  Block workRow;
  if (kind == 4 && type != 3) {  // the 64f cubic kernels need no work row
    // Two floats per point: the row kernel stores n X values followed by n Y values, and spans are
    // clipped to dstRoi, so its width bounds n.
    const int64_t bytes = int64_t(dstRoi.width) * 8;
    if (bytes > INT32_MAX) return zvqStatusNoMemory;
    workRow.reset(q4_zvqsMalloc_8u(int(bytes)));
    if (!workRow) return zvqStatusNoMemory;
  }

  // The limits passed are those of the whole image, not of srcRoi, so interpolation near the
  // region's border can use real neighbours beyond it. The work pointer is null for kinds that do
  // not need it.
  kernel(pSrc, pDstRow, srcStep, dstStep, yStart, yEnd, spanPtr, &A, srcSize.width - 1,
         srcSize.height - 1, static_cast<float*>(workRow.get()));
  workRow.reset();
  (void)spans;

  // Must follow the kernel, because it blends pixels the kernel has just written with the
  // background outside the edge.
  if (interpolation & kSmoothEdge)
    q4_ownpi_SmoothBorder(pDst, dstStep, code, q, bx0, by0, bx1, by1, orientation);
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqiWarpAffine_8u_C1R(const uint8_t* pSrc, ZvqiImageSize srcSize, int srcStep,
                                       ZvqiImageRect srcRoi, uint8_t* pDst, int dstStep,
                                       ZvqiImageRect dstRoi, const ZvqiAffineCoeffs* coeffs,
                                       int interpolation) {
  return q4_ownpi_WarpAffine(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, 0, coeffs,
                             interpolation);
}
// Code 16 is type 2 (16u) with layout 0 (C1).
ZvqStatusCode q4_zvqiWarpAffine_16u_C1R(const uint16_t* pSrc, ZvqiImageSize srcSize, int srcStep,
                                        ZvqiImageRect srcRoi, uint16_t* pDst, int dstStep,
                                        ZvqiImageRect dstRoi, const ZvqiAffineCoeffs* coeffs,
                                        int interpolation) {
  return q4_ownpi_WarpAffine(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, 16, coeffs,
                             interpolation);
}
// Code 8 is type 1 (32f) with layout 0 (C1).
ZvqStatusCode q4_zvqiWarpAffine_32f_C1R(const float* pSrc, ZvqiImageSize srcSize, int srcStep,
                                        ZvqiImageRect srcRoi, float* pDst, int dstStep,
                                        ZvqiImageRect dstRoi, const ZvqiAffineCoeffs* coeffs,
                                        int interpolation) {
  return q4_ownpi_WarpAffine(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, 8, coeffs,
                             interpolation);
}
