// Plain per-voxel reference of the volume remap and warp kernels, written from the kernel formulas: the
// inclusion test in double, nearest by rounding half to even, trilinear and the four table
// cubics in single precision in the stated order, and a double-precision trilinear.
#pragma once

#include <array>
#include <cstdint>

#include "reference/volume_resize_ref.h"  // zref::Volume

namespace zref {

// Inclusive source box.
struct RemapBox {
  int x0, y0, z0, x1, y1, z1;
};

// The sampled kernel of a cubic code (4 to 7): k(i / 100) rounded to single, zeros from 200.
const std::array<float, 208>& remap_cubic_table(int code);
// The exact kernel value of a cubic code at distance d (long double).
long double remap_cubic_kernel(int code, long double d);

// Value of the remap or warp kernel at source point (x, y, z) for code 1, 2 or 4 to 7; false
// when the point is not accepted (outside the box or NaN), then *out is not written. Indices
// come from the point itself, fractions from the point rounded to single (a remap's float
// coordinates pass through unchanged).
template <class T>
bool ref_volume_voxel(const Volume<T>& src, const RemapBox& box, int code, double x, double y,
                      double z, T* out);

// Trilinear value in double precision (taps and fractions as the single-precision kernel).
template <class T>
bool ref_remap_trilinear_double(const Volume<T>& src, const RemapBox& box, float x, float y,
                                float z, double* out);

}  // namespace zref
