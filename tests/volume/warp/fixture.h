// Typed caller of the volume affine warp and matrix helpers for the warp tests.
#pragma once

#include <cstring>

#include "reference/volume_warp_ref.h"
#include "volume/remap/fixture.h"
#include "volume/warp/warp.h"

namespace wp {

using rm::PVolume;

// The array is wrapped in a struct so that matrices can be returned and assigned by value. Column
// 3 is the translation, and the map runs from source to destination: a first row of 1, 0, 0, 10
// moves source x = 0 to x = 10.
struct Matrix {
  double c[3][4];
};

inline Matrix identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}; }

// Overloading on the element type lets templates call one name. Sizes and pointers stay separate
// arguments so that tests can pass nulls or invalid sizes.
inline ZvqStatusCode callWarp(const uint8_t* const* s, ZvqrVolumeSize sv, int ss, ZvqrVolumeBox voi,
                              uint8_t* const* d, int ds, ZvqrVolumeBox dv, const double (*c)[4],
                              int code) {
  return q4_zvqrWarpAffine_8u_C1PV(s, sv, ss, voi, d, ds, dv, c, code, nullptr);
}
inline ZvqStatusCode callWarp(const uint16_t* const* s, ZvqrVolumeSize sv, int ss, ZvqrVolumeBox voi,
                              uint16_t* const* d, int ds, ZvqrVolumeBox dv, const double (*c)[4],
                              int code) {
  return q4_zvqrWarpAffine_16u_C1PV(s, sv, ss, voi, d, ds, dv, c, code, nullptr);
}
inline ZvqStatusCode callWarp(const float* const* s, ZvqrVolumeSize sv, int ss, ZvqrVolumeBox voi,
                              float* const* d, int ds, ZvqrVolumeBox dv, const double (*c)[4],
                              int code) {
  return q4_zvqrWarpAffine_32f_C1PV(s, sv, ss, voi, d, ds, dv, c, code, nullptr);
}

// The destination's extent is not passed on, just its planes, step and box, so the caller must
// keep box inside dst.
template <class T>
ZvqStatusCode warp(const PVolume<T>& src, ZvqrVolumeBox voi, PVolume<T>& dst, ZvqrVolumeBox box,
                   const Matrix& m, int code) {
  return callWarp(src.in.data(), src.size(), src.stepBytes(), voi, dst.out.data(),
                  dst.stepBytes(), box, m.c, code);
}

// Whether a PVolume holds the same elements as a dense reference volume.
template <class T>
bool sameAs(const PVolume<T>& a, const zref::Volume<T>& b, std::string* where) {
  // Bits are compared, so equal NaNs match and 0 differs from -0. The extents come from a, so b
  // must be at least as large; where is written at the first mismatch only.
  for (int z = 0; z < a.d; ++z)
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x)
        if (std::memcmp(&a.at(x, y, z), &b.at(x, y, z), sizeof(T)) != 0) {
          *where = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) +
                   ": want " + std::to_string(double(b.at(x, y, z))) + " got " +
                   std::to_string(double(a.at(x, y, z)));
          return false;
        }
  return true;
}

}  // namespace wp
