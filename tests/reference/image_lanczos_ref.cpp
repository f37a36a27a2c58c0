/*
 * Computes expected rows for six-tap Lanczos interpolation and logs the value behind each write.
 * refL3Row skips non-finite points, sends those in the region to l3Point, and with smoothing on
 * blends those in the surrounding one-pixel band into the old destination. l3Point uses
 * single-precision table weights when the whole window fits, and otherwise clamps the taps and
 * goes through refL3Point and refL3Store in long double. Pixels are read through RefImage::at,
 * whose instantiations live with the cubic reference, so both must be linked together.
 */
#include "reference/image_lanczos_ref.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace zref {

namespace {

const long double kPiL = 3.141592653589793238462643383279502884L;

long double sincL(long double t) {
  // Avoids 0 / 0 at the centre, where the limit is 1.
  if (t == 0) return 1;
  return std::sin(kPiL * t) / (kPiL * t);
}

}  // namespace

// q is the argument of the window factor, normally d / 3. It is separate so that a caller can pass
// a quotient already rounded to float. The negated test also returns 0 for NaN.
long double refL3q(long double d, long double q) {
  if (!(d > -3 && d < 3)) return 0;
  return sincL(d) * sincL(q);
}

long double refL3(long double d) { return refL3q(d, d / 3); }

// Kernel samples at steps of 0.01, built once on first use. k is not checked and must lie in 0 to
// 303.
float refTblL3(int k) {
  static const std::vector<float> table = [] {
    std::vector<float> t(304, 0.0f);
    t[0] = 1.0f;
    for (int j = 1; j < 300; ++j)
      if (j % 100 != 0) t[size_t(j)] = float(refL3((long double)j / 100));
    return t;
  }();
  return table[size_t(k)];
}

