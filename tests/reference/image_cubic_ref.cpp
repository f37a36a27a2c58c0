/*
 * Computes expected output rows for cubic and Catmull-Rom interpolation, plus a log of what was
 * written. refCubicRow walks the coordinate maps and sends a finite point inside the region to the
 * Lagrange or Catmull-Rom routine, and a point in the one-pixel band around it to a blend with the
 * old destination value. The interpolating routines choose a tap window, build weights per axis,
 * sum along rows and then across them, convert, store and append a RefWrite per channel. The order
 * of the floating-point operations is part of the result, so algebraically equal rewrites can
 * change the last bits.
 */
#include "reference/image_cubic_ref.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zref {

// Nothing is bounds-checked here, so callers clamp col and row first. The row offset is in bytes
// and the column offset in elements, and memcpy allows rows whose step leaves elements unaligned.
template <class T>
double RefImage<T>::at(int c, long col, long row) const {
  const char* p = reinterpret_cast<const char*>(chan[c]) + row * srcStep;
  T v;
  std::memcpy(&v, p + col * pixStep * long(sizeof(T)), sizeof(T));
  return double(v);
}

// k is the distance from the first tap in 1/512 pixel, 0 to 1536. At k = 512 the point sits on the
// second tap and the result is {0, 16384}; at k = 768, halfway between the middle taps, it is
// {-1024, 9216}.
void refCubicQ14(int k, int out[2]) {
  // 16384 W0(k / 512) = -(k - 512)(k - 1024)(k - 1536) / 49152, 16384 W1 = k (k - 1024)(k - 1536) /
  // 16384; round num / den to nearest by comparing twice the remainder with the denominator.
  auto roundFrac = [](long long num, long long den) {
    long long q = num / den, r = num % den;  // truncated
    // C++ division truncates toward zero, so a negative remainder is moved to floor form before
    // the half test. An exact half stays on the lower integer: -3 / 2 gives q = -2, r = 1, and 2 >
    // 2 fails, leaving -2.
    if (r < 0) {
      q -= 1;
      r += den;
    }  // floor
    if (2 * r > den) q += 1;
    return int(q);
  };
  const long long a = k - 512, b = k - 1024, c = k - 1536;
  out[0] = roundFrac(-a * b * c, 49152);
  out[1] = roundFrac(k * b * c, 16384);
}

