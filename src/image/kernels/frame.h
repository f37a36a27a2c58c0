// Building blocks shared by the image interpolation kernels: per-type rules, layout policies
// (pixel addressing of source and destination), the exact region tests and the smooth-edge band.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace ownpi {

// ---- per-type rules ---------------------------------------------------------------------------

template <class T>
struct PixelTraits;

template <>
struct PixelTraits<uint8_t> {
  using Coord = float;
  static constexpr bool isInt = true;
  static constexpr int lo = 0, hi = 255;
};
template <>
struct PixelTraits<uint16_t> {
  using Coord = float;
  static constexpr bool isInt = true;
  static constexpr int lo = 0, hi = 65535;
};
template <>
struct PixelTraits<int16_t> {
  using Coord = float;
  static constexpr bool isInt = true;
  static constexpr int lo = -32768, hi = 32767;
};
template <>
struct PixelTraits<float> {
  using Coord = float;
  static constexpr bool isInt = false;
};
template <>
struct PixelTraits<double> {
  using Coord = double;
  static constexpr bool isInt = false;
};

template <class T>
using CoordOf = typename PixelTraits<T>::Coord;

// Element types by the type token of a kernel name (8, 16, 32, 64: elements moved as bits).
using Elem_8u = uint8_t;
using Elem_16u = uint16_t;
using Elem_16s = int16_t;
using Elem_32f = float;
using Elem_64f = double;
using Elem_8 = uint8_t;
using Elem_16 = uint16_t;
using Elem_32 = uint32_t;
using Elem_64 = uint64_t;

// Saturates an integral-valued v to the range of T (v is never NaN for integer sources).
template <class T, class V>
inline T saturate(V v) {
  constexpr V lo = V(PixelTraits<T>::lo), hi = V(PixelTraits<T>::hi);
  return T(v < lo ? lo : (v > hi ? hi : v));
}

// Default conversion of a computed value: integers rounded in the current mode (nearest even)
// and saturated; floats stored as computed.
template <class T, class V>
inline T convert(V v) {
  if constexpr (PixelTraits<T>::isInt)
    return saturate<T>(std::rint(v));
  else
    return T(v);
}

// Conversion by truncation toward zero, then saturation (integer types only).
template <class T, class V>
inline T convertTrunc(V v) {
  static_assert(PixelTraits<T>::isInt);
  return saturate<T>(std::trunc(v));
}

// ---- layouts ----------------------------------------------------------------------------------

// Interleaved pixels of Stride elements of which Channels are computed and written.
template <int Stride, int Channels>
struct Packed {
  static constexpr bool planar = false;
  static constexpr int stride = Stride, channels = Channels, planes = 1;
};
// One element per pixel in each of Planes planes.
template <int Planes>
struct Planar {
  static constexpr bool planar = true;
  static constexpr int stride = 1, channels = Planes, planes = Planes;
};

using C1 = Packed<1, 1>;
using C3 = Packed<3, 3>;
using C4 = Packed<4, 4>;
using AC4 = Packed<4, 3>;  // the fourth element is never written
using P3 = Planar<3>;
using P4 = Planar<4>;

// Read access to a source image (packed origin, or an array of plane origins); the plane
// array is copied, never written.
template <class T, class L>
struct Source {
  const char* plane[L::planes];
  ptrdiff_t step;

  Source(const void* pSrc, int srcStep) : step(srcStep) {
    if constexpr (L::planar) {
      const T* const* p = static_cast<const T* const*>(pSrc);
      for (int k = 0; k < L::planes; ++k) plane[k] = reinterpret_cast<const char*>(p[k]);
    } else {
      plane[0] = static_cast<const char*>(pSrc);
    }
  }
  // Row `row` of channel / plane k, indexed by pixel column times the stride.
  const T* row(ptrdiff_t r, int k) const {
    return reinterpret_cast<const T*>(plane[L::planar ? k : 0] + r * step) + (L::planar ? 0 : k);
  }
  T at(ptrdiff_t col, ptrdiff_t r, int k) const { return row(r, k)[col * L::stride]; }
};

// Write access to one destination row (packed row start, or an array of row pointers).
template <class T, class L>
struct DestRow {
  T* plane[L::planes];

