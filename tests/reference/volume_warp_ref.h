// Plain reference of the volume affine warp: the destination box walked as the row drivers
// walk it (plane starts, rows and columns by accumulated additions), each accepted voxel from
// the per-voxel reference of volume_remap_ref.h, and a long-double inverse of a 3x4 matrix.
#pragma once

#include "reference/volume_remap_ref.h"
#include "zvqr.h"

namespace zref {

// Warps planes Z0 ... Z1 of the destination box `d` (its x and y extents whole) into dst,
// indexed by absolute destination coordinates, through the inverse m; voxels whose source
// point is not accepted are left alone.
template <class T>
void ref_warp_planes(const Volume<T>& src, const RemapBox& box, int code, const double m[3][4],
                     ZvqrVolumeBox d, int Z0, int Z1, Volume<T>& dst);

// Inverse of the affine map x' = A x + t in long double (A^-1 and -A^-1 t).
void ref_affine_inverse(const double c[3][4], long double inv[3][4]);

}  // namespace zref
