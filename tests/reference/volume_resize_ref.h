// Plain per-pixel reference of the volume resize (nearest, linear and the four cubic kinds):
// every destination pixel is computed on its own from its mapped source coordinates, with the
// rounding and operation order of the kind, the element type and the pixel's class (inner
// pixel, border pixel, front/back plane).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvqr.h"

namespace zref {

// Dense one-channel volume: element (x, y, z) at data[(z * height + y) * width + x].
template <class T>
struct Volume {
  int width = 0, height = 0, depth = 0;
  std::vector<T> data;
  Volume() = default;
  Volume(int w, int h, int d, T fill = T()) : width(w), height(h), depth(d), data(size_t(w) * h * d, fill) {}
  T& at(int x, int y, int z) { return data[(size_t(z) * height + y) * width + x]; }
  const T& at(int x, int y, int z) const { return data[(size_t(z) * height + y) * width + x]; }
};

struct ResizeParams {
  ZvqrVolumeBox srcVoi;
  ZvqrVolumeBox dstVoi;
  double xFactor, yFactor, zFactor;
  double xShift, yShift, zShift;
  int interpolation;
};

// Destination box of a resize (absolute destination indices) for a source box inside the
// volume: zvqStatusOk, zvqStatusWarnVoiOutside or zvqStatusWarnDegenerate.
ZvqStatusCode ref_resize_box(ZvqrVolumeSize srcVolume, const ResizeParams& p, ZvqrVolumeBox* box);

// Tap data of one destination coordinate along one axis.
struct AxisTap {
  double s = 0;  // mapped source coordinate (linear and cubic)
  int i = 0;     // floor(s); for nearest the source index, clamped into the source
  float f = 0;   // float(s - i)
  int w14 = 0;   // trunc(1e-7 + 16384 (s - i)), the Q14 weight of 8u linear
  float cw[4] = {0, 0, 0, 0};  // cubic weights of taps i - 1 .. i + 2 (codes 4 to 7)
};

// Taps of destination coordinates start .. start + count - 1 on an axis of source extent n.
std::vector<AxisTap> ref_axis(double factor, double shift, int start, int count, int n,
                              int interpolation);

// The four cubic weights of fraction t for codes 4 (Lagrange), 5 (B-spline), 6 (Catmull-Rom)
// and 7 (B = 1/2, C = 3/10).
void ref_cubic_weights(int code, float t, float w[4]);

// Resizes src into dst (only the destination box is written) and returns the status of the
// geometry; argument errors are not modelled. dst must cover the destination box.
template <class T>
ZvqStatusCode ref_resize(const Volume<T>& src, Volume<T>& dst, const ResizeParams& p);

// The expected value of destination pixel (x, y, z) (absolute indices inside the box).
template <class T>
T ref_resize_pixel(const Volume<T>& src, const ResizeParams& p, int x, int y, int z);

// Trilinear interpolation in double precision, taps clamped to the volume, for accuracy checks
// of the 32f linear path.
double ref_trilinear(const Volume<float>& src, const ResizeParams& p, int x, int y, int z);

}  // namespace zref
