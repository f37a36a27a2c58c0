// Plain reference of the affine-warp row kernels and the smooth-edge pass.
#include "reference/image_warp_ref.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zref {
namespace {

// Rows advance in bytes and columns in elements of size e. No bounds are checked, so col and row
// must already lie in the image.
const unsigned char* srcPtr(const ImgView& s, long col, long row, int k) {
  const long e = long(imgElemSize(s.type));
  if (s.layout.planar)
    return static_cast<const unsigned char*>(s.plane[k]) + row * s.step + col * e;
  return static_cast<const unsigned char*>(s.plane[0]) + row * s.step +
         (col * s.layout.stride + k) * e;
}

unsigned char* dstPtr(const ImgDest& d, std::ptrdiff_t rowOffset, long x, int k) {
  const long e = long(imgElemSize(d.type));
  if (d.layout.planar) return static_cast<unsigned char*>(d.plane[k]) + rowOffset + x * e;
  return static_cast<unsigned char*>(d.plane[0]) + rowOffset + (x * d.layout.stride + k) * e;
}

double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Bilinear value of channel k at (u, v) by the form of the source's type and layout.
void bilinear(const ImgView& s, unsigned char* out, int k, double u, double v, bool s8, int xLast,
              int yLast) {
  // True only for one-channel data; it selects the order of interpolation for U16 and F32 further
  // down.
  const bool c1 = !s.layout.planar && s.layout.stride == 1;
  if (s8) {
    // The coordinates are narrowed to float before truncation, so both the chosen cell and the
    // fraction can differ from the double path below.
    const float uf = float(u), vf = float(v);
    long ix = long(std::trunc(uf)), iy = long(std::trunc(vf));
    if (ix >= xLast) ix = xLast - 1;
    if (iy >= yLast) iy = yLast - 1;
    const float fx = uf - float(ix), fy = vf - float(iy);
    const float p00 = float(imgLoad(s.type, srcPtr(s, ix, iy, k)));
    const float p01 = float(imgLoad(s.type, srcPtr(s, ix + 1, iy, k)));
    const float p10 = float(imgLoad(s.type, srcPtr(s, ix, iy + 1, k)));
    const float p11 = float(imgLoad(s.type, srcPtr(s, ix + 1, iy + 1, k)));
    const float top = p00 + (p01 - p00) * fx;
    const float bot = p10 + (p11 - p10) * fx;
    const float val = top + (bot - top) * fy;
    // Adding 0.5 and truncating rounds halves up: 10.5 becomes 11.
    imgStore(s.type, out, clampTo(std::trunc(double(val + 0.5f)), 0, 255));
    return;
  }
  long ix = long(std::trunc(u)), iy = long(std::trunc(v));
  // A point on the last column uses the cell before it, so that ix + 1 stays inside the image.
  // With xLast = 9 and u = 9, ix becomes 8 and fx becomes 1, which yields column 9 itself. Rows
  // work alike.
  if (ix >= xLast) ix = xLast - 1;
  if (iy >= yLast) iy = yLast - 1;
  const double fx = u - double(ix), fy = v - double(iy);
  const double p00 = imgLoad(s.type, srcPtr(s, ix, iy, k));
  const double p01 = imgLoad(s.type, srcPtr(s, ix + 1, iy, k));
  const double p10 = imgLoad(s.type, srcPtr(s, ix, iy + 1, k));
  const double p11 = imgLoad(s.type, srcPtr(s, ix + 1, iy + 1, k));
  switch (s.type) {
    case ImgType::U8: {  // Q14 weights; rows truncated by 8 bits, the sum rounded half up
      // Halfway between 10 and 11 with equal rows, wx = 8192 and a = 172032; dropping 8 bits
      // leaves 672. The column step gives 672 * 16384 + 524288 = 11534336, and dividing by 1048576
      // gives 11.
      const int64_t wx = int64_t(std::nearbyint(fx * 16384.0));
      const int64_t wy = int64_t(std::nearbyint(fy * 16384.0));
      const int64_t a = int64_t(p00) * (16384 - wx) + int64_t(p01) * wx;
      const int64_t b = int64_t(p10) * (16384 - wx) + int64_t(p11) * wx;
      // The % operator keeps the sign of its left operand, so the remainder is first brought into
      // 0..255; plain division would round negative values toward zero.
      const int64_t t = (a - (((a % 256) + 256) % 256)) / 256;  // floor division
      const int64_t bb = (b - (((b % 256) + 256) % 256)) / 256;
      const int64_t r = t * (16384 - wy) + bb * wy + 524288;
      const int64_t q = (r - (((r % 1048576) + 1048576) % 1048576)) / 1048576;
      imgStore(s.type, out, clampTo(double(q), 0, 255));
      return;
    }
    case ImgType::F64: {
      const double top = p00 + (p01 - p00) * fx, bot = p10 + (p11 - p10) * fx;
      const double val = top + (bot - top) * fy;
      std::memcpy(out, &val, 8);
      return;
    }
    default:
      break;
  }
  // The fractions were formed in double and are rounded to single only here.
  const float gx = float(fx), gy = float(fy), hx = 1.0f - gx, hy = 1.0f - gy;
  const float a = float(p00), b = float(p01), c = float(p10), d = float(p11);
  float val;
  // All three forms agree in exact arithmetic but round differently. One-channel U16 interpolates
  // down the columns first, one-channel F32 along the rows with explicit complements, and the rest
  // use differences.
  if (c1 && s.type == ImgType::U16) {
    const float left = a * hy + c * gy, right = b * hy + d * gy;
    val = left * hx + right * gx;
  } else if (c1 && s.type == ImgType::F32) {
    const float top = a * hx + b * gx, bot = c * hx + d * gx;
    val = top * hy + bot * gy;
  } else {
    const float top = a + (b - a) * gx, bot = c + (d - c) * gx;
    val = top + (bot - top) * gy;
  }
  if (s.type == ImgType::F32)
    std::memcpy(out, &val, 4);
  else
    imgStore(s.type, out, clampTo(std::nearbyint(double(val)), 0, 65535));
}

void nearest(const ImgView& s, const ImgDest& d, unsigned char* const out[4], double u, double v) {
  long sx, sy;
  if (s.type == ImgType::F64) {
    sx = long(std::nearbyint(u));
    sy = long(std::nearbyint(v));
  } else {
    sx = long(std::trunc(u));
    sy = long(std::trunc(v));
  }
  const size_t e = imgElemSize(s.type);
  for (int k = 0; k < d.layout.channels; ++k) std::memcpy(out[k], srcPtr(s, sx, sy, k), e);
}

}  // namespace

