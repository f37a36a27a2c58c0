/*
 * Computes one destination pixel for a chosen interpolation kernel, with element type and layout
 * resolved at run time. refImagePoint tests the point against the region, picks the window limit
 * and arithmetic form, and hands over to a bilinear write, a band blend or a raw pixel copy.
 * Samples travel as doubles between imgLoad and imgStore, while the helpers round intermediate
 * results to float where the type calls for it. Points that fail a kernel's test leave the
 * destination as it was, and the band blend reads the old destination value, so that must be set
 * beforehand.
 */
#include "reference/image_kernels_ref.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zref {

size_t imgElemSize(ImgType t) {
  switch (t) {
    case ImgType::U8:
      return 1;
    case ImgType::U16:
    case ImgType::S16:
      return 2;
    case ImgType::F32:
      return 4;
    case ImgType::F64:
      return 8;
  }
  return 0;
}

// A double represents each of these element types exactly, so loading loses nothing. memcpy
// permits unaligned addresses.
double imgLoad(ImgType t, const unsigned char* p) {
  switch (t) {
    case ImgType::U8:
      return *p;
    case ImgType::U16: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case ImgType::S16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case ImgType::F32: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case ImgType::F64: {
      double v;
      std::memcpy(&v, p, 8);
      return v;
    }
  }
  return 0;
}

// Integer cases cast directly, and an out-of-range double makes that cast undefined, so callers
// round and clamp beforehand. F32 is rounded here to the nearest float.
void imgStore(ImgType t, unsigned char* p, double v) {
  switch (t) {
    case ImgType::U8:
      *p = uint8_t(v);
      break;
    case ImgType::U16: {
      uint16_t u = uint16_t(v);
      std::memcpy(p, &u, 2);
      break;
    }
    case ImgType::S16: {
      int16_t u = int16_t(v);
      std::memcpy(p, &u, 2);
      break;
    }
    case ImgType::F32: {
      float f = float(v);
      std::memcpy(p, &f, 4);
      break;
    }
    case ImgType::F64:
      std::memcpy(p, &v, 8);
      break;
  }
}

