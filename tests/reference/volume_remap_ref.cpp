// Reference of the volume remap kernels; see volume_remap_ref.h.
#include "reference/volume_remap_ref.h"

#include <cmath>
#include <type_traits>

namespace zref {
namespace {

// Both bounds are inclusive, and NaN fails the comparisons, so it is rejected without a test of
// its own.
bool accepted(const RemapBox& b, double x, double y, double z) {
  return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1 && z >= b.z0 && z <= b.z1;
}

template <class T>
float at(const Volume<T>& v, long x, long y, long z) {
  return static_cast<float>(v.at(int(x), int(y), int(z)));
}

// Trilinear taps of one axis: floor, one back at the upper bound unless the extent is 1.
// The fraction is the coordinate in single minus the index in single.
void linearTaps(double u, int lo, int hi, long* i0, long* i1, float* f) {
  long i = static_cast<long>(std::floor(u));
  // At the upper bound the pair moves back one so that i + 1 stays in the box: with lo = 0, hi = 9
  // and u = 9 the taps are 8 and 9 with fraction 1. With extent 1 both taps are the same sample.
  if (lo != hi && i == hi) i = hi - 1;
  *i0 = i;
  *i1 = lo == hi ? i : i + 1;
  *f = static_cast<float>(u) - static_cast<float>(i);
}

template <class T>
float trilinear32(const Volume<T>& s, const RemapBox& b, double x, double y, double z) {
  long x0, x1, y0, y1, z0, z1;
  float fx, fy, fz;
  linearTaps(x, b.x0, b.x1, &x0, &x1, &fx);
  linearTaps(y, b.y0, b.y1, &y0, &y1, &fy);
  linearTaps(z, b.z0, b.z1, &z0, &z1, &fz);
  const float a00 = at(s, x0, y0, z0) * (1.0f - fx) + at(s, x1, y0, z0) * fx;
  const float a10 = at(s, x0, y1, z0) * (1.0f - fx) + at(s, x1, y1, z0) * fx;
  const float a01 = at(s, x0, y0, z1) * (1.0f - fx) + at(s, x1, y0, z1) * fx;
  const float a11 = at(s, x0, y1, z1) * (1.0f - fx) + at(s, x1, y1, z1) * fx;
  const float b0 = a00 * (1.0f - fy) + a10 * fy;
  const float b1 = a01 * (1.0f - fy) + a11 * fy;
  return b0 * (1.0f - fz) + b1 * fz;
}

float lookup(const std::array<float, 208>& t, float d) {
  // Capping d at 2 gives at most s = 200, so the reads stop at t[201]; entries from 200 on are
  // zero. For d = 0.5 the result is t[50].
  const float s = (d < 2.0f ? d : 2.0f) * 100.0f;
  const int j = static_cast<int>(s);
  return t[j] + (t[j + 1] - t[j]) * (s - static_cast<float>(j));
}

// Sample indices and weights of one axis. inner is true when the four indices are consecutive,
// with none repeated at an edge.
struct CubicTaps {
  long idx[4];
  float w[4];
  bool inner;
};

CubicTaps cubicTaps(const std::array<float, 208>& t, double u, int hi) {
  CubicTaps c;
  const long i = static_cast<long>(std::floor(u));
  const float f = static_cast<float>(u) - static_cast<float>(i);
  const float offsets[4] = {-1.0f, 0.0f, 1.0f, 2.0f};
  for (int k = 0; k < 4; ++k) c.w[k] = lookup(t, std::fabs(-f + offsets[k]));
  c.inner = false;
  // Near an edge the missing neighbours repeat the nearest existing sample, while the weights stay
  // as they are. i == hi happens only for u exactly on the upper bound, because accepted has
  // already turned away larger values.
  if (i == 0) {
    c.idx[0] = 0, c.idx[1] = 0, c.idx[2] = 1, c.idx[3] = 2;
  } else if (i == hi - 1) {
    c.idx[0] = i - 1, c.idx[1] = i, c.idx[2] = i + 1, c.idx[3] = i + 1;
  } else if (i == hi) {
    c.idx[0] = i - 1, c.idx[1] = i, c.idx[2] = i, c.idx[3] = i;
  } else {
    for (int k = 0; k < 4; ++k) c.idx[k] = i - 1 + k;
    c.inner = true;
  }
  return c;
}

template <class T>
T cubic(const Volume<T>& s, const RemapBox& b, int code, double x, double y, double z) {
  const auto& t = remap_cubic_table(code);
  const CubicTaps cx = cubicTaps(t, x, b.x1), cy = cubicTaps(t, y, b.y1), cz = cubicTaps(t, z, b.z1);
  // One edge tap on one axis is enough to switch the whole voxel to left-to-right sums and, for
  // integers, to the other rounding.
  const bool inner = cx.inner && cy.inner && cz.inner;
  float S[4];
  for (int k = 0; k < 4; ++k) {
    float R[4];
    for (int j = 0; j < 4; ++j) {
      float e[4];
      for (int q = 0; q < 4; ++q) e[q] = at(s, cx.idx[q], cy.idx[j], cz.idx[k]) * cx.w[q];
      R[j] = inner ? (e[0] + e[1]) + (e[2] + e[3]) : ((e[0] + e[1]) + e[2]) + e[3];
    }
    float p[4];
    for (int j = 0; j < 4; ++j) p[j] = R[j] * cy.w[j];
    S[k] = inner ? (p[0] + p[1]) + (p[2] + p[3]) : ((p[0] + p[1]) + p[2]) + p[3];
  }
  float p[4];
  for (int k = 0; k < 4; ++k) p[k] = S[k] * cz.w[k];
  const float total = inner ? (p[0] + p[2]) + (p[1] + p[3]) : ((p[0] + p[1]) + p[2]) + p[3];
  if constexpr (std::is_same_v<T, float>) {
    return total;
  } else {
    const double hi = std::is_same_v<T, uint8_t> ? 255.0 : 65535.0;
    double v;
    // A total of 2.5 gives 2 on this branch and 3 on the other, where 0.5000001 is added before
    // truncation. The clamp follows because negative weights can push the total out of range.
    if (inner) v = std::nearbyint(double(total));                 // ties to even
    else v = std::trunc(double(total) + 0.5000001);
    return static_cast<T>(v < 0 ? 0.0 : (v > hi ? hi : v));
  }
}

std::array<float, 208> makeTable(int code) {
  std::array<float, 208> t{};
  // Stops before 200 so that the rest keeps the zeros of the initialiser, which lookup reads at d
  // = 2.
  for (int i = 0; i < 200; ++i) t[i] = static_cast<float>(remap_cubic_kernel(code, i / 100.0L));
  return t;
}

}  // namespace

long double remap_cubic_kernel(int code, long double d) {
  if (d >= 2) return 0;
  if (code == 4) {
    if (d < 1) return d * d * d / 2 - d * d - d / 2 + 1;
    return -d * d * d / 6 + d * d - 11 * d / 6 + 1;
  }
  // The remaining codes share one two-parameter cubic: code 5 takes (1, 0), code 6 (0, 0.5) and
  // code 7 (0.5, 0.3). At d = 0 the value is (6 - 2B) / 6, so 2/3 for code 5 and 1 for code 6.
  const long double B = code == 5 ? 1 : (code == 6 ? 0 : 0.5L);
  const long double C = code == 5 ? 0 : (code == 6 ? 0.5L : 0.3L);
  if (d < 1) return ((12 - 9 * B - 6 * C) * d * d * d + (-18 + 12 * B + 6 * C) * d * d + (6 - 2 * B)) / 6;
  return ((-B - 6 * C) * d * d * d + (6 * B + 30 * C) * d * d + (-12 * B - 48 * C) * d +
          (8 * B + 24 * C)) / 6;
}

const std::array<float, 208>& remap_cubic_table(int code) {
  // Built once, on the first call; the index code - 4 requires a code from 4 to 7.
  static const std::array<float, 208> tables[4] = {makeTable(4), makeTable(5), makeTable(6),
                                                   makeTable(7)};
  return tables[code - 4];
}

template <class T>
bool ref_volume_voxel(const Volume<T>& src, const RemapBox& box, int code, double x, double y,
                      double z, T* out) {
  if (!accepted(box, x, y, z)) return false;
  // Rounding halves to even relies on the default rounding mode: 2.5 goes to 2, 3.5 to 4. The
  // bounds are integers, so an accepted point cannot round out of the box.
  if (code == 1) {
    *out = src.at(int(std::nearbyint(x)), int(std::nearbyint(y)), int(std::nearbyint(z)));
  } else if (code == 2) {
    const float r = trilinear32(src, box, x, y, z);
    if constexpr (std::is_same_v<T, float>) *out = r;
    else *out = static_cast<T>(std::nearbyint(r));
  } else {
    *out = cubic(src, box, code, x, y, z);
  }
  return true;
}

template <class T>
bool ref_remap_trilinear_double(const Volume<T>& s, const RemapBox& b, float x, float y, float z,
                                double* out) {
  if (!accepted(b, x, y, z)) return false;
  long i[3][2];
  float f[3];
  linearTaps(x, b.x0, b.x1, &i[0][0], &i[0][1], &f[0]);
  linearTaps(y, b.y0, b.y1, &i[1][0], &i[1][1], &f[1]);
  linearTaps(z, b.z0, b.z1, &i[2][0], &i[2][1], &f[2]);
  double sum = 0;
  for (int c = 0; c < 8; ++c) {
    // The bits of c pick the corner: c = 5 means upper x, lower y, upper z.
    const int a = c & 1, bb = (c >> 1) & 1, cc = c >> 2;
    const double w = (a ? f[0] : 1.0 - f[0]) * (bb ? f[1] : 1.0 - f[1]) * (cc ? f[2] : 1.0 - f[2]);
    sum += w * double(s.at(int(i[0][a]), int(i[1][bb]), int(i[2][cc])));
  }
  *out = sum;
  return true;
}

#define ZREF_REMAP_INSTANTIATE(T)                                                             \
  template bool ref_volume_voxel<T>(const Volume<T>&, const RemapBox&, int, double, double,   \
                                    double, T*);                                              \
  template bool ref_remap_trilinear_double<T>(const Volume<T>&, const RemapBox&, float, float, \
                                              float, double*);
ZREF_REMAP_INSTANTIATE(uint8_t)
ZREF_REMAP_INSTANTIATE(uint16_t)
ZREF_REMAP_INSTANTIATE(float)

}  // namespace zref