void refWarpRows(WarpKindRef kind, const ImgView& src, const ImgDest& dst, std::ptrdiff_t dstStep,
                 int yStart, int yEnd, const WarpSpanRef* spans, const WarpMapRef& m, int xLast,
                 int yLast) {
  const bool s8 = kind == WarpKindRef::Bilinear && src.type == ImgType::U8 && !src.layout.planar &&
                  src.layout.stride == 1;
  const bool half = kind == WarpKindRef::Nearest && src.type != ImgType::F64;
  double rowU = m.a01 * yStart + m.a02, rowV = m.a11 * yStart + m.a12;
  // The row sums advance in the loop header, so a row skipped for its empty span still moves them
  // on. Moving the additions into the body would shift every row after an empty one.
  for (int i = 0; i <= yEnd - yStart; ++i, rowU += m.a01, rowV += m.a11) {
    const WarpSpanRef sp = spans[i];
    if (sp.xr < sp.xl) continue;
    const std::ptrdiff_t off = std::ptrdiff_t(i) * dstStep;
    double u = m.a00 * sp.xl + rowU, v = m.a10 * sp.xl + rowV;
    if (half) {
      u = u + 0.5;
      v = v + 0.5;
    }
    // S8: pixel pairs on two chains, each advanced by twice the step
    double ub = u + m.a00, vb = v + m.a10;
    // Offsets 0, 2, 4 follow u and offsets 1, 3, 5 follow ub. Offset 3 is therefore (u + a00) + 2
    // * a00, which may round differently from three single steps.
    const double u2 = 2 * m.a00, v2 = 2 * m.a10;
    for (int x = sp.xl; x <= sp.xr; ++x) {
      double pu = u, pv = v;
      if (s8 && (x - sp.xl) % 2 == 1) {
        pu = ub;
        pv = vb;
      }
      unsigned char* out[4];
      for (int k = 0; k < dst.layout.channels; ++k) out[k] = dstPtr(dst, off, x, k);
      if (kind == WarpKindRef::Nearest)
        nearest(src, dst, out, pu, pv);
      else
        for (int k = 0; k < dst.layout.channels; ++k)
          bilinear(src, out[k], k, pu, pv, s8, xLast, yLast);
      if (!s8) {
        u += m.a00;
        // Both chains move together, and only after the odd pixel of a pair, so ub stays one pixel
        // ahead of u.
        v += m.a10;
      } else if ((x - sp.xl) % 2 == 1) {
        u += u2;
        v += v2;
        ub += u2;
        vb += v2;
      }
    }
  }
}

