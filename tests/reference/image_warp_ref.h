// Plain reference of the affine-warp row kernels and of the smooth-edge pass, written from
// the stated stepping and arithmetic with runtime parameters, one pixel at a time.
#pragma once

#include <cstddef>

#include "reference/image_kernels_ref.h"

namespace zref {

struct WarpSpanRef {
  int xl, xr;
};

// u = a00 x + a01 y + a02, v = a10 x + a11 y + a12.
struct WarpMapRef {
  double a00, a01, a02, a10, a11, a12;
};

enum class WarpKindRef { Nearest, Bilinear };

// Runs one warp over rows yStart..yEnd: dst holds each plane's pointer at row yStart, rows
// dstStep bytes apart. The bilinear form follows from the type and layout.
void refWarpRows(WarpKindRef kind, const ImgView& src, const ImgDest& dst, std::ptrdiff_t dstStep,
                 int yStart, int yEnd, const WarpSpanRef* spans, const WarpMapRef& m, int xLast,
                 int yLast);

// The smooth-edge pass over a convex polygon of n vertices that lies inside the destination:
// for every slanted edge the pixel outside it in each crossed row (steep) or column (flat)
// becomes dO x itself + dI x its inside neighbour. The inside side is found geometrically.
// Planar destinations pass the plane origins; AC4 blends all four values.
void refSmoothPolygon(ImgType type, ImgLayout layout, void* const plane[4], std::ptrdiff_t step,
                      int n, const double* qx, const double* qy);

}  // namespace zref