namespace {

bool isInt(ImgType t) { return t == ImgType::U8 || t == ImgType::U16 || t == ImgType::S16; }

// Address of channel k of pixel (col, row).
const unsigned char* srcAddr(const ImgView& s, long col, long row, int k) {
  const size_t e = imgElemSize(s.type);
  if (s.layout.planar)
    return static_cast<const unsigned char*>(s.plane[k]) + row * s.step + col * long(e);
  return static_cast<const unsigned char*>(s.plane[0]) + row * s.step +
         (col * s.layout.stride + k) * long(e);
}

unsigned char* dstAddr(const ImgDest& d, int i, int k) {
  const size_t e = imgElemSize(d.type);
  if (d.layout.planar) return static_cast<unsigned char*>(d.plane[k]) + size_t(i) * e;
  return static_cast<unsigned char*>(d.plane[0]) + (size_t(i) * d.layout.stride + k) * e;
}

// Meaningful for integer types; F32 and F64 would fall into the last branch, so isInt is checked
// before roundSat is called.
double lowOf(ImgType t) { return t == ImgType::S16 ? -32768 : 0; }
double highOf(ImgType t) { return t == ImgType::U8 ? 255 : t == ImgType::U16 ? 65535 : 32767; }

// Nearest with ties to even, then clamped to the type (integer types).
double roundSat(ImgType t, double v) {
  double r = std::nearbyint(v);
  if (r < lowOf(t)) r = lowOf(t);
  if (r > highOf(t)) r = highOf(t);
  return r;
}

// Both edges are included, and a NaN coordinate fails the comparisons.
bool inside(double x, double y, long x0, long y0, long x1, long y1) {
  return x >= double(x0) && x <= double(x1) && y >= double(y0) && y <= double(y1);
}

// One tap of channel k; columns and rows before the image count as 0.
double tap(const ImgView& s, long col, long row, int k) {
  if (col < 0 || row < 0) return 0;
  return imgLoad(s.type, srcAddr(s, col, row, k));
}

// Bilinear value of channel k. form: 0 fixed point, 1 weighted, 2 difference, 3 weighted
// columns first. Single precision except for F64.
double bilinear(const ImgView& s, long ix, long iy, double fxIn, double fyIn, int k, int form,
                bool limitWeights) {
  const double p00 = tap(s, ix, iy, k), p01 = tap(s, ix + 1, iy, k);
  const double p10 = tap(s, ix, iy + 1, k), p11 = tap(s, ix + 1, iy + 1, k);
  if (form == 0) {
    // 16384 stands for a weight of 1. A point past the window limit can have a fraction above 1,
    // such as 1.5, and the limit turns that into the last tap alone instead of extrapolating. The
    // float forms ignore limitWeights.
    double sx = 16384.0 * fxIn, sy = 16384.0 * fyIn;
    if (limitWeights) {
      if (sx > 16384) sx = 16384;
      if (sy > 16384) sy = 16384;
    }
    const int64_t wx = int64_t(std::nearbyint(sx)), wy = int64_t(std::nearbyint(sy));
    // Eight of the 28 fraction bits go after the row pass and the other 20 at the end. A flat 200
    // gives 3276800 >> 8 = 12800, then 12800 * 16384 + 33 = 209715233, and >> 20 gives 200.
    const int64_t r0 = (int64_t(p00) * (16384 - wx) + int64_t(p01) * wx) >> 8;
    const int64_t r1 = (int64_t(p10) * (16384 - wx) + int64_t(p11) * wx) >> 8;
    return double((r0 * (16384 - wy) + r1 * wy + 33) >> 20);
  }
  // F64 uses the difference form whatever form was asked for.
  if (s.type == ImgType::F64) {
    const double fx = fxIn, fy = fyIn;
    const double r0 = p00 + (p01 - p00) * fx;
    const double r1 = p10 + (p11 - p10) * fx;
    return r0 + (r1 - r0) * fy;
  }
  const float fx = float(fxIn), fy = float(fyIn);
  const float a = float(p00), b = float(p01), c = float(p10), d = float(p11);
  // Forms 1, 3 and 2 are equal in exact arithmetic but round differently in float, so they must
  // stay separate.
  if (form == 1) {
    const float r0 = a * (1.0f - fx) + b * fx;
    const float r1 = c * (1.0f - fx) + d * fx;
    return r0 * (1.0f - fy) + r1 * fy;
  }
  if (form == 3) {
    const float c0 = a * (1.0f - fy) + c * fy;
    const float c1 = b * (1.0f - fy) + d * fy;
    return c0 * (1.0f - fx) + c1 * fx;
  }
  const float r0 = a + (b - a) * fx;
  const float r1 = c + (d - c) * fx;
  return r0 + (r1 - r0) * fy;
}

// The fraction above the index, in the coordinate precision.
double frac(ImgType t, double x, long ix) {
  const double f = x - double(ix);  // exact: x and ix are close
  return t == ImgType::F64 ? f : double(float(f));
}

void writeBilinear(const ImgView& s, const ImgDest& d, int i, double x, double y, long bx, long by,
                   int form, bool limit) {
  long ix = long(std::trunc(x)), iy = long(std::trunc(y));
  // A point on the limit steps back one pixel so that the second tap stays on the limit. With x =
  // 9 and bx = 9 the taps are 8 and 9 with fraction 1, which selects pixel 9. The fraction has to
  // be taken after this step.
  if (ix == bx) ix = bx - 1;
  if (iy == by) iy = by - 1;
  const double fx = frac(s.type, x, ix), fy = frac(s.type, y, iy);
  for (int k = 0; k < d.layout.channels; ++k) {
    const double v = bilinear(s, ix, iy, fx, fy, k, form, limit);
    // The fixed-point form already returns a whole number, so it skips the rounding.
    imgStore(d.type, dstAddr(d, i, k), (form == 0 || !isInt(d.type)) ? v : roundSat(d.type, v));
  }
}

// Band point: blend source pixel S at (col, row) into the old value with weight w of the old.
void writeBand(const ImgView& s, const ImgDest& d, int i, double x, double y, const ImgBounds& b) {
  const bool dbl = s.type == ImgType::F64;
  // Rounding to float after each step reproduces single-precision arithmetic, because a double has
  // enough bits for one float add, subtract or multiply to round the same way. Merging steps
  // inside one prec call would change results.
  auto prec = [dbl](double v) { return dbl ? v : double(float(v)); };
  long col, row;
  double ox = 0, oy = 0;
  bool outX = true, outY = true;
  if (x < b.x0) {
    col = b.x0;
    ox = prec(prec(b.x0) - x);
  } else if (x > b.x1) {
    col = b.x1;
    ox = prec(x - prec(b.x1));
  } else {
    col = long(std::trunc(x));
    outX = false;
  }
  if (y < b.y0) {
    row = b.y0;
    oy = prec(prec(b.y0) - y);
  } else if (y > b.y1) {
    row = b.y1;
    oy = prec(y - prec(b.y1));
  } else {
    row = long(std::trunc(y));
    outY = false;
  }
  double w;
  // w is the weight of the old value. Outside by 0.5 on both axes it is 1 - 0.5 * 0.5 = 0.75,
  // outside on one axis it is just that distance.
  if (outX && outY)
    w = prec(1 - prec(prec(1 - ox) * prec(1 - oy)));
  else
    w = outX ? ox : oy;
  for (int k = 0; k < d.layout.channels; ++k) {
    const double S = imgLoad(s.type, srcAddr(s, col, row, k));
    unsigned char* p = dstAddr(d, i, k);
    const double D = imgLoad(d.type, p);
    const double v = prec(S + prec(prec(D - S) * w));
    if (!isInt(d.type))
      imgStore(d.type, p, v);
    else
      imgStore(d.type, p, d.layout.planar ? std::trunc(v) : roundSat(d.type, v));
  }
}

// Moves raw bytes without conversion, so source and destination must share an element type, and
// float bit patterns survive unchanged.
void copyPixel(const ImgView& s, const ImgDest& d, int i, long col, long row) {
  for (int k = 0; k < d.layout.channels; ++k)
    std::memcpy(dstAddr(d, i, k), srcAddr(s, col, row, k), imgElemSize(s.type));
}

}  // namespace

