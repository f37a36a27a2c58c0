// Perspective source coordinates of one destination row.
#include <cmath>

#include "image/kernels/kernels.h"

void q4_ownpi_WarpPC(float* pCoords, int n, double d0, double d1, double p0, double p1, double q0,
                     double q1) {
  if (n <= 0) return;
  float* xs = pCoords;
  float* ys = pCoords + n;
  double xa = p0, xb = p0 + p1, ya = q0, yb = q0 + q1, da = d0, db = d0 + d1;
  const double px2 = 2 * p1, qy2 = 2 * q1, d2 = 2 * d1;
  int i = 0;
  for (; i + 1 < n; i += 2) {
    // One division for the pair; a product that is zero, infinite or subnormal would spoil
    // both points, so each point then takes its own reciprocal.
    const double prod = da * db;
    double ra, rb;
    if (std::isnormal(prod)) {
      const double r = 1 / prod;
      ra = r * db;
      rb = r * da;
    } else {
      ra = 1 / da;
      rb = 1 / db;
    }
    xs[i] = float(xa * ra);
    xs[i + 1] = float(xb * rb);
    ys[i] = float(ya * ra);
    ys[i + 1] = float(yb * rb);
    xa += px2;
    xb += px2;
    ya += qy2;
    yb += qy2;
    da += d2;
    db += d2;
  }
  if (i < n) {
    const double r = 1 / da;
    xs[i] = float(xa * r);
    ys[i] = float(ya * r);
  }
}