  explicit DestRow(void* pDst) {
    if constexpr (L::planar) {
      T* const* p = static_cast<T* const*>(pDst);
      for (int k = 0; k < L::planes; ++k) plane[k] = p[k];
    } else {
      plane[0] = static_cast<T*>(pDst);
    }
  }
  T& at(ptrdiff_t i, int k) const {
    return L::planar ? plane[k][i] : plane[0][i * L::stride + k];
  }
  // Moves every plane to the next row, `step` bytes on.
  void advance(ptrdiff_t step) {
    for (int k = 0; k < L::planes; ++k)
      plane[k] = reinterpret_cast<T*>(reinterpret_cast<char*>(plane[k]) + step);
  }
};

// ---- region tests -----------------------------------------------------------------------------

// The smallest Coord at or above v, and the largest at or below it: a coordinate compared with
// these compares exactly with the integer v (float holds integers exactly only up to 2^24).
template <class Coord>
inline Coord boundUp(int64_t v) {
  Coord c = Coord(v);
  if (int64_t(c) < v) c = std::nextafter(c, std::numeric_limits<Coord>::infinity());
  return c;
}
template <class Coord>
inline Coord boundDown(int64_t v) {
  Coord c = Coord(v);
  if (int64_t(c) > v) c = std::nextafter(c, -std::numeric_limits<Coord>::infinity());
  return c;
}

// Inclusive region lo_x..hi_x, lo_y..hi_y; a NaN or infinite coordinate is never inside.
template <class Coord>
struct Region {
  Coord loX, loY, hiX, hiY;

  Region(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
      : loX(boundUp<Coord>(x0)), loY(boundUp<Coord>(y0)), hiX(boundDown<Coord>(x1)),
        hiY(boundDown<Coord>(y1)) {}
  bool contains(Coord x, Coord y) const { return x >= loX && x <= hiX && y >= loY && y <= hiY; }
};

// Where a band point takes its source pixel, and the weight of the old destination value.
template <class Coord>
struct BandPoint {
  int col, row;
  Coord w;
};

// The accepted region and the one-pixel band around it.
template <class Coord>
struct Band {
  Region<Coord> inner, outer;
  int x0, y0, x1, y1;
  Coord fx0, fy0, fx1, fy1;  // the bounds in coordinate precision, for the distances

  Band(int x0_, int y0_, int x1_, int y1_)
      : inner(x0_, y0_, x1_, y1_), outer(int64_t(x0_) - 1, int64_t(y0_) - 1, int64_t(x1_) + 1,
                                         int64_t(y1_) + 1),
        x0(x0_), y0(y0_), x1(x1_), y1(y1_), fx0(Coord(x0_)), fy0(Coord(y0_)), fx1(Coord(x1_)),
        fy1(Coord(y1_)) {}

  // For a point inside `outer` but not `inner`: S at column x0, x1 or trunc(x) (row alike),
  // w = ox, oy or 1 - (1 - ox)(1 - oy).
  BandPoint<Coord> locate(Coord x, Coord y) const {
    BandPoint<Coord> b;
    Coord ox = 0, oy = 0;
    const bool outX = !(x >= inner.loX && x <= inner.hiX);
    const bool outY = !(y >= inner.loY && y <= inner.hiY);
    if (x < inner.loX) {
      b.col = x0;
      ox = fx0 - x;
    } else if (x > inner.hiX) {
      b.col = x1;
      ox = x - fx1;
    } else {
      b.col = int(x);
    }
    if (y < inner.loY) {
      b.row = y0;
      oy = fy0 - y;
    } else if (y > inner.hiY) {
      b.row = y1;
      oy = y - fy1;
    } else {
      b.row = int(y);
    }
    if (outX && outY)
      b.w = Coord(1) - (Coord(1) - ox) * (Coord(1) - oy);
    else
      b.w = outX ? ox : oy;
    return b;
  }
};

// S + (D - S) w in coordinate precision. Integer types: D - S is exact; packed layouts round to
// nearest even, planar ones truncate toward zero.
template <class T, bool planar, class Coord>
inline T bandBlend(T S, T D, Coord w) {
  if constexpr (PixelTraits<T>::isInt) {
    const Coord v = Coord(int(D) - int(S)) * w + Coord(S);
    if constexpr (planar)
      return convertTrunc<T>(v);
    else
      return convert<T>(v);
  } else {
    return S + (D - S) * w;
  }
}

// Blends every written channel of destination pixel i with source pixel (b.col, b.row).
template <class T, class L, class Coord>
inline void blendPixel(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i,
                       const BandPoint<Coord>& b) {
  for (int k = 0; k < L::channels; ++k) {
    T& d = dst.at(i, k);
    d = bandBlend<T, L::planar>(src.at(b.col, b.row, k), d, b.w);
  }
}

}  // namespace ownpi
