/*
 * Maps boxes and indices along each axis on its own with destination = source * factor + shift,
 * where a destination pixel counts by its centre at index + 0.5. The two box functions turn real
 * edges into half-open integer ranges through the same saturating truncation, and the index
 * function runs the map backwards. Nothing is shared between calls, and a degenerate result leaves
 * the output box unwritten.
 */
#include "reference/volume_resize_ref_nearest.h"

#include <algorithm>
#include <cmath>

namespace zrefn {

namespace {

// trunc toward zero, saturated to [lo, hi] (so that huge values cannot wrap).
int64_t truncSat(double v, int64_t lo, int64_t hi) {
  // The limits are compared in double before the cast, because converting a double that int64
  // cannot hold is undefined.
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(v);
}

// Rounds n up to a multiple of a: up(17, 16) = 32, up(16, 16) = 16.
int64_t up(int64_t n, int64_t a) { return (n + a - 1) / a * a; }

}  // namespace

ZvqStatusCode cuboid(ZvqrVolumeBox srcVoi, const double factor[3], const double shift[3],
                     ZvqrVolumeBox* out) {
  const int o[3] = {srcVoi.x, srcVoi.y, srcVoi.z};
  const int e[3] = {srcVoi.width, srcVoi.height, srcVoi.depth};
  int64_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const double first = double(o[a]) * factor[a] + shift[a];
    const double last = (double(o[a]) + double(e[a])) * factor[a] + shift[a];
    // The offsets sit just below and just above one half, so a pixel whose centre falls exactly on
    // an edge is kept at both ends: an edge at 2.5 gives start 2 but end 3.
    lo[a] = truncSat(first + 0.4999999999, 0, INT32_MAX);
    hi[a] = truncSat(last + 0.5000000001, 0, INT32_MAX);
    if (lo[a] >= hi[a]) return zvqStatusWarnDegenerate;
  }
  *out = ZvqrVolumeBox{int(lo[0]), int(lo[1]), int(lo[2]), int(hi[0] - lo[0]),
                       int(hi[1] - lo[1]), int(hi[2] - lo[2])};
  return zvqStatusOk;
}

int64_t bufSize(int64_t W, int64_t H, int64_t D, int interpolation) {
  // Nearest needs only this part: extents 17, 16, 1 give 4 * (32 + 16 + 16) = 256, and 320 with
  // the final 64.
  int64_t size = 4 * (up(W, 16) + up(H, 16) + up(D, 16));
  if (interpolation != zvqInterNearest) {
    size += 4 * (up(W, 64) + up(H, 64) + up(D, 64));
    if (interpolation == zvqInterLinear) {
      size += 8 * H * up(W, 64);                           // two slices
      size += 4 * up(2 * W + 64, 64);                      // two rows
      size += 4 * up(8 * (W + H) + 64, 64);                // two border buffers
    } else {
      size += 16 * H * up(W, 64);                          // four slices
      size += 4 * up(128 * (W + H) + 192, 64);             // four border buffers
      size += 4 * up(4 * W + 192, 64);                     // four rows
      size += 4 * (up(4 * W + 192, 64) + up(4 * H + 192, 64) + up(4 * D + 192, 64));  // weights
    }
  }
  return size + 64;
}

ZvqStatusCode box(ZvqrVolumeSize srcVolume, ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi,
                  const double factor[3], const double shift[3], ZvqrVolumeBox* out) {
  const int o[3] = {srcVoi.x, srcVoi.y, srcVoi.z};
  const int e[3] = {srcVoi.width, srcVoi.height, srcVoi.depth};
  const int n[3] = {srcVolume.width, srcVolume.height, srcVolume.depth};
  const int b[3] = {dstVoi.x, dstVoi.y, dstVoi.z};
  const int m[3] = {dstVoi.width, dstVoi.height, dstVoi.depth};
  int64_t start[3], end[3];
  for (int a = 0; a < 3; ++a) {
    // Cuts the source box at the far side of the volume: origin 6, width 8 in extent 10 leaves 4.
    const int clipped = std::min(e[a], n[a] - o[a]);
    const double lo = double(o[a]) * factor[a] + shift[a];
    const double hi = (double(o[a]) + clipped) * factor[a] + shift[a];
    const double boxLo = b[a], boxHi = double(b[a]) + double(m[a]);
    // Edges are intersected with the destination box before rounding; the sum b + m is formed in
    // 64 bits so it cannot overflow int.
    start[a] = truncSat(std::max(lo, boxLo) + 0.4999999999, b[a], int64_t(b[a]) + m[a]);
    end[a] = truncSat(std::min(hi, boxHi) + 0.5000000001, b[a], int64_t(b[a]) + m[a]);
    if (end[a] <= start[a]) return zvqStatusWarnDegenerate;
  }
  *out = ZvqrVolumeBox{int(start[0]), int(start[1]), int(start[2]), int(end[0] - start[0]),
                       int(end[1] - start[1]), int(end[2] - start[2])};
  return zvqStatusOk;
}

int nearestIndex(double factor, double shift, int d, int n) {
  const double inv = 1.0 / factor, off = (0.0 - shift) / factor;
  // The small subtraction sends a centre landing exactly on a source boundary to the lower pixel:
  // factor 0.5, d = 0 maps to 1 - 1e-10, hence index 0.
  const double v = off + inv * (d + 0.5) - 1e-10;
  const double i = std::trunc(v);
  // The negated test also catches NaN, and both range tests precede the conversion to int.
  if (!(i >= 0)) return 0;        // also the rounding slack below the source
  if (i > n - 1) return n - 1;    // and above it
  return int(i);
}

}  // namespace zrefn
