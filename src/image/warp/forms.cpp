// Further forms of the 2D affine warp: 64f images, a warp given by its inverse coefficients and
// a warp of one quadrangle onto another.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "image/warp/warp.h"
#include "vector/zvqs.h"

namespace {

// Lets the span and work buffers be released on every return path with the library's own free
// function.
struct Freer {
  void operator()(void* p) const { q4_zvqsFree(p); }
};
using Block = std::unique_ptr<void, Freer>;

// Bit 31 of the interpolation argument. Only the quadrangle form below acts on it itself; the 64f
// form passes it on to the driver.
constexpr int kSmoothEdge = int(0x80000000u);

// Pointers, sizes, the kind (1, 2 or 4 only) and the plane pointers, in this order.
ZvqStatusCode checkArguments(const void* pSrc, ZvqiImageSize srcSize, ZvqiImageRect srcRoi,
                             const void* pDst, ZvqiImageRect dstRoi, int code, int kind) {
  if (!pSrc || !pDst) return zvqStatusNullPointer;
  if (srcSize.width <= 0 || srcSize.height <= 0) return zvqStatusBadSize;
  if (srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width <= 0 || srcRoi.height <= 0)
    return zvqStatusBadSize;
  if (dstRoi.x < 0 || dstRoi.y < 0 || dstRoi.width <= 0 || dstRoi.height <= 0)
    return zvqStatusBadSize;
  if (kind != 1 && kind != 2 && kind != 4) return zvqStatusBadInterpolation;
  // Layouts 3 and 5 are planar: pSrc and pDst then point to arrays of three or four plane
  // pointers, which are read only after the outer pointers were found non-null.
  const int layout = code & 7;
  if (layout == 3 || layout == 5) {
    const void* const* s = static_cast<const void* const*>(pSrc);
    const void* const* d = static_cast<const void* const*>(pDst);
    for (int k = 0; k < 3; ++k)
      if (!s[k]) return zvqStatusNullPointer;
    for (int k = 0; k < 3; ++k)
      if (!d[k]) return zvqStatusNullPointer;
    if (layout == 5 && (!s[3] || !d[3])) return zvqStatusNullPointer;
  }
  return zvqStatusOk;
}

// Rejects NaN as well as infinities; also used with n = 1 for a single mapped corner.
bool allFinite(const ownpi_PolyVertex* p, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y)) return false;
  return true;
}

