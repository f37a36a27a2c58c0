// Plain per-pixel reference of the Lanczos-3 remap of 64f images, plain and smooth-edge.
#pragma once

#include <vector>

#include "reference/image_cubic_ref.h"

namespace zref {

// One row: points of the region get the 6 x 6 Lanczos-3 sum over taps clamped to the image
// (logged loose: the reference sums in long double); smooth-edge band points get
// wS S + wD old in double (exact).
std::vector<RefWrite> refRemapL3Row64f(bool smooth, const RefImage<double>& src,
                                       const RefDest<double>& dst, const double* xm,
                                       const double* ym, int width, int x0, int y0, int x1,
                                       int y1, int xLast, int yLast);

}  // namespace zref
