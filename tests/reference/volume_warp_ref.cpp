// Reference of the volume affine warp; see volume_warp_ref.h.
#include "reference/volume_warp_ref.h"

namespace zref {

// Coordinates come from repeated addition, not from a fresh product per voxel, so the rounding
// depends on the path walked. Only the start at Z0 is multiplied out; a plane reached from a
// different Z0 may therefore differ in its last bits.
template <class T>
void ref_warp_planes(const Volume<T>& src, const RemapBox& box, int code, const double m[3][4],
                     ZvqrVolumeBox d, int Z0, int Z1, Volume<T>& dst) {
  double plane[3], col[3];
  for (int r = 0; r < 3; ++r) {
    plane[r] = (double(d.y) * m[r][1] + m[r][3]) + double(Z0) * m[r][2];
    // The x offset stays apart and is added once per row, so row accumulates y steps alone.
    col[r] = double(d.x) * m[r][0];
  }
  for (int z = Z0; z <= Z1; ++z) {
    double row[3] = {plane[0], plane[1], plane[2]};
    for (int y = d.y; y < d.y + d.height; ++y) {
      double p[3] = {row[0] + col[0], row[1] + col[1], row[2] + col[2]};
      for (int x = d.x; x < d.x + d.width; ++x) {
        T v;
        // v is uninitialised until the voxel is accepted, so it may be read only then.
        if (ref_volume_voxel(src, box, code, p[0], p[1], p[2], &v)) dst.at(x, y, z) = v;
        for (int r = 0; r < 3; ++r) p[r] = p[r] + m[r][0];
      }
      for (int r = 0; r < 3; ++r) row[r] = row[r] + m[r][1];
    }
    for (int r = 0; r < 3; ++r) plane[r] = plane[r] + m[r][2];
  }
}

// Divides the adjugate by the determinant, which must therefore be nonzero.
void ref_affine_inverse(const double c[3][4], long double inv[3][4]) {
  long double a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = c[i][j];
  const auto cof = [&](int i, int j) {  // cofactor of entry (i, j)
    // Cyclic indices already carry the cofactor's sign, so no (-1)^(i+j) factor appears.
    const int i0 = (i + 1) % 3, i1 = (i + 2) % 3, j0 = (j + 1) % 3, j1 = (j + 2) % 3;
    return a[i0][j0] * a[i1][j1] - a[i0][j1] * a[i1][j0];
  };
  const long double det = a[0][0] * cof(0, 0) + a[0][1] * cof(0, 1) + a[0][2] * cof(0, 2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv[i][j] = cof(j, i) / det;
  // Uses the inverse entries just computed: scale 2 with translation 6 gives 0.5 and -3.
  for (int i = 0; i < 3; ++i)
    inv[i][3] = -(inv[i][0] * c[0][3] + inv[i][1] * c[1][3] + inv[i][2] * c[2][3]);
}

// The template body is visible only here, so each element type that callers use needs its own
// instantiation to link.
template void ref_warp_planes<uint8_t>(const Volume<uint8_t>&, const RemapBox&, int,
                                       const double[3][4], ZvqrVolumeBox, int, int,
                                       Volume<uint8_t>&);
template void ref_warp_planes<uint16_t>(const Volume<uint16_t>&, const RemapBox&, int,
                                        const double[3][4], ZvqrVolumeBox, int, int,
                                        Volume<uint16_t>&);
template void ref_warp_planes<float>(const Volume<float>&, const RemapBox&, int,
                                     const double[3][4], ZvqrVolumeBox, int, int,
                                     Volume<float>&);

}  // namespace zref