void refImagePoint(ImgKernel kernel, const ImgView& s, const ImgDest& d, int i, int width, double x,
                   double y, const ImgBounds& b) {
  const bool inRegion = inside(x, y, b.x0, b.y0, b.x1, b.y1);
  // The band test also accepts the region itself, so inRegion is checked first wherever both are
  // used.
  const bool inBand = inside(x, y, long(b.x0) - 1, long(b.y0) - 1, long(b.x1) + 1, long(b.y1) + 1);
  const ImgType t = s.type;
  const bool c1 = !s.layout.planar && s.layout.stride == 1;
  switch (kernel) {
    case ImgKernel::BilinearClip: {
      if (!inRegion) return;
      // For these types the window stops at the region edge: at x = x1 the taps are x1 - 1 and x1.
      // For S16 and F64 it stops at xLast, so the same point reads x1 and x1 + 1 with weight 0 on
      // the latter, unless x1 is xLast.
      const bool atRegion = t == ImgType::U8 || t == ImgType::U16 || t == ImgType::F32;
      const int form = t == ImgType::U8                                 ? 0
                       : (c1 && t != ImgType::S16 && t != ImgType::F64) ? 1
                                                                        : 2;
      writeBilinear(s, d, i, x, y, atRegion ? b.x1 : b.xLast, atRegion ? b.y1 : b.yLast, form,
                    false);
      return;
    }
    case ImgKernel::BilinearNoClip: {
      int form = t == ImgType::U8 ? 0 : c1 ? 1 : 2;
      // The last pixel of a single-channel row interpolates down the columns first, so its final
      // bits depend on width.
      if (form == 1 && i == width - 1) form = 3;
      writeBilinear(s, d, i, x, y, b.xLast, b.yLast, form, true);
      return;
    }
    case ImgKernel::BilinearSmooth:
      if (inRegion)
        writeBilinear(s, d, i, x, y, b.xLast, b.yLast, 2, false);
      else if (inBand)
        writeBand(s, d, i, x, y, b);
      return;
    case ImgKernel::NearestRowClip:
      if (!inRegion) return;
      [[fallthrough]];
    case ImgKernel::NearestRow:
      // Ties go to the even column: 2.5 reads column 2 here, while the whole-image kernels below
      // read column 3. NearestRow makes no test, so the caller must keep the point within the
      // source.
      copyPixel(s, d, i, long(std::nearbyint(x)), long(std::nearbyint(y)));
      return;
    case ImgKernel::NearestWhole:
    case ImgKernel::NearestWholeSmooth:
      if (inRegion) {
        // x + 0.5 in the map precision, truncated, kept inside the region
        const double sx = t == ImgType::F64 ? x + 0.5 : double(float(x) + 0.5f);
        const double sy = t == ImgType::F64 ? y + 0.5 : double(float(y) + 0.5f);
        long col = long(std::trunc(sx)), row = long(std::trunc(sy));
        // Float addition can round up past the edge: 8388609 + 0.5f becomes 8388610, one column
        // beyond a region ending at 8388609.
        if (col > b.x1) col = b.x1;
        if (row > b.y1) row = b.y1;
        copyPixel(s, d, i, col, row);
      } else if (kernel == ImgKernel::NearestWholeSmooth && inBand) {
        writeBand(s, d, i, x, y, b);
      }
      return;
  }
}

}  // namespace zref
