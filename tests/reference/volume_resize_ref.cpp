// Per-pixel reference of the volume resize, written from the formulas of each kind and class.
#include "reference/volume_resize_ref.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zref {
namespace {

int clampi(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Truncation toward zero, clamped to [0, hi].
template <class F>
int truncTo(F v, F hi) {
  // Written as a negated comparison so that NaN also yields 0; both limits come before the cast,
  // so int(v) gets a value that fits.
  if (!(v > F(0))) return 0;
  if (v >= hi) return int(hi);
  return int(v);
}
// The border rounding of integer results: + 0.5000001 in double, then truncation.
int roundBorder(float v, int hi) { return truncTo(double(v) + 0.5000001, double(hi)); }

template <class T>
constexpr int maxOf() {
  return std::is_same_v<T, uint8_t> ? 255 : 65535;
}

// Cubic kernels as written: k(d) in double, stored as float.
double kernelAt(int code, double d) {
  // Codes 4 and 6 are 1 at d = 0 and 0 at d = 1, so they reproduce the samples; code 5 gives 2/3
  // and 1/6 there and smooths. Codes outside 4 to 6 take the last form.
  if (d >= 2.0) return 0.0;
  const bool near = d < 1.0;
  switch (code) {
    case 4:
      return near ? ((0.5 * d * d - d) - 0.5) * d + 1.0
                  : ((-0.16666666666666666 * d * d + d) - 1.8333333333333333) * d + 1.0;
    case 5:
      return near ? (0.5 * d * d - d) * d + 0.6666666666666666
                  : (-0.16666666666666666 * d * d + d) * d + ((1.3333333333333333 - d) - d);
    case 6:
      return near ? ((1.5 * d - 2.5) * d) * d + 1.0 : ((-0.5 * d + 2.5) * d - 4.0) * d + 2.0;
    default:
      return near ? ((0.95 * d - 1.7) * d) * d + 0.8333333333333334
                  : ((-0.38333333333333336 * d + 2.0) * d - 3.4) * d + 1.8666666666666667;
  }
}

// Per-axis taps for one destination box. Entry j belongs to destination coordinate box start + j,
// so the pixel functions take indices relative to the box.
struct Ctx {
  int srcW, srcH, srcD;
  ZvqrVolumeBox box;
  std::vector<AxisTap> ax, ay, az;
  int code;
};

Ctx makeCtx(int srcW, int srcH, int srcD, const ResizeParams& p, const ZvqrVolumeBox& box) {
  Ctx c{srcW, srcH, srcD, box, {}, {}, {}, p.interpolation};
  c.ax = ref_axis(p.xFactor, p.xShift, box.x, box.width, srcW, p.interpolation);
  c.ay = ref_axis(p.yFactor, p.yShift, box.y, box.height, srcH, p.interpolation);
  c.az = ref_axis(p.zFactor, p.zShift, box.z, box.depth, srcD, p.interpolation);
  return c;
}

// Source element with every coordinate clamped into the volume.
template <class T>
float S(const Volume<T>& v, int x, int y, int z) {
  return float(v.at(clampi(x, 0, v.width - 1), clampi(y, 0, v.height - 1), clampi(z, 0, v.depth - 1)));
}
template <class T>
int Si(const Volume<T>& v, int x, int y, int z) {
  return int(v.at(clampi(x, 0, v.width - 1), clampi(y, 0, v.height - 1), clampi(z, 0, v.depth - 1)));
}

// ---- linear -----------------------------------------------------------------------------------

// The two taps and the weight of a linear border pixel on source plane z: a top or bottom row
// interpolates along x on row 0 or the last row, a left or right column of a middle row along y
// on column 0 or the last column.
struct LinTaps {
  int x0, y0, x1, y1;
  const AxisTap* t;
};
LinTaps borderTaps(const Ctx& c, const AxisTap& X, const AxisTap& Y) {
  // Rows are tested first, so corner pixels are treated as part of the top or bottom row.
  if (Y.s < 0 || Y.s >= c.srcH - 1) {
    const int r = Y.s < 0 ? 0 : c.srcH - 1;
    int a, b;
    // Past either end both taps are the same column, which makes the weight irrelevant: with srcW
    // = 10, X.i = 9 gives 9 and 9, X.i = 8 gives 8 and 9.
    if (X.i < 0) a = b = 0;
    else if (X.i > c.srcW - 2) a = b = c.srcW - 1;
    else a = X.i, b = X.i + 1;
    return {a, r, b, r, &X};
  }
  const int col = X.s < 0 ? 0 : c.srcW - 1;
  return {col, Y.i, col, Y.i + 1, &Y};
}

template <class T>
T linPixel(const Ctx& c, const Volume<T>& v, int jx, int jy, int jz) {
  constexpr bool is8 = std::is_same_v<T, uint8_t>;
  constexpr bool is16 = std::is_same_v<T, uint16_t>;
  const AxisTap &X = c.ax[jx], &Y = c.ay[jy], &Z = c.az[jz];
  const bool border = X.s < 0 || X.s >= c.srcW - 1 || Y.s < 0 || Y.s >= c.srcH - 1;
  // Outside the span from the first to the last plane only the nearest plane counts. A volume of
  // depth 1 always lands here.
  const bool single = Z.s < 0 || Z.s >= c.srcD - 1;
  const int z0 = single ? (Z.s < 0 ? 0 : c.srcD - 1) : Z.i;

  if (border) {
    const LinTaps tp = borderTaps(c, X, Y);
    // per-plane border value of plane z (8u: 8-bit integer; else float)
    auto planeVal = [&](int z) -> float {
      if constexpr (is8) {
        const int w = tp.t->w14;
        // Weights are fractions of 16384, and 8192 is half a unit before the shift. Taps 100 and
        // 200 with w = 4096 give 2048000 + 8192, shifted to 125.
        return float((Si(v, tp.x0, tp.y0, z) * (16384 - w) + Si(v, tp.x1, tp.y1, z) * w + 8192) >> 14);
      } else {
        const float f = tp.t->f;
        return (1.0f - f) * S(v, tp.x0, tp.y0, z) + f * S(v, tp.x1, tp.y1, z);
      }
    };
    if (single) {
      if constexpr (is8) {
        return T(planeVal(z0));
      } else if constexpr (is16) {
        // The form p0 + (p1 - p0) f used here and the (1 - f) p0 + f p1 of planeVal agree in exact
        // arithmetic but not always in float, so merging them can change results.
        const int p0 = Si(v, tp.x0, tp.y0, z0), p1 = Si(v, tp.x1, tp.y1, z0);
        return T(roundBorder(float(p0) + float(p1 - p0) * tp.t->f, 65535));
      } else {
        const float p0 = S(v, tp.x0, tp.y0, z0), p1 = S(v, tp.x1, tp.y1, z0);
        return p0 + (p1 - p0) * tp.t->f;
      }
    }
    const float b0 = planeVal(Z.i), b1 = planeVal(Z.i + 1);
    if constexpr (is8) {
      const int w = Z.w14;
      // The plane values are already whole numbers, so 8-bit border pixels between two planes are
      // rounded twice.
      return T((int(b1) * w + int(b0) * (16384 - w) + 8192) >> 14);
    } else {
      const float g = Z.f * b1 + (1.0f - Z.f) * b0;
      if constexpr (is16) return T(roundBorder(g, 65535));
      else return g;
    }
  }

  // inner pixel: rows, then columns, then planes
  if constexpr (is8) {
    auto R = [&](int y, int z) {
      // Shifting by 8 instead of 14 keeps 6 fractional bits. With the 14 bits of the next weight
      // that makes 20, hence the final shift by 20 and its half, 524288. A constant 100 becomes
      // 6400 here and 100 again at the end.
      return (Si(v, X.i, y, z) * (16384 - X.w14) + Si(v, X.i + 1, y, z) * X.w14 + 128) >> 8;
    };
    if (single) {
      const int r = (R(Y.i, z0) * (16384 - Y.w14) + R(Y.i + 1, z0) * Y.w14 + 524288) >> 20;
      return T(std::min(std::max(r, 0), 255));
    }
    // With two planes this blend returns to 6 fractional bits, so the plane blend can end with the
    // same shift by 20.
    auto Sl = [&](int z) { return (R(Y.i, z) * (16384 - Y.w14) + R(Y.i + 1, z) * Y.w14 + 8192) >> 14; };
    const int r = (Sl(Z.i) * (16384 - Z.w14) + Sl(Z.i + 1) * Z.w14 + 524288) >> 20;
    return T(std::min(std::max(r, 0), 255));
  } else {
    auto R = [&](int y, int z) {
      const float p0 = S(v, X.i, y, z), p1 = S(v, X.i + 1, y, z);
      return p0 + (p1 - p0) * X.f;
    };
    auto blend = [](float a, float b, float f) { return (1.0f - f) * a + f * b; };
    if (single) {
      const float r0 = R(Y.i, z0), r1 = R(Y.i + 1, z0);
      // Inner 16-bit pixels truncate whereas border ones round: 99.9 ends as 99 here and as 100
      // there.
      if constexpr (is16) return T(truncTo(r0 + (r1 - r0) * Y.f, 65535.0f));
      else return blend(r0, r1, Y.f);
    }
    const float s0 = blend(R(Y.i, Z.i), R(Y.i + 1, Z.i), Y.f);
    const float s1 = blend(R(Y.i, Z.i + 1), R(Y.i + 1, Z.i + 1), Y.f);
    const float g = blend(s0, s1, Z.f);
    if constexpr (is16) return T(truncTo(g, 65535.0f));
    else return g;
  }
}

// ---- cubic ------------------------------------------------------------------------------------

template <class T>
T cubPixel(const Ctx& c, const Volume<T>& v, int jx, int jy, int jz) {
  const AxisTap &X = c.ax[jx], &Y = c.ay[jy], &Z = c.az[jz];
  const float* x = X.cw;
  const float* y = Y.cw;
  const float* zw = Z.cw;
  const int W = c.srcW, H = c.srcH;
  // Top is decided before bottom and left before right, so on a very small source a pixel still
  // has one class per axis. An inner pixel has its 4 x 4 taps inside the plane, so the clamping in
  // S changes nothing for it.
  const bool top = Y.s < 1, bottom = !top && Y.s >= H - 2;
  const bool left = X.s < 1, right = !left && X.s >= W - 2;
  const bool inner = !top && !bottom && !left && !right;

  // row value of row r at this column, column taps clamped, products in pairs
  auto Hr = [&](int r, int z) {
    return (x[0] * S(v, X.i - 1, r, z) + x[1] * S(v, X.i, r, z)) +
           (x[2] * S(v, X.i + 1, r, z) + x[3] * S(v, X.i + 2, r, z));
  };
  auto planeVal = [&](int z) -> float {
    if (inner || bottom) {
      const float h0 = Hr(Y.i - 1, z), h1 = Hr(Y.i, z), h2 = Hr(Y.i + 1, z), h3 = Hr(Y.i + 2, z);
      return (y[0] * h0 + y[1] * h1) + (y[2] * h2 + y[3] * h3);
    }
    if (top) {
      // Weights of rows clamped to 0 are added before multiplying, which can round differently
      // from separate products. With Y.i = -1 the taps are rows -2 to 1: three weights fall on row
      // 0, the last on row 1.
      if (Y.i < 0) return Hr(0, z) * ((y[0] + y[1]) + y[2]) + Hr(1, z) * y[3];
      return (Hr(0, z) * (y[0] + y[1]) + Hr(1, z) * y[2]) + Hr(2, z) * y[3];
    }
    // left or right column of a middle row: columns collapsed per row, rows in pairs
    float cr[4];
    for (int q = 0; q < 4; ++q) {
      const int r = Y.i - 1 + q;
      if (X.s < 0) cr[q] = ((x[0] + x[1]) + x[2]) * S(v, 0, r, z) + x[3] * S(v, 1, r, z);
      else if (left) cr[q] = ((x[0] + x[1]) * S(v, 0, r, z) + x[2] * S(v, 1, r, z)) + x[3] * S(v, 2, r, z);
      else if (X.s >= W - 1)
        cr[q] = x[0] * S(v, W - 2, r, z) + ((x[1] + x[2]) + x[3]) * S(v, W - 1, r, z);
      else
        cr[q] = (x[0] * S(v, W - 3, r, z) + x[1] * S(v, W - 2, r, z)) + (x[2] + x[3]) * S(v, W - 1, r, z);
    }
    return (y[0] * cr[0] + y[1] * cr[1]) + (y[2] * cr[2] + y[3] * cr[3]);
  };
  float p[4];
  // Planes are clamped one by one, not folded: for srcD = 5 and Z.i = 4 they are 3, 4, 4, 4.
  for (int q = 0; q < 4; ++q) p[q] = planeVal(clampi(Z.i - 1 + q, 0, c.srcD - 1));
  const float r = (zw[0] * p[0] + zw[1] * p[1]) + (zw[2] * p[2] + zw[3] * p[3]);
  if constexpr (std::is_same_v<T, float>) {
    return r;
  } else {
    constexpr int hi = maxOf<T>();
    // inner looks at x and y only, so pixels near the first or last plane can still take the
    // truncating branch.
    return T(inner ? truncTo(r, float(hi)) : roundBorder(r, hi));
  }
}

template <class T>
T pixel(const Ctx& c, const Volume<T>& v, int jx, int jy, int jz) {
  if (c.code == 1) return v.at(c.ax[jx].i, c.ay[jy].i, c.az[jz].i);
  if (c.code == 2) return linPixel(c, v, jx, jy, jz);
  return cubPixel(c, v, jx, jy, jz);
}

}  // namespace

ZvqStatusCode ref_resize_box(ZvqrVolumeSize vol, const ResizeParams& p, ZvqrVolumeBox* box) {
  const ZvqrVolumeBox& s = p.srcVoi;
  if (s.x >= vol.width || s.y >= vol.height || s.z >= vol.depth) return zvqStatusWarnVoiOutside;
  const int o[3] = {s.x, s.y, s.z};
  const int m[3] = {std::min(s.width, vol.width - s.x), std::min(s.height, vol.height - s.y),
                    std::min(s.depth, vol.depth - s.z)};
  const double F[3] = {p.xFactor, p.yFactor, p.zFactor}, Sh[3] = {p.xShift, p.yShift, p.zShift};
  const int b[3] = {p.dstVoi.x, p.dstVoi.y, p.dstVoi.z};
  const int n[3] = {p.dstVoi.width, p.dstVoi.height, p.dstVoi.depth};
  int st[3], en[3];
  for (int a = 0; a < 3; ++a) {
    const double lo = std::min(std::max(o[a] * F[a] + Sh[a], double(b[a])), double(b[a]) + n[a]);
    const double hi = std::max(std::min((o[a] + m[a]) * F[a] + Sh[a], double(b[a]) + n[a]), double(b[a]));
    // An edge on a half goes outward: a start of 2.5 becomes 2, an end of 2.5 becomes 3. A source
    // of 5 at factor 0.5 without shift can therefore fill pixels 0 to 2.
    st[a] = int(lo + 0.4999999999);
    en[a] = int(hi + 0.5000000001);
    if (en[a] <= st[a]) return zvqStatusWarnDegenerate;
  }
  *box = {st[0], st[1], st[2], en[0] - st[0], en[1] - st[1], en[2] - st[2]};
  return zvqStatusOk;
}

std::vector<AxisTap> ref_axis(double factor, double shift, int start, int count, int n, int code) {
  const double inv = 1.0 / factor, off = (0.0 - shift) / factor;
  std::vector<AxisTap> t(size_t(std::max(count, 0)));
  for (int j = 0; j < count; ++j) {
    const int d = start + j;
    AxisTap& a = t[size_t(j)];
    if (code == 1) {
      // Nearest uses the coordinate without the half-sample offset and truncates it. The small
      // subtraction sends a position exactly between two samples to the lower one: factor 0.5
      // without shift and d = 0 give just under 1, so sample 0.
      const double s = off + inv * (d + 0.5) - 1e-10;
      a.s = s;
      a.i = clampi(int(s), 0, n - 1);
      continue;
    }
    // Maps the destination centre back to source sample positions. Factor 2 without shift takes d
    // = 0 to -0.25, so i = -1 and f = 0.75. i stays unclamped, as the pixel functions use its sign
    // to recognise the border.
    a.s = (off - 0.5) + inv * (0.5 + d);
    a.i = int(std::floor(a.s));
    a.f = float(a.s - a.i);
    // The 1e-7 keeps a product that falls just short of a whole number from losing a unit in the
    // cast.
    a.w14 = int(1e-7 + 16384.0 * (a.s - a.i));
    if (code >= 4) ref_cubic_weights(code, a.f, a.cw);
  }
  return t;
}

void ref_cubic_weights(int code, float t, float w[4]) {
  const float a = -1.0f - t;
  // For t = 0.25 the taps lie at -1.25, -0.25, 0.75 and 1.75; the sums are made in float before
  // kernelAt works in double.
  const float d[4] = {a, a + 1.0f, a + 2.0f, a + 3.0f};
  for (int q = 0; q < 4; ++q) w[q] = float(kernelAt(code, std::fabs(double(d[q]))));
}

template <class T>
ZvqStatusCode ref_resize(const Volume<T>& src, Volume<T>& dst, const ResizeParams& p) {
  ZvqrVolumeBox box;
  const ZvqStatusCode st = ref_resize_box({src.width, src.height, src.depth}, p, &box);
  if (st != zvqStatusOk) return st;
  const Ctx c = makeCtx(src.width, src.height, src.depth, p, box);
  // Only voxels of the box are written; the rest of dst keeps its contents.
  for (int k = 0; k < box.depth; ++k)
    for (int j = 0; j < box.height; ++j)
      for (int i = 0; i < box.width; ++i) dst.at(box.x + i, box.y + j, box.z + k) = pixel(c, src, i, j, k);
  return zvqStatusOk;
}

template <class T>
T ref_resize_pixel(const Volume<T>& src, const ResizeParams& p, int x, int y, int z) {
  ZvqrVolumeBox box;
  ref_resize_box({src.width, src.height, src.depth}, p, &box);
  // ref_axis places a tap by start + j alone, so a box of one voxel gives the taps that a full run
  // uses for this position.
  const ZvqrVolumeBox one{x, y, z, 1, 1, 1};
  const Ctx c = makeCtx(src.width, src.height, src.depth, p, one);
  return pixel(c, src, 0, 0, 0);
}

double ref_trilinear(const Volume<float>& v, const ResizeParams& p, int x, int y, int z) {
  const int d[3] = {x, y, z};
  const double F[3] = {p.xFactor, p.yFactor, p.zFactor}, Sh[3] = {p.xShift, p.yShift, p.zShift};
  const int n[3] = {v.width, v.height, v.depth};
  int i0[3], i1[3];
  double f[3];
  for (int a = 0; a < 3; ++a) {
    const double s = (0.5 + d[a]) / F[a] - Sh[a] / F[a] - 0.5;
    const double fl = std::floor(s);
    f[a] = s - fl;
    // Beyond an edge both taps clamp to the same sample, so their weights add up to 1 on it.
    i0[a] = clampi(int(fl), 0, n[a] - 1);
    i1[a] = clampi(int(fl) + 1, 0, n[a] - 1);
  }
  double r = 0;
  for (int q = 0; q < 8; ++q) {
    const int bx = q & 1, by = (q >> 1) & 1, bz = q >> 2;
    const double w = (bx ? f[0] : 1 - f[0]) * (by ? f[1] : 1 - f[1]) * (bz ? f[2] : 1 - f[2]);
    r += w * v.at(bx ? i1[0] : i0[0], by ? i1[1] : i0[1], bz ? i1[2] : i0[2]);
  }
  return r;
}

#define ZREF_INSTANTIATE(T)                                                                 \
  template ZvqStatusCode ref_resize<T>(const Volume<T>&, Volume<T>&, const ResizeParams&); \
  template T ref_resize_pixel<T>(const Volume<T>&, const ResizeParams&, int, int, int);
// The templates are defined in a source file, so each sample type used elsewhere needs its own
// line here.
ZREF_INSTANTIATE(uint8_t)
ZREF_INSTANTIATE(uint16_t)
ZREF_INSTANTIATE(float)
#undef ZREF_INSTANTIATE

}  // namespace zref