namespace {

// Six long-double weights at d0 + j, normalised.
void helperWeights(double d0, bool doubleDist, long double w[6]) {
  long double s = 0;
  for (int j = 0; j < 6; ++j) {
    if (doubleDist) {
      const double d = d0 + j;
      w[j] = refL3(d);
    } else {
      const float d = float(d0) + float(j);
      w[j] = refL3q(d, float(d / 3.0f));
    }
    s += w[j];
  }
  for (int j = 0; j < 6; ++j) w[j] /= s;
}

// The table weight at d, each operation in single precision.
float tableWeight(float d) {
  float a = d < 0 ? -d : d;
  if (a > 3.0f) a = 3.0f;
  const float s = 100.0f * a;
  const int k = int(s);
  const float t = s - float(k);
  const float lo = refTblL3(k), hi = refTblL3(k + 1);
  const float diff = hi - lo;
  const float step = t * diff;
  return lo + step;
}

// Adds the products as ((0 + 1) + 4) + ((2 + 3) + 5). The sum functions differ in grouping alone,
// and since float addition is not associative that grouping decides the last bits.
float sumFirst(const float p[6], const float w[6]) {
  const float a = p[0] * w[0], b = p[1] * w[1], c = p[2] * w[2], e = p[3] * w[3],
              f = p[4] * w[4], g = p[5] * w[5];
  const float left = (a + b) + f;
  const float right = (c + e) + g;
  return left + right;
}
float sumSecond(const float p[6], const float w[6]) {
  const float a = p[0] * w[0], b = p[1] * w[1], c = p[2] * w[2], e = p[3] * w[3],
              f = p[4] * w[4], g = p[5] * w[5];
  return ((a + b) + (c + e)) + (f + g);
}
// First order across rows: ((0 + 4) + 2) + ((1 + 5) + 3).
float rowsFirst(const float r[6], const float w[6]) {
  const float a = r[0] * w[0], b = r[1] * w[1], c = r[2] * w[2], e = r[3] * w[3],
              f = r[4] * w[4], g = r[5] * w[5];
  const float left = (a + f) + c;
  const float right = (b + g) + e;
  return left + right;
}

template <class T>
T convNearest(float v) {
  if constexpr (std::is_integral_v<T>) {
    double r = std::nearbyint(double(v));
    r = std::clamp(r, double(std::numeric_limits<T>::lowest()),
                   double(std::numeric_limits<T>::max()));
    return T(r);
  } else {
    return T(v);
  }
}

long clampIdx(long m, long n) { return m < 0 ? 0 : (m >= n ? n - 1 : m); }

template <class T>
void l3Point(const RefImage<T>& s, const RefDest<T>& d, L3Order order, int i, float x, float y,
             int xLast, int yLast, std::vector<RefWrite>& log) {
  // The bias moves a coordinate just below a whole number onto it, but the fractions are taken
  // from the unbiased x and y and may be slightly negative.
  const float bx = x + 1e-7f, by = y + 1e-7f;
  const long ix = long(std::trunc(bx)), iy = long(std::trunc(by));
  const float fx = x - float(ix), fy = y - float(iy);
  const float dx = -2.0f - fx, dy = -2.0f - fy;
  // The taps run from ix - 2 to ix + 3. With xLast = 9 the interior is ix = 2 to 6; elsewhere
  // clampIdx repeats the edge pixels.
  const bool interior = ix >= 2 && iy >= 2 && ix + 3 <= xLast && iy + 3 <= yLast;
  if (!interior) {
    long cols[6], rows[6];
    for (int k = 0; k < 6; ++k) {
      cols[k] = clampIdx(ix - 2 + k, long(xLast) + 1);
      rows[k] = clampIdx(iy - 2 + k, long(yLast) + 1);
    }
    for (int c = 0; c < s.nCh; ++c) {
      const long double v = refL3Point(s, c, cols, rows, dx, dy, false);
      d.chan[c][long(i) * d.pixStep] = refL3Store<T>(v);
      log.push_back({i, c, double(v), true});
    }
    return;
  }
  float wx[6], wy[6];
  for (int j = 0; j < 6; ++j) {
    wx[j] = tableWeight(dx + float(j));
    wy[j] = tableWeight(dy + float(j));
  }
  // The two axes sum their weights in different orders, so these lines cannot share a helper
  // without changing the rounding.
  const float sx = ((wx[0] + wx[4]) + (wx[1] + wx[5])) + (wx[2] + wx[3]);
  const float sy = ((wy[0] + wy[2]) + (wy[1] + wy[3])) + (wy[4] + wy[5]);
  for (int j = 0; j < 6; ++j) wx[j] /= sx, wy[j] /= sy;
  for (int c = 0; c < s.nCh; ++c) {
    float r[6];
    for (int row = 0; row < 6; ++row) {
      float p[6];
      for (int j = 0; j < 6; ++j) p[j] = float(s.at(c, ix - 2 + j, iy - 2 + row));
      r[row] = order == L3Order::First ? sumFirst(p, wx) : sumSecond(p, wx);
    }
    const float v = order == L3Order::First ? rowsFirst(r, wy) : sumSecond(r, wy);
    d.chan[c][long(i) * d.pixStep] = convNearest<T>(v);
    log.push_back({i, c, double(v), false});
  }
}

template <class T>
void bandPoint(const RefImage<T>& s, const RefDest<T>& d, int i, float x, float y, int x0, int y0,
               int x1, int y1, std::vector<RefWrite>& log) {
  long col, row;
  float ox = 0, oy = 0;
  const bool bx = double(x) < x0 || double(x) > x1, by = double(y) < y0 || double(y) > y1;
  if (double(x) < x0)
    col = x0, ox = float(x0) - x;
  else if (double(x) > x1)
    col = x1, ox = x - float(x1);
  else
    col = long(std::trunc(x));
  if (double(y) < y0)
    row = y0, oy = float(y0) - y;
  else if (double(y) > y1)
    row = y1, oy = y - float(y1);
  else
    row = long(std::trunc(y));
  // Weight of the old destination value: the distance outside on one axis, or 1 - (1 - ox)(1 - oy)
  // at a corner, so 0.5 and 0.5 give 0.75.
  const float w = bx && by ? 1.0f - (1.0f - ox) * (1.0f - oy) : (bx ? ox : oy);
  for (int c = 0; c < s.nCh; ++c) {
    const double S = s.at(c, col, row);
    T* p = &d.chan[c][long(i) * d.pixStep];
    const double D = double(*p);
    float v;
    // Planar integer data drops the fraction and the rest rounds to nearest, so 10.75 is stored as
    // 10 or 11. The log keeps the value before either conversion.
    if (std::is_integral_v<T> && s.planar) {
      v = float(long(D) - long(S)) * w + float(S);
      *p = T(std::trunc(v));
    } else {
      v = float(S) + (float(D) - float(S)) * w;
      *p = convNearest<T>(v);
    }
    log.push_back({i, c, double(v), false});
  }
}

}  // namespace

