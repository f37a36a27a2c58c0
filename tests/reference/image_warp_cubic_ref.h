// Plain reference of the Catmull-Rom and 64f cubic warp row kernels, one pixel at a time from
// the stated stepping, weights, sums and border rule, with runtime type and layout.
#pragma once

#include <cstddef>
#include <vector>

#include "reference/image_cubic_ref.h"
#include "reference/image_kernels_ref.h"
#include "reference/image_warp_ref.h"

namespace zref {

// Source points of row i (0 = yStart) of a warp: u = a00 xl + rowU, stepped by a00 along the
// span, rowU = a01 yStart + a02 accumulated by a01 per row (v alike).
void refWarpPoints(const WarpMapRef& m, int yStart, int i, int xl, int n, std::vector<double>& u,
                   std::vector<double>& v);

// The channel view of an image for the cubic references (T: uint8_t, uint16_t, float, double).
template <class T>
RefImage<T> refImageOf(const ImgView& s);

enum class WarpCubicRef { CatmullRom, Cubic64 };

// Runs the kernel of `kind` over rows yStart..yEnd: dst holds each plane's pointer at row yStart,
// rows dstStep bytes apart. Cubic64 takes F64 images only.
void refWarpCubicRows(WarpCubicRef kind, const ImgView& src, const ImgDest& dst,
                      std::ptrdiff_t dstStep, int yStart, int yEnd, const WarpSpanRef* spans,
                      const WarpMapRef& m, int xLast, int yLast);

}  // namespace zref