bool allFinite(const ZvqiAffineCoeffs& c) {
  for (const auto& row : c)
    for (double v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

// Inclusive destination bounds of dstRoi.
struct Bounds {
  int x0, y0, x1, y1;
  // A start of 10 and a width of 5 give 10 .. 14. The sum is taken in 64 bits and capped at
  // INT32_MAX so a large region cannot wrap to a negative end.
  explicit Bounds(ZvqiImageRect r)
      : x0(r.x), y0(r.y), x1(int(std::min<int64_t>(int64_t(r.x) + r.width - 1, INT32_MAX))),
        y1(int(std::min<int64_t>(int64_t(r.y) + r.height - 1, INT32_MAX))) {}
};

// Destination rows at yStart, the work row of the cubic kind, and the kernel of the 8u, 32f,
// 16u table; nothing is written when the work row cannot be allocated.
ZvqStatusCode runKernel(const void* pSrc, ZvqiImageSize srcSize, int srcStep, void* pDst,
                        int dstStep, int dstWidth, int code, int kind, const Block& spans,
                        int yStart, int yEnd, const ownpi_InverseCoeffs& A) {
  // The type in code >> 3 must be 0, 1 or 2, as the table used below has 18 rows.
  const int layout = code & 7;
  // Rows are counted from the start of the destination image, while the x position comes from each
  // span, so only the row offset is applied here.
  const ptrdiff_t rowOffset = ptrdiff_t(yStart) * dstStep;
  void* rows[4];
  void* pDstRow;
  if (layout == 3 || layout == 5) {
    void* const* d = static_cast<void* const*>(pDst);
    for (int k = 0; k < (layout == 5 ? 4 : 3); ++k) rows[k] = static_cast<char*>(d[k]) + rowOffset;
    pDstRow = rows;
  } else {
    pDstRow = static_cast<char*>(pDst) + rowOffset;
  }
  Block workRow;
  if (kind == 4) {
    // Eight bytes per destination pixel hold one float X and one float Y. The limit is checked
    // because the allocator takes an int.
    const int64_t bytes = int64_t(dstWidth) * 8;
    if (bytes > INT32_MAX) return zvqStatusNoMemory;
    workRow.reset(q4_zvqsMalloc_8u(int(bytes)));
    if (!workRow) return zvqStatusNoMemory;
  }
  // Code 8 with kind 2 gives row 6, column 1: 32f C1 linear. The span array is only lent to the
  // kernel; the caller keeps ownership.
  ownpi_WarpAffineFunc[(code >> 3) * 6 + layout][kind >> 1](
      pSrc, pDstRow, srcStep, dstStep, yStart, yEnd,
      static_cast<const ownpi_RowSpan*>(spans.get()), &A, srcSize.width - 1, srcSize.height - 1,
      static_cast<float*>(workRow.get()));
  return zvqStatusOk;
}

// The 2 x 3 coefficients as the kernels' inverse map.
ownpi_InverseCoeffs inverseOf(const ZvqiAffineCoeffs& c) {
  // Filled positionally, so the order must stay A00, A01, A02, A10, A11, A12.
  return {c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2]};
}

// True when v and d agree to the relative tolerance (or both are tiny); NaN never agrees.
bool sameCoordinate(double v, double d) {
  // For v = 100, d may differ by up to about 1e-8. The division is guarded by the first test, and
  // values of v at or near zero use an absolute limit on d instead.
  if (std::fabs(v) > 1e-200) return std::fabs((v - d) / v) <= 1e-10;
  return std::fabs(v) <= 1e-200 && std::fabs(d) <= 1e-10;
}

}  // namespace

ZvqStatusCode q4_ownpi_WarpAffine_64f(const void* pSrc, ZvqiImageSize srcSize, int srcStep,
                                      ZvqiImageRect srcRoi, void* pDst, int dstStep,
                                      ZvqiImageRect dstRoi, ownpi_TypeLayoutCode code,
                                      const ZvqiAffineCoeffs* coeffs, int interpolation) {
  // the driver takes type 3 to the 64f table and gives its cubic kernels no work row
  return q4_ownpi_WarpAffine(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, code, coeffs,
                             interpolation);
}

