/*
 * Resamples spans of destination rows through an affine map with 4 x 4 cubic kernels, keeping the
 * operation order fixed because the rounded result depends on it. For each row refWarpPoints
 * produces the source points; crRows then classifies each point with locate and lets crPixel take
 * the interior or the border formula, while cubic64Rows slides its tap window to stay inside the
 * image. The image type picks the arithmetic: double for 64f, single for the rest. Rows with an
 * empty span and points that fail the range test leave the destination untouched.
 */
#include "reference/image_warp_cubic_ref.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "reference/image_cubic_ref.h"

namespace zref {

// The points come from repeated addition, not from products with i or k. Each addition rounds, so
// a closed form could differ in the last bits and, near a whole coordinate, even select other
// taps.
void refWarpPoints(const WarpMapRef& m, int yStart, int i, int xl, int n, std::vector<double>& u,
                   std::vector<double>& v) {
  double ru = m.a01 * yStart + m.a02, rv = m.a11 * yStart + m.a12;
  for (int r = 0; r < i; ++r) {
    ru += m.a01;
    rv += m.a11;
  }
  u.clear();
  v.clear();
  double a = m.a00 * xl + ru, b = m.a10 * xl + rv;
  for (int k = 0; k < n; ++k) {
    u.push_back(a);
    v.push_back(b);
    a += m.a00;
    b += m.a10;
  }
}

// Each interleaved channel gets its own base pointer c elements into the pixel, so at() needs no
// layout test afterwards. The stride can exceed the channel count; the extra value is then never
// read.
template <class T>
RefImage<T> refImageOf(const ImgView& s) {
  RefImage<T> r{};
  for (int c = 0; c < s.layout.channels; ++c)
    r.chan[c] = s.layout.planar ? static_cast<const T*>(s.plane[c])
                                : static_cast<const T*>(s.plane[0]) + c;
  r.pixStep = s.layout.planar ? 1 : s.layout.stride;
  r.srcStep = s.step;
  r.nCh = s.layout.channels;
  r.planar = s.layout.planar;
  return r;
}
template RefImage<uint8_t> refImageOf<uint8_t>(const ImgView&);
template RefImage<uint16_t> refImageOf<uint16_t>(const ImgView&);
template RefImage<float> refImageOf<float>(const ImgView&);
template RefImage<double> refImageOf<double>(const ImgView&);

namespace {

// rowOffset is in bytes and must be added before the cast to T; x and c count elements.
template <class T>
T* dstElem(const ImgDest& d, std::ptrdiff_t rowOffset, long x, int c) {
  if (d.layout.planar)
    return reinterpret_cast<T*>(static_cast<unsigned char*>(d.plane[c]) + rowOffset) + x;
  return reinterpret_cast<T*>(static_cast<unsigned char*>(d.plane[0]) + rowOffset) +
         x * d.layout.stride + c;
}

// Catmull-Rom weights of the interior path, each operation in C in the stated order.
template <class C>
void crWeights(C f, C w[4]) {
  // At f = 0.5 the steps give h = 0.25, m = -0.5, q = -0.125 and the weights -0.0625, 0.5625,
  // 0.5625, -0.0625, which add up to 1.
  const C h = f * C(0.5);
  const C m = f + C(-1);
  const C q = m * h;
  w[0] = (q * m) * C(-1);
  const C ff = f * f;
  w[1] = (ff * C(3) - f * C(5)) * h + C(1);
  w[2] = ((f * C(4) - ff * C(3)) + C(1)) * h;
  w[3] = q * f;
}

// The three sums differ only in grouping. Floating-point addition is not associative, so swapping
// one for another can change the last bit.
template <class C>
C sumPairs01(const C a[4]) {
  return (a[0] + a[1]) + (a[2] + a[3]);
}
template <class C>
C sumPairs02(const C a[4]) {
  return (a[0] + a[2]) + (a[1] + a[3]);
}
template <class C>
C sumSerial(const C a[4]) {
  C s = a[0];
  for (int k = 1; k < 4; ++k) s = s + a[k];
  return s;
}

long clampTap(long v, long n) { return v < 0 ? 0 : (v > n - 1 ? n - 1 : v); }

// ix and iy carry a position only when valid is true; a rejected point has zeros there.
struct CRLoc {
  bool valid, interior;
  long ix, iy;
};

CRLoc locate(double u, double v, int xLast, int yLast) {
  // The bias lifts a coordinate that stepping left just under a whole number: 4.99999995 truncates
  // to 5, not 4.
  const double qx = u + 1e-7, qy = v + 1e-7;
  // Written as a negated test so that NaN is rejected too, and done before the conversion to long,
  // which needs a value in range.
  if (!(std::fabs(qx) < 2e9 && std::fabs(qy) < 2e9)) return {false, false, 0, 0};
  const long ix = long(std::trunc(qx)), iy = long(std::trunc(qy));
  const long W = xLast + 1, H = yLast + 1;
  // Taps run from ix - 1 to ix + 2, so ten columns allow ix from 1 to 7.
  return {true, ix >= 1 && ix <= W - 3 && iy >= 1 && iy <= H - 3, ix, iy};
}

// One Catmull-Rom pixel; `border` forces the border helper.
template <class T>
void crPixel(const ImgView& s, const ImgDest& d, std::ptrdiff_t rowOffset, long x, double u,
             double v, const CRLoc& p, bool border, int xLast, int yLast) {
  using C = std::conditional_t<std::is_same_v<T, double>, double, float>;
  C fx, fy;
  // Double keeps the unbiased coordinate, so the fraction can be slightly negative: 4.99999995
  // with ix = 5 gives about -5e-8. Single precision adds the bias first and subtracts after
  // rounding to float.
  if constexpr (std::is_same_v<C, double>) {
    fx = u - double(p.ix);
    fy = v - double(p.iy);
  } else {
    fx = float(u + 1e-7) - float(p.ix);
    fy = float(v + 1e-7) - float(p.iy);
  }
  const RefImage<T> img = refImageOf<T>(s);
  const bool onePlane = s.layout.planar || s.layout.channels == 1;
  if (!border) {
    C wx[4], wy[4];
    crWeights(fx, wx);
    crWeights(fy, wy);
    for (int c = 0; c < s.layout.channels; ++c) {
      C uj[4];
      for (int j = 0; j < 4; ++j) {
        C t[4];
        for (int k = 0; k < 4; ++k) t[k] = wx[k] * C(img.at(c, p.ix - 1 + k, p.iy - 1 + j));
        C sj;
        // Double groups even and odd taps for a single plane and adds serially for interleaved
        // pixels; single precision adds neighbours in pairs. The column sum below chooses
        // differently: single-plane data use the even and odd grouping for every type.
        if (std::is_same_v<T, double>)
          sj = onePlane ? sumPairs02(t) : sumSerial(t);
        else
          sj = sumPairs01(t);
        uj[j] = wy[j] * sj;
      }
      C r;
      if (onePlane)
        r = sumPairs02(uj);
      else
        r = std::is_same_v<T, double> ? sumSerial(uj) : sumPairs01(uj);
      T out;
      if constexpr (std::is_integral_v<T>) {
        // The negative outer weights can push the sum past the type's range, so it is clamped
        // before the cast. In the default rounding mode ties go to even: 2.5 becomes 2.
        double q = std::nearbyint(double(r));
        q = q < 0 ? 0 : (q > double(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max() : q);
        out = T(q);
      } else {
        out = T(r);
      }
      *dstElem<T>(d, rowOffset, x, c) = out;
    }
    return;
  }
  // taps from trunc(point + 1e-7) in double, clamped to the image
  const long bx = long(std::trunc(u + 1e-7)), by = long(std::trunc(v + 1e-7));
  int cols[4], rows[4];
  for (int k = 0; k < 4; ++k) {
    cols[k] = int(clampTap(bx - 1 + k, xLast + 1));
    rows[k] = int(clampTap(by - 1 + k, yLast + 1));
  }
  for (int c = 0; c < s.layout.channels; ++c)
    *dstElem<T>(d, rowOffset, x, c) =
        refCRBorder<T, C>(img, c, cols, rows, fx, fy, s.layout.planar);
}

template <class T>
void crRows(const ImgView& s, const ImgDest& d, std::ptrdiff_t dstStep, int yStart, int yEnd,
            const WarpSpanRef* spans, const WarpMapRef& m, int xLast, int yLast) {
  std::vector<double> us, vs;
  for (int i = 0; i <= yEnd - yStart; ++i) {
    const int xl = spans[i].xl, n = spans[i].xr - xl + 1;
    if (n <= 0) continue;
    refWarpPoints(m, yStart, i, xl, n, us, vs);
    const std::ptrdiff_t ro = std::ptrdiff_t(i) * dstStep;
    auto one = [&](int k, bool forceBorder) {
      const CRLoc p = locate(us[k], vs[k], xLast, yLast);
      if (p.valid)
        crPixel<T>(s, d, ro, xl + k, us[k], vs[k], p, forceBorder || !p.interior, xLast, yLast);
    };
    int k = 0;
    // Float pixels are decided in pairs counted from the span start: if either point is invalid or
    // not interior, both are sent to the border formula, and an invalid one is still skipped. An
    // odd last pixel is decided alone.
    if (std::is_same_v<T, float>) {
      for (; k + 1 < n; k += 2) {
        const CRLoc a = locate(us[k], vs[k], xLast, yLast);
        const CRLoc b = locate(us[k + 1], vs[k + 1], xLast, yLast);
        const bool inl = a.valid && b.valid && a.interior && b.interior;
        one(k, !inl);
        one(k + 1, !inl);
      }
    }
    for (; k < n; ++k) one(k, false);
  }
}

// 64f cubic: Lagrange weights from the product forms' stated arrangement.
void lagrange(double t, double w[4]) {
  // The nodes sit at -1, 0, 1 and 2. At t = 0 only w[1] is 1 and the others vanish; at t = 0.5 the
  // weights are -0.0625, 0.5625, 0.5625, -0.0625.
  const double t2 = t * t;
  const double a = 0.5 - t * (1.0 / 6.0);
  w[0] = t2 * a - t * (1.0 / 3.0);
  w[1] = (t2 - 1.0) * (t * 0.5 - 1.0);
  w[2] = (t * 0.5) * (t - t2) + t;
  w[3] = (t2 - 1.0) * (t * (1.0 / 6.0));
}

void cubic64Rows(const ImgView& s, const ImgDest& d, std::ptrdiff_t dstStep, int yStart, int yEnd,
                 const WarpSpanRef* spans, const WarpMapRef& m, int xLast, int yLast) {
  const RefImage<double> img = refImageOf<double>(s);
  std::vector<double> us, vs;
  const double W = xLast + 1.0, H = yLast + 1.0;
  for (int i = 0; i <= yEnd - yStart; ++i) {
    const int xl = spans[i].xl, n = spans[i].xr - xl + 1;
    if (n <= 0) continue;
    refWarpPoints(m, yStart, i, xl, n, us, vs);
    for (int k = 0; k < n; ++k) {
      const double u = us[k], v = vs[k];
      // Points up to one pixel outside the image are still computed; NaN fails the test and is
      // skipped.
      if (!(u >= -1 && u <= W && v >= -1 && v <= H)) continue;
      long sx = long(std::trunc(u)) - 1, sy = long(std::trunc(v)) - 1;
      // The window of four taps is shifted inward instead of repeating edge samples, so the cubic
      // is evaluated off its middle interval near a border. With u = 0.25, sx goes from -1 to 0
      // and t becomes -0.75. This relies on at least four columns and four rows.
      sx = sx < 0 ? 0 : (sx > xLast - 3 ? xLast - 3 : sx);
      sy = sy < 0 ? 0 : (sy > yLast - 3 ? yLast - 3 : sy);
      double w[4], q[4];
      lagrange(u - double(sx) - 1.0, w);
      lagrange(v - double(sy) - 1.0, q);
      for (int c = 0; c < s.layout.channels; ++c) {
        double R[4];
        for (int j = 0; j < 4; ++j) {
          double S[4];
          for (int t = 0; t < 4; ++t) S[t] = img.at(c, sx + t, sy + j);
          R[j] = (w[0] * S[0] + w[2] * S[2]) + (w[1] * S[1] + w[3] * S[3]);
        }
        *dstElem<double>(d, std::ptrdiff_t(i) * dstStep, xl + k, c) =
            (R[0] * q[0] + R[2] * q[2]) + (R[1] * q[1] + R[3] * q[3]);
      }
    }
  }
}

}  // namespace

void refWarpCubicRows(WarpCubicRef kind, const ImgView& s, const ImgDest& d,
                      std::ptrdiff_t dstStep, int yStart, int yEnd, const WarpSpanRef* spans,
                      const WarpMapRef& m, int xLast, int yLast) {
  // This branch never looks at s.type and reads the samples as double, so the caller must pass F64
  // here.
  if (kind == WarpCubicRef::Cubic64) {
    cubic64Rows(s, d, dstStep, yStart, yEnd, spans, m, xLast, yLast);
    return;
  }
  switch (s.type) {
    case ImgType::U8:
      crRows<uint8_t>(s, d, dstStep, yStart, yEnd, spans, m, xLast, yLast);
      break;
    case ImgType::U16:
      crRows<uint16_t>(s, d, dstStep, yStart, yEnd, spans, m, xLast, yLast);
      break;
    case ImgType::F32:
      crRows<float>(s, d, dstStep, yStart, yEnd, spans, m, xLast, yLast);
      break;
    case ImgType::F64:
      crRows<double>(s, d, dstStep, yStart, yEnd, spans, m, xLast, yLast);
      break;
    default:
      break;
  }
}

}  // namespace zref
