// Plain reference of the resize geometry (result cuboid, buffer size, destination box) and of the
// nearest-neighbour resize, computed per destination pixel straight from the stated formulas.
#pragma once

#include <cstdint>
#include <vector>

#include "zvqr.h"

namespace zrefn {

// Result cuboid of a source box (argument tests not modelled): zvqStatusOk or
// zvqStatusWarnDegenerate; bounds below 0 become 0 and bounds beyond int32 become INT32_MAX.
ZvqStatusCode cuboid(ZvqrVolumeBox srcVoi, const double factor[3], const double shift[3],
                     ZvqrVolumeBox* out);

// Work-buffer bytes of one thread for destination extents W, H, D, in 64 bits.
int64_t bufSize(int64_t W, int64_t H, int64_t D, int interpolation);

// Destination box (absolute indices) of a resize whose source origin lies inside the volume:
// zvqStatusOk or zvqStatusWarnDegenerate.
ZvqStatusCode box(ZvqrVolumeSize srcVolume, ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi,
                  const double factor[3], const double shift[3], ZvqrVolumeBox* out);

// Source index of destination index d along an axis of source extent n (nearest).
int nearestIndex(double factor, double shift, int d, int n);

// Dense volume: element (x, y, z) at v[(z * h + y) * w + x].
template <class T>
struct Dense {
  int w = 0, h = 0, d = 0;
  std::vector<T> v;
  Dense(int w_, int h_, int d_) : w(w_), h(h_), d(d_), v(size_t(w_) * h_ * d_) {}
  T& at(int x, int y, int z) { return v[(size_t(z) * h + y) * w + x]; }
  const T& at(int x, int y, int z) const { return v[(size_t(z) * h + y) * w + x]; }
};

// Nearest value of destination pixel (x, y, z) of a resize of src.
template <class T>
T nearestPixel(const Dense<T>& src, const double factor[3], const double shift[3], int x, int y,
               int z) {
  return src.at(nearestIndex(factor[0], shift[0], x, src.w),
                nearestIndex(factor[1], shift[1], y, src.h),
                nearestIndex(factor[2], shift[2], z, src.d));
}

}  // namespace zrefn