// The coefficients map destination to source, which is the direction the kernels step in. They are
// inverted here only to find the outline to fill.
ZvqStatusCode q4_ownpi_WarpAffineBack(const void* pSrc, ZvqiImageSize srcSize, int srcStep,
                                      ZvqiImageRect srcRoi, void* pDst, int dstStep,
                                      ZvqiImageRect dstRoi, ownpi_TypeLayoutCode code,
                                      const ZvqiAffineCoeffs* coeffs, int interpolation) {
  int kind = interpolation & 0x7fffffff;  // bit 31 ignored: this form never smooths
  if (ZvqStatusCode s = checkArguments(pSrc, srcSize, srcRoi, pDst, dstRoi, code, kind))
    return s;
  const ZvqiAffineCoeffs& c = *coeffs;
  // The determinant is judged relative to its first product, so uniformly small coefficients still
  // pass.
  const double p = c[0][0] * c[1][1], q = c[0][1] * c[1][0];
  if ((std::fabs(p) <= 1e-200 && std::fabs(q) <= 1e-10) ||
      (std::fabs(p) > 1e-200 && std::fabs((p - q) / p) <= 1e-10))
    return zvqStatusSingularTransform;
  if (kind == 4 && (srcSize.width < 4 || srcSize.height < 4)) kind = 2;
  if (srcRoi.x >= srcSize.width || srcRoi.y >= srcSize.height) return zvqStatusWarnRoiOutside;
  // The region is cut to the image. A cut side of one pixel makes corners coincide, which the
  // convexity check below reports as singular.
  const int w = std::min(srcRoi.width, srcSize.width - srcRoi.x);
  const int h = std::min(srcRoi.height, srcSize.height - srcRoi.y);

  // the forward map by inversion
  const double r = 1 / (c[0][0] * c[1][1] - c[0][1] * c[1][0]);
  // With c = {2, 0, 6; 0, 2, 4}, r is 1/4 and m is {0.5, 0, -3; 0, 0.5, -2}: destination (0, 0)
  // reads source (6, 4), and m sends (6, 4) back to (0, 0).
  const ZvqiAffineCoeffs m = {
      {c[1][1] * r, -(c[0][1] * r), (c[0][1] * c[1][2] - c[1][1] * c[0][2]) * r},
      {-(c[1][0] * r), c[0][0] * r, (c[1][0] * c[0][2] - c[0][0] * c[1][2]) * r}};
  ownpi_AffineQuad quad;
  q4_ownpi_WarpAffineRect(&m, srcRoi.x, srcRoi.y, srcRoi.x + w - 1, srcRoi.y + h - 1, quad);
  const int orientation = q4_ownpi_CheckQuad(quad);
  if (orientation < 0) return zvqStatusSingularTransform;
  if (!allFinite(quad, 4) || !allFinite(c)) return zvqStatusWarnQuadOutside;

  const Bounds b(dstRoi);
  ownpi_RowSpan* spanPtr = nullptr;
  int yStart = 0, yEnd = 0;
  if (!q4_ownpi_ClipQuad(quad, b.x0, b.y0, b.x1, b.y1, orientation, &spanPtr, &yStart, &yEnd))
    return zvqStatusWarnQuadOutside;
  const Block spans(spanPtr);
  // The caller's coefficients go to the kernel unchanged, so sampling carries no rounding from the
  // inversion above.
  return runKernel(pSrc, srcSize, srcStep, pDst, dstStep, dstRoi.width, code, kind, spans, yStart,
                   yEnd, inverseOf(c));
}

