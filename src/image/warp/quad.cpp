// Quadrangle of a mapped rectangle, its convexity test, and affine maps between rectangles and
// quadrangles.
#include "image/warp/warp.h"

// A singular result is reported after the corners are written, so the caller still receives them;
// a bad rectangle leaves quad untouched.
ZvqStatusCode q4_zvqiGetAffineQuad(ZvqiImageRect srcRoi, ownpi_AffineQuad quad,
                                   const ZvqiAffineCoeffs* coeffs) {
  if (srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width <= 0 || srcRoi.height <= 0)
    return zvqStatusBadSize;
  // Corners are pixel positions, not outer borders: x = 2 with width 5 maps 2 and 6.
  q4_ownpi_WarpAffineRect(coeffs, srcRoi.x, srcRoi.y, srcRoi.x + srcRoi.width - 1,
                          srcRoi.y + srcRoi.height - 1, quad);
  return q4_ownpi_CheckQuad(quad) < 0 ? zvqStatusSingularTransform : zvqStatusOk;
}

void q4_ownpi_WarpAffineRect(const ZvqiAffineCoeffs* coeffs, int x0, int y0, int x1, int y1,
                             ownpi_AffineQuad quad) {
  const double(&c)[2][3] = *coeffs;
  auto map = [&](int xi, int yi) {
    const double x = xi, y = yi;
    return ownpi_PolyVertex{(x * c[0][0] + y * c[0][1]) + c[0][2],
                            (x * c[1][0] + y * c[1][1]) + c[1][2]};
  };
  // The corners run around the rectangle, from (x0, y0) along the y0 side first. The convexity
  // test and the inverse formulas depend on this order.
  quad[0] = map(x0, y0);
  quad[1] = map(x1, y0);
  quad[2] = map(x1, y1);
  quad[3] = map(x0, y1);
}

// Returns 1 or 0 for the orientation of a strictly convex quadrangle, or a negative value
// otherwise. Callers test for < 0, as 0 is a valid result.
int q4_ownpi_CheckQuad(const ownpi_AffineQuad q) {
  const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y;
  const double x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
  // Cross products of the two edges meeting at each corner. The unit square (0,0), (1,0), (1,1),
  // (0,1) gives 1 at all four, so the result is 1; its mirror image gives 0.
  const double c[4] = {
      (x3 - x2) * (y0 - y3) - (x0 - x3) * (y3 - y2),  // at q3
      (x0 - x3) * (y1 - y0) - (y0 - y3) * (x1 - x0),  // at q0
      (x1 - x0) * (y2 - y1) - (y1 - y0) * (x2 - x1),  // at q1 (D)
      (x2 - x1) * (y3 - y2) - (x3 - x2) * (y2 - y1),  // at q2
  };
  // A product that is not a number (inf - inf from huge corners) is as useless as a zero one.
  for (double ck : c)
    if (!(ck < 0 || ck > 0)) return -5;
  const bool s3 = c[0] > 0;
  // Mixed signs mean the outline turns both ways, as in a dented or self-crossing quadrangle.
  for (int k = 1; k < 4; ++k)
    if ((c[k] > 0) != s3) return -4;
  return s3 ? 1 : 0;
}

// With forward equal to 0 the result maps the quadrangle to the rectangle, otherwise the rectangle
// to the quadrangle. Corner q[3] is not read.
void q4_ownpi_GetAffineTransform(int x0, int y0, int x1, int y1, const ownpi_AffineQuad q,
                                 ZvqiAffineCoeffs c, int* orientation, int forward) {
  const double dw = double(x1 - x0), dh = double(y1 - y0);
  const double e01x = q[1].x - q[0].x, e01y = q[1].y - q[0].y;
  const double e12x = q[2].x - q[1].x, e12y = q[2].y - q[1].y;
  const double D = e01x * e12y - e12x * e01y;
  if (forward == 0) {
    const double r = 1 / D, sx = dw * r, sy = dh * r;
    c[0][0] = e12y * sx;
    c[0][1] = -(e12x * sx);
    c[0][2] = x0 - c[0][1] * q[0].y - c[0][0] * q[0].x;
    c[1][0] = -(e01y * sy);
    c[1][1] = e01x * sy;
    c[1][2] = y0 - c[1][0] * q[0].x - c[1][1] * q[0].y;
    *orientation = r > 0 ? 1 : 0;
  } else {
    // Quadrangle edge per rectangle step: an edge of 8 over dw = 4 gives 2. The rectangle must
    // therefore have x1 != x0 and y1 != y0.
    c[0][0] = e01x * (1 / dw);
    c[0][1] = e12x * (1 / dh);
    c[0][2] = q[0].x - c[0][1] * y0 - c[0][0] * x0;
    c[1][0] = e01y * (1 / dw);
    c[1][1] = e12y * (1 / dh);
    c[1][2] = q[0].y - c[1][0] * x0 - c[1][1] * y0;
    *orientation = D > 0 ? 1 : 0;
  }
}

// Finds the map taking b's corners 0 to 2 onto a's; corner 3 of either is not used.
void q4_ownpi_GetAffineTransformQ(const ownpi_AffineQuad a, const ownpi_AffineQuad b,
                                  ZvqiAffineCoeffs c, int* orientation) {
  const double a01x = a[1].x - a[0].x, a01y = a[1].y - a[0].y;
  const double a12x = a[2].x - a[1].x, a12y = a[2].y - a[1].y;
  const double b01x = b[1].x - b[0].x, b01y = b[1].y - b[0].y;
  const double b12x = b[2].x - b[1].x, b12y = b[2].y - b[1].y;
  // Solves for the matrix that turns edges b01 and b12 into a01 and a12. Collinear corners in b
  // make the divisor zero, so b should have passed q4_ownpi_CheckQuad.
  const double r = 1 / (b01x * b12y - b12x * b01y);
  c[0][0] = (b12y * a01x - b01y * a12x) * r;
  c[0][1] = (b01x * a12x - b12x * a01x) * r;
  // The offset is anchored at corner 2, so rounding is smallest there.
  c[0][2] = a[2].x - c[0][0] * b[2].x - c[0][1] * b[2].y;
  c[1][0] = (b12y * a01y - b01y * a12y) * r;
  c[1][1] = (b01x * a12y - b12x * a01y) * r;
  c[1][2] = a[2].y - c[1][0] * b[2].x - c[1][1] * b[2].y;
  *orientation = r > 0 ? 1 : 0;
}