// Takes explicit tap indices, already clamped by the caller, which may repeat. doubleDist chooses
// whether tap distances are formed in double or in float; the sums are long double either way.
template <class T>
long double refL3Point(const RefImage<T>& s, int c, const long cols[6], const long rows[6],
                       double dx, double dy, bool doubleDist) {
  long double wx[6], wy[6];
  helperWeights(dx, doubleDist, wx);
  helperWeights(dy, doubleDist, wy);
  long double v = 0;
  for (int r = 0; r < 6; ++r) {
    long double row = 0;
    for (int j = 0; j < 6; ++j) row += wx[j] * (long double)s.at(c, cols[j], rows[r]);
    v += wy[r] * row;
  }
  return v;
}

// Float results below the smallest normal magnitude become 0. Integers saturate first, then round
// halves up, so 2.5 gives 3 where the interior convNearest gives 2.
template <class T>
T refL3Store(long double v) {
  if constexpr (std::is_same_v<T, double>) {
    return double(v);
  } else if constexpr (std::is_same_v<T, float>) {
    return std::fabs(v) < 0x1p-126L ? 0.0f : float(v);
  } else {
    const long double lo = std::numeric_limits<T>::lowest(), hi = std::numeric_limits<T>::max();
    if (v > hi) return T(hi);
    if (v < lo) return T(lo);
    return T(std::floor(v + 0.5L));
  }
}

template <class T>
std::vector<RefWrite> refL3Row(bool smooth, const L3Order* order, const RefImage<T>& s,
                               const RefDest<T>& d, const float* xm, const float* ym, int width,
                               int x0, int y0, int x1, int y1, int xLast, int yLast) {
  std::vector<RefWrite> log;
  // Grouping used when order is null: the first for planar or single-channel images, the second
  // for packed multi-channel ones.
  const L3Order own = s.planar || s.nCh == 1 ? L3Order::First : L3Order::Second;
  for (int i = 0; i < width; ++i) {
    const double x = xm[i], y = ym[i];
    if (!(std::isfinite(x) && std::isfinite(y))) continue;
    if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
      l3Point(s, d, order ? *order : own, i, xm[i], ym[i], xLast, yLast, log);
    else if (smooth && x >= x0 - 1.0 && x <= x1 + 1.0 && y >= y0 - 1.0 && y <= y1 + 1.0)
      bandPoint(s, d, i, xm[i], ym[i], x0, y0, x1, y1, log);
  }
  return log;
}

// Explicit instantiation makes the templates linkable from other files. Coordinates are float for
// every element type here, double images included.
#define ZREF_L3_INSTANTIATE(T)                                                                 \
  template long double refL3Point<T>(const RefImage<T>&, int, const long[6], const long[6],    \
                                     double, double, bool);                                    \
  template T refL3Store<T>(long double);                                                       \
  template std::vector<RefWrite> refL3Row<T>(bool, const L3Order*, const RefImage<T>&,         \
                                             const RefDest<T>&, const float*, const float*, int, \
                                             int, int, int, int, int, int);

ZREF_L3_INSTANTIATE(uint8_t)
ZREF_L3_INSTANTIATE(uint16_t)
ZREF_L3_INSTANTIATE(int16_t)
ZREF_L3_INSTANTIATE(float)
ZREF_L3_INSTANTIATE(double)

}  // namespace zref