// An affine map is fixed by three corner pairs, so corners 0 to 2 are matched and corner 3 falls
// where the map puts it. A mismatch there still draws the image but returns a warning.
ZvqStatusCode q4_ownpi_WarpAffineQ(const void* pSrc, ZvqiImageSize srcSize, int srcStep,
                                   ZvqiImageRect srcRoi, const ownpi_AffineQuad srcQuad,
                                   void* pDst, int dstStep, ZvqiImageRect dstRoi,
                                   const ownpi_AffineQuad dstQuad, ownpi_TypeLayoutCode code,
                                   int interpolation) {
  int kind = interpolation & 0x7fffffff;
  if (ZvqStatusCode s = checkArguments(pSrc, srcSize, srcRoi, pDst, dstRoi, code, kind))
    return s;
  // Checked before the transforms are formed, since each divides by the cross product of two edges
  // of its source quadrangle. The two orientations may differ, which gives a mirrored image.
  if (q4_ownpi_CheckQuad(srcQuad) < 0 || q4_ownpi_CheckQuad(dstQuad) < 0)
    return zvqStatusBadQuadrangle;

  // M: srcQuad onto dstQuad; A: back; P: M of srcQuad's corner 3, which replaces dstQuad's
  ZvqiAffineCoeffs M, Ac;
  int unused = 0;
  // The target comes first and the origin second, so the argument order is what distinguishes M
  // from Ac.
  q4_ownpi_GetAffineTransformQ(dstQuad, srcQuad, M, &unused);
  q4_ownpi_GetAffineTransformQ(srcQuad, dstQuad, Ac, &unused);
  const double sx3 = srcQuad[3].x, sy3 = srcQuad[3].y;
  const ownpi_PolyVertex P{(sx3 * M[0][0] + M[0][2]) + M[0][1] * sy3,
                           (sx3 * M[1][0] + M[1][2]) + M[1][1] * sy3};
  // The outline filled must be the true image of srcQuad under M; the caller's corner 3 could
  // enclose pixels that map back outside srcQuad.
  const ownpi_AffineQuad Q = {dstQuad[0], dstQuad[1], dstQuad[2], P};
  const double D = (dstQuad[1].x - dstQuad[0].x) * (dstQuad[2].y - dstQuad[1].y) -
                   (dstQuad[2].x - dstQuad[1].x) * (dstQuad[1].y - dstQuad[0].y);
  const int orientation = D > 0 ? 1 : 0;
  // Kept aside until the end, so that an error or another warning met on the way takes precedence.
  const ZvqStatusCode status =
      sameCoordinate(P.x, dstQuad[3].x) && sameCoordinate(P.y, dstQuad[3].y)
          ? zvqStatusOk
          : zvqStatusWarnQuadNotAffine;

  if (srcSize.width == 1 || srcSize.height == 1)
    kind = 1;
  else if (kind == 4 && (srcSize.width < 4 || srcSize.height < 4))
    kind = 2;
  if (srcRoi.x >= srcSize.width || srcRoi.y >= srcSize.height) return zvqStatusWarnRoiOutside;
  const int x0 = srcRoi.x, y0 = srcRoi.y;
  // Inclusive ends; cutting to the image first keeps both sums within the int range.
  const int x1 = x0 + std::min(srcRoi.width, srcSize.width - x0) - 1;
  const int y1 = y0 + std::min(srcRoi.height, srcSize.height - y0) - 1;
  // a coefficient that overflowed counts like a coordinate that is not finite
  if (!allFinite(srcQuad, 4) || !allFinite(dstQuad, 4) || !allFinite(&P, 1) || !allFinite(M) ||
      !allFinite(Ac))
    return zvqStatusWarnQuadOutside;

  const Bounds b(dstRoi);
  // When srcQuad lies within the source region, filling Q cannot lead outside that region and the
  // source clip can be skipped. Corners exactly on the region's border count as inside.
  bool inside = true;
  for (int k = 0; k < 4; ++k)
    inside = inside && srcQuad[k].x >= x0 && srcQuad[k].x <= x1 && srcQuad[k].y >= y0 &&
             srcQuad[k].y <= y1;
  Block spans;
  int yStart = 0, yEnd = 0;
  if (inside) {
    ownpi_RowSpan* spanPtr = nullptr;
    if (!q4_ownpi_ClipQuad(Q, b.x0, b.y0, b.x1, b.y1, orientation, &spanPtr, &yStart, &yEnd))
      return zvqStatusWarnQuadOutside;
    spans.reset(spanPtr);
  } else {
    // source clip (up to 8 vertices), map, destination clip (up to 12), each pass writing one
    // closing copy past the last vertex
    ownpi_PolyVertex poly[16], scratch[16];
    std::copy(srcQuad, srcQuad + 4, poly);
    int n = 4;
    // Clipping in source space first keeps the parts of srcQuad beyond the source region out of
    // the destination outline.
    q4_ownpi_ClipPolygon(poly, scratch, &n, x0, y0, x1, y1);
    if (n < 1) return zvqStatusWarnQuadOutside;
    // An affine map keeps straight edges straight, so mapping the vertices alone maps the whole
    // clipped outline.
    for (int k = 0; k < n; ++k) {
      const double x = poly[k].x, y = poly[k].y;
      poly[k] = {(M[0][2] + M[0][0] * x) + M[0][1] * y, (M[1][2] + M[1][0] * x) + M[1][1] * y};
    }
    q4_ownpi_ClipPolygon(poly, scratch, &n, b.x0, b.y0, b.x1, b.y1);
    ownpi_RowSpan* spanPtr = nullptr;
    // The clipped outline may have more than four corners, so it needs the general polygon version
    // instead of the quadrangle one.
    if (!ownpi_PolygonSpans(poly, n, orientation, &spanPtr, &yStart, &yEnd))
      return zvqStatusWarnQuadOutside;
    spans.reset(spanPtr);
  }
  if (ZvqStatusCode s = runKernel(pSrc, srcSize, srcStep, pDst, dstStep, dstRoi.width, code, kind,
                                  spans, yStart, yEnd, inverseOf(Ac)))
    return s;
  spans.reset();
  // When the source was clipped, the drawn outline is no longer Q's, and walking Q's edges would
  // blend pixels the kernel did not draw.
  if ((interpolation & kSmoothEdge) && inside)
    q4_ownpi_SmoothBorder(pDst, dstStep, code, Q, b.x0, b.y0, b.x1, b.y1, orientation);
  return status;
}