namespace {

template <class T>
constexpr bool isInt = std::is_integral_v<T>;

template <class T>
double lo() {
  return double(std::numeric_limits<T>::lowest());
}
template <class T>
double hi() {
  return double(std::numeric_limits<T>::max());
}

// Default conversion: nearest even, saturated.
template <class T>
T convNearest(double v) {
  if constexpr (isInt<T>) {
    double r = std::nearbyint(v);
    // Clamping comes before the cast because converting an out-of-range double to an integer type
    // is undefined.
    if (r < lo<T>()) r = lo<T>();
    if (r > hi<T>()) r = hi<T>();
    return T(r);
  } else {
    return T(v);
  }
}

// First of four taps for a point whose truncated coordinate is t, shifted so that taps 0 to last
// are not exceeded. With last = 9, t = 0 gives 0 and t = 9 gives 6. The outer max wins for a small
// image, so last must be at least 3 for the whole window to fit.
long clampWindow(long t, long last) { return std::max(0L, std::min(t - 1, last - 3)); }

// d is measured from the second tap: 0 to 1 in the middle of the image, but down to -1 or up to 2
// where clampWindow shifted the window. d = 0 gives 0, 1, 0, 0 and d = 0.5 gives -0.0625, 0.5625,
// 0.5625, -0.0625.
template <class C>
void weightsGeneric(C d, C w[4]) {
  C d2 = d * d;
  C a = C(0.5) - d / C(6);
  w[0] = d2 * a - d / C(3);
  w[1] = (d2 - C(1)) * (d / C(2) - C(1));
  w[2] = (d / C(2)) * (d - d2) + d;
  w[3] = (d2 - C(1)) * (d / C(6));
}

// The same polynomials as weightsGeneric, expanded by powers of d. The grouping (cubic + square) +
// (linear + constant) rounds differently in float, which is why both forms exist side by side.
void weightsCoef(float d, float w[4]) {
  const float c3[4] = {-1.0f / 6.0f, 0.5f, -0.5f, 1.0f / 6.0f};
  const float c2[4] = {0.5f, -1.0f, 0.5f, 0.0f};
  const float c1[4] = {-1.0f / 3.0f, -0.5f, 1.0f, -1.0f / 6.0f};
  const float c0[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  float dd = d * d;
  float ddd = dd * d;
  for (int k = 0; k < 4; ++k) {
    float a = c3[k] * ddd;
    float b = c2[k] * dd;
    float e = c1[k] * d + c0[k];
    w[k] = (a + b) + e;
  }
}

// Lagrange weights in double from the product forms, for the exact value of a point.
void weightsExact(double d, double w[4]) {
  w[0] = -d * (d - 1) * (d - 2) / 6;
  w[1] = (d + 1) * (d - 1) * (d - 2) / 2;
  w[2] = -(d + 1) * d * (d - 2) / 2;
  w[3] = (d + 1) * d * (d - 1) / 6;
}

// Samples are converted to C before multiplying, so the same loop gives the working-precision
// value with C = T's coordinate type and the logged value with C = double.
template <class T, class C>
C windowSum(const RefImage<T>& s, int c, long sx, long sy, const C wx[4], const C wy[4]) {
  C acc = 0;
  for (int j = 0; j < 4; ++j) {
    C row = 0;
    for (int k = 0; k < 4; ++k) row = row + C(s.at(c, sx + k, sy + j)) * wx[k];
    acc = acc + row * wy[j];
  }
  return acc;
}

// ---- Lagrange ---------------------------------------------------------------------------------

template <class T, class C>
void lagrangePoint(CubicKind kind, const RefImage<T>& s, const RefDest<T>& d, int i, C x, C y,
                   int xLast, int yLast, std::vector<RefWrite>& log) {
  const long sx = clampWindow(long(std::trunc(double(x))), xLast);
  const long sy = clampWindow(long(std::trunc(double(y))), yLast);
  if (kind == CubicKind::LagrangeQ14) {
    auto index = [](float u) {
      // Coordinates relative to the first tap run from 0 to 3, which maps to 0 to 1536. The clamp
      // keeps a point outside that span on an end tap.
      float k = std::nearbyint(512.0f * u);
      return int(std::min(1536.0f, std::max(0.0f, k)));
    };
    auto weights = [](int k, int w[4]) {
      int e[2], m[2];
      refCubicQ14(k, e);
      refCubicQ14(1536 - k, m);
      // The last two weights come from the mirrored index, since the kernel is symmetric: the
      // third weight at k equals the second at 1536 - k.
      w[0] = e[0], w[1] = e[1], w[2] = m[1], w[3] = m[0];
    };
    int a[4], b[4];
    weights(index(float(x) - float(sx)), a);
    weights(index(float(y) - float(sy)), b);
    for (int c = 0; c < s.nCh; ++c) {
      long long acc = 0;
      for (int j = 0; j < 4; ++j) {
        long long row = 0;
        for (int k = 0; k < 4; ++k) row += (long long)s.at(c, sx + k, sy + j) * a[k];
        // Weights carry 14 fraction bits per axis. Dropping 8 after the row pass leaves 20 in acc,
        // hence the divisor 1048576 below with half of it added first. A flat 200 at a point on a
        // tap gives 3276800, then 12800, then 209715200, then 200. Floor matters because negative
        // weights can make a row sum negative.
        acc += (long long)std::floor(double(row) / 256.0) * b[j];
      }
      long long v = (long long)std::floor((double(acc) + 524288.0) / 1048576.0);
      v = std::min(255LL, std::max(0LL, v));
      d.chan[c][long(i) * d.pixStep] = T(v);
      log.push_back({i, c, double(v), false});
    }
    return;
  }
  const C dx = (x - C(sx)) - C(1), dy = (y - C(sy)) - C(1);
  C wx[4], wy[4];
  // The coefficient form applies to float coordinates; with double ones LagrangeCoef also takes
  // the generic weights.
  if constexpr (std::is_same_v<C, float>) {
    if (kind == CubicKind::LagrangeCoef) {
      weightsCoef(dx, wx);
      weightsCoef(dy, wy);
    } else {
      weightsGeneric(dx, wx);
      weightsGeneric(dy, wy);
    }
  } else {
    weightsGeneric(dx, wx);
    weightsGeneric(dy, wy);
  }
  double ex[4], ey[4];
  // The logged value subtracts in double from the original coordinate, so it does not inherit the
  // rounding of dx and dy.
  weightsExact(double(x) - double(sx) - 1, ex);
  weightsExact(double(y) - double(sy) - 1, ey);
  for (int c = 0; c < s.nCh; ++c) {
    const C v = windowSum<T, C>(s, c, sx, sy, wx, wy);
    d.chan[c][long(i) * d.pixStep] = convNearest<T>(double(v));
    log.push_back({i, c, windowSum<T, double>(s, c, sx, sy, ex, ey), true});
  }
}

// ---- Catmull-Rom ------------------------------------------------------------------------------

template <class C>
void crInteriorWeights(C t, C w[4]) {
  w[0] = -(((t - C(1)) * (C(0.5) * t)) * (t - C(1)));
  w[1] = ((t * t) * C(3) - C(5) * t) * (C(0.5) * t) + C(1);
  w[2] = ((C(4) * t - (t * t) * C(3)) + C(1)) * (C(0.5) * t);
  w[3] = ((t - C(1)) * (C(0.5) * t)) * t;
}

// Border weights in double, grouped differently from crInteriorWeights. For a float fraction the
// square in w[0] is rounded to single precision before widening, so that term differs slightly
// from the double case.
template <class F>
void crHelperWeights(F f, double w[4]) {
  const double t = double(f);
  if constexpr (std::is_same_v<F, float>) {
    const float sq = f * f;
    w[0] = ((-0.5 * t) * t - 0.5) * t + double(sq);
  } else {
    w[0] = (((-0.5 * t) * t + t) - 0.5) * t;
  }
  w[1] = ((1.5 * t - 2.5) * t) * t + 1.0;
  w[2] = (((-1.5 * t) * t + 2.0 * t) + 0.5) * t;
  w[3] = ((t * t - t) * t) * 0.5;
}

void crExactWeights(double t, double w[4]) {
  w[0] = -0.5 * t * t * t + t * t - 0.5 * t;
  w[1] = 1.5 * t * t * t - 2.5 * t * t + 1;
  w[2] = -1.5 * t * t * t + 2 * t * t + 0.5 * t;
  w[3] = 0.5 * t * t * t - 0.5 * t * t;
}

template <class T>
T crConvert(double v) {
  if constexpr (std::is_same_v<T, double>) {
    return v;
  } else if constexpr (std::is_same_v<T, float>) {
    // Results below the smallest normal float become zero instead of denormals.
    if (v < 0x1p-126 && v > -0x1p-126) return 0.0f;
    return float(v);
  } else {
    if (v > hi<T>()) return T(hi<T>());
    if (v < lo<T>()) return T(lo<T>());
    // Halves go up here, unlike in convNearest: 2.5 becomes 3 on the border and 2 in the interior.
    return T(std::floor(v + 0.5));
  }
}

int clampTap(long v, int n) {
  if (v < 0) v = 0;
  if (v >= n) v = n - 1;
  return int(v);
}

template <class T, class C>
void crPoint(const RefImage<T>& s, const RefDest<T>& d, bool planar, int i, C x, C y, int xLast,
             int yLast, std::vector<RefWrite>& log) {
  // The small bias affects the index but not the fraction. A float x of 0.99999994 yields ix = 1
  // and a fraction of about -6e-8, so fx can be slightly negative.
  const C bx = x + C(1e-7), by = y + C(1e-7);
  const long ix = long(std::trunc(double(bx))), iy = long(std::trunc(double(by)));
  const C fx = x - C(ix), fy = y - C(iy);
  // All taps ix - 1 to ix + 2 must lie in 0 to xLast. With xLast = 9 this accepts ix from 1 to 7;
  // other points repeat edge pixels through clampTap.
  if (ix >= 1 && iy >= 1 && ix < xLast - 1 && iy < yLast - 1) {
    C wx[4], wy[4];
    crInteriorWeights(fx, wx);
    crInteriorWeights(fy, wy);
    double ex[4], ey[4];
    crExactWeights(double(fx), ex);
    crExactWeights(double(fy), ey);
    for (int c = 0; c < s.nCh; ++c) {
      const C v = windowSum<T, C>(s, c, ix - 1, iy - 1, wx, wy);
      d.chan[c][long(i) * d.pixStep] = convNearest<T>(double(v));
      log.push_back({i, c, windowSum<T, double>(s, c, ix - 1, iy - 1, ex, ey), true});
    }
    return;
  }
  int cols[4], rows[4];
  for (int k = 0; k < 4; ++k) {
    cols[k] = clampTap(ix - 1 + k, xLast + 1);
    rows[k] = clampTap(iy - 1 + k, yLast + 1);
  }
  for (int c = 0; c < s.nCh; ++c) {
    double ex = 0;
    d.chan[c][long(i) * d.pixStep] = refCRBorder<T, C>(s, c, cols, rows, fx, fy, planar, &ex);
    log.push_back({i, c, ex, false});
  }
}

// ---- smooth-edge band -------------------------------------------------------------------------

template <class T, class C>
void bandPoint(const RefImage<T>& s, const RefDest<T>& d, bool planar, int i, C x, C y, int x0,
               int y0, int x1, int y1, std::vector<RefWrite>& log) {
  const double xd = double(x), yd = double(y);
  long col, row;
  C ox = 0, oy = 0;
  bool bx = true, by = true;
  if (xd < x0)
    col = x0, ox = C(x0) - x;
  else if (xd > x1)
    col = x1, ox = x - C(x1);
  else
    col = long(std::trunc(xd)), bx = false;
  if (yd < y0)
    row = y0, oy = C(y0) - y;
  else if (yd > y1)
    row = y1, oy = y - C(y1);
  else
    row = long(std::trunc(yd)), by = false;
  // w is the share of the old destination value. A point 0.25 outside on one axis keeps 0.25 of
  // it; 0.25 outside on both keeps 1 - 0.75 * 0.75 = 0.4375.
  C w;
  if (bx && by) {
    const C a = C(1) - ox;
    const C b = C(1) - oy;
    w = C(1) - a * b;
  } else {
    w = bx ? ox : oy;
  }
  for (int c = 0; c < s.nCh; ++c) {
    const double S = s.at(c, col, row);
    T* p = &d.chan[c][long(i) * d.pixStep];
    const double D = double(*p);
    double out;
    // With S = 10, D = 13 and w = 0.25 the blend is 10.75: planar integer data stores 10, packed
    // data stores 11. The planar log entry holds the value after truncation, the other one before
    // conversion.
    if (isInt<T> && planar) {
      const float v = float(long(D) - long(S)) * float(w) + float(S);
      out = std::trunc(double(v));
      *p = T(out);
    } else {
      const C v = C(S) + (C(D) - C(S)) * w;
      *p = convNearest<T>(double(v));
      out = double(v);
    }
    log.push_back({i, c, out, false});
  }
}

}  // namespace

template <class T, class F>
T refCRBorder(const RefImage<T>& s, int c, const int cols[4], const int rows[4], F fx, F fy,
              bool planeOrder, double* exact) {
  double wx[4], wy[4];
  crHelperWeights(fx, wx);
  crHelperWeights(fy, wy);
  double r[4];
  for (int j = 0; j < 4; ++j) {
    double acc = s.at(c, cols[0], rows[j]) * wx[0];
    for (int k = 1; k < 4; ++k) acc = acc + s.at(c, cols[k], rows[j]) * wx[k];
    r[j] = acc;
  }
  // Both orders add the same four products, but double addition is not associative, so the last
  // bits may differ.
  const double v = planeOrder ? ((r[0] * wy[0] + r[1] * wy[1]) + r[2] * wy[2]) + r[3] * wy[3]
                              : ((r[3] * wy[3] + r[0] * wy[0]) + r[1] * wy[1]) + r[2] * wy[2];
  if (exact) *exact = v;
  return crConvert<T>(v);
}

template <class T, class Coord>
std::vector<RefWrite> refCubicRow(CubicKind kind, bool smooth, const RefImage<T>& s,
                                  const RefDest<T>& d, const Coord* xm, const Coord* ym, int width,
                                  int x0, int y0, int x1, int y1, int xLast, int yLast) {
  std::vector<RefWrite> log;
  const bool planar = s.planar;
  for (int i = 0; i < width; ++i) {
    const Coord x = xm[i], y = ym[i];
    const double xd = double(x), yd = double(y);
    // Points with a NaN or infinite coordinate, like those outside the region and band, leave the
    // destination untouched and add no log entry.
    if (!(std::isfinite(xd) && std::isfinite(yd))) continue;
    const bool inside = xd >= x0 && xd <= x1 && yd >= y0 && yd <= y1;
    if (!inside) {
      const bool wide = xd >= x0 - 1.0 && xd <= x1 + 1.0 && yd >= y0 - 1.0 && yd <= y1 + 1.0;
      if (smooth && wide) bandPoint<T, Coord>(s, d, planar, i, x, y, x0, y0, x1, y1, log);
      continue;
    }
    if (kind == CubicKind::CatmullRom)
      crPoint<T, Coord>(s, d, planar, i, x, y, xLast, yLast, log);
    else
      lagrangePoint<T, Coord>(kind, s, d, i, x, y, xLast, yLast, log);
  }
  return log;
}

// The templates are defined in this source file, so a new element type needs a line below before
// other files can link against it.
#define ZREF_CUBIC_INSTANTIATE(T, C)                                                            \
  template struct RefImage<T>;                                                                  \
  template std::vector<RefWrite> refCubicRow<T, C>(CubicKind, bool, const RefImage<T>&,         \
                                                   const RefDest<T>&, const C*, const C*, int,  \
                                                   int, int, int, int, int, int);               \
  template T refCRBorder<T, C>(const RefImage<T>&, int, const int[4], const int[4], C, C, bool, \
                               double*);

ZREF_CUBIC_INSTANTIATE(uint8_t, float)
ZREF_CUBIC_INSTANTIATE(uint16_t, float)
ZREF_CUBIC_INSTANTIATE(int16_t, float)
ZREF_CUBIC_INSTANTIATE(float, float)
ZREF_CUBIC_INSTANTIATE(double, double)

}  // namespace zref