// Works in place, edge by edge in vertex order, so near a vertex a later edge can read or blend
// again a pixel that an earlier one changed.
void refSmoothPolygon(ImgType type, ImgLayout layout, void* const plane[4], std::ptrdiff_t step,
                      int n, const double* qx, const double* qy) {
  double cx = 0, cy = 0;
  // The mean of the vertices lies inside a convex polygon, which makes the result independent of
  // the winding direction.
  for (int k = 0; k < n; ++k) cx += qx[k] / n, cy += qy[k] / n;
  const size_t e = imgElemSize(type);
  const int values = layout.planar ? layout.channels : layout.stride;  // AC4: all four
  auto addr = [&](long x, long y, int k) {
    if (layout.planar) return static_cast<unsigned char*>(plane[k]) + y * step + x * long(e);
    return static_cast<unsigned char*>(plane[0]) + y * step + (x * layout.stride + k) * long(e);
  };
  auto blend = [&](long xo, long yo, long xi, long yi, double dO, double dI) {
    for (int k = 0; k < values; ++k) {
      const double o = imgLoad(type, addr(xo, yo, k)), in = imgLoad(type, addr(xi, yi, k));
      // dO and dI are the distances of the two pixels from the edge crossing and add up to 1. With
      // a crossing at 4.25 and the inside toward 5, pixel 4 becomes 0.25 of itself plus 0.75 of
      // pixel 5.
      const double val = dO * o + dI * in;
      unsigned char* p = addr(xo, yo, k);
      switch (type) {
        case ImgType::S16:
          // Signed values round halves away from zero, so -2.5 becomes -3; the default case adds
          // 0.5 and truncates, which does this for non-negative values only.
          imgStore(type, p, std::trunc(val > 0 ? val + 0.5 : val - 0.5));
          break;
        case ImgType::F32: {
          const float f = float(val);
          std::memcpy(p, &f, 4);
          break;
        }
        case ImgType::F64:
          std::memcpy(p, &val, 8);
          break;
        default:
          imgStore(type, p, std::trunc(val + 0.5));
      }
    }
  };
  for (int k = 0; k < n; ++k) {
    const double x0 = qx[k], y0 = qy[k], x1 = qx[(k + 1) % n], y1 = qy[(k + 1) % n];
    const double dx = x1 - x0, dy = y1 - y0;
    // Axis-parallel edges get no blending, and a repeated vertex drops out here as well.
    if (dx == 0 || dy == 0) continue;
    // the centroid's side of the edge is the inside
    auto side = [&](long double px, long double py) {
      // The sign of the cross product tells the side. Only equality with the centroid's sign is
      // used, never the sign itself.
      return (long double)dx * (py - y0) - (long double)dy * (px - x0) > 0;
    };
    const bool inSide = side(cx, cy);
    // A steep edge crosses each row once and is walked by rows; the others, exact diagonals
    // included, are walked by columns. The slope used is thus at most 1 in magnitude.
    if (std::fabs(dy) > std::fabs(dx)) {
      for (long y = long(std::ceil(std::fmin(y0, y1))); y <= long(std::floor(std::fmax(y0, y1)));
           ++y) {
        const double t = (y - y0) * (dx / dy) + x0;
        // A crossing exactly on a pixel centre has no partly covered neighbour, so nothing is
        // blended.
        if (t == std::floor(t)) continue;
        const long a = long(std::floor(t)), b = a + 1;
        const long in = side(a, y) == inSide ? a : b, out = in == a ? b : a;
        blend(out, y, in, y, std::fabs(t - out), std::fabs(t - in));
      }
    } else {
      for (long x = long(std::ceil(std::fmin(x0, x1))); x <= long(std::floor(std::fmax(x0, x1)));
           ++x) {
        const double t = (x - x0) * (dy / dx) + y0;
        if (t == std::floor(t)) continue;
        const long a = long(std::floor(t)), b = a + 1;
        const long in = side(x, a) == inSide ? a : b, out = in == a ? b : a;
        blend(x, out, x, in, std::fabs(t - out), std::fabs(t - in));
      }
    }
  }
}

}  // namespace zref
