// Closed-form evaluation of the real spherical harmonics, shared by the evaluation of bands 0 to L
// and the single-band function so that both give the same bits. Squares and x^2 - y^2 are
// single precision; polynomials, T(m) and the constants are double; each value is rounded once.
// The same code runs on scalars and on eight directions at a time (SHScalar, SHVec8).
#pragma once

#include <utility>

#include "sh/sh_simd.h"

namespace zvqr_sh {

inline constexpr int kMaxBands = 16;   // bands 0 to 15

// One direction (or eight) as the band code reads it: z, z^2 and T(m) = (c[m], s[m]),
// the real and imaginary parts of (x + iy)^m, for 1 <= m <= the highest band in use.
template <class T>
struct SHPoint {
  using D = typename T::D;
  D z, z2;
  D c[16], s[16];
};

struct SHScalar {
  using F = float;
  using D = double;
  static D widen(F f) { return f; }
  // Band-relative output places of one direction.
  struct Sink {
    float* p;
    ZVQR_SH_INLINE void put(int j, double v) const { p[j] = static_cast<float>(v); }
    ZVQR_SH_INLINE void put0(int j, float v) const { p[j] = v; }
    ZVQR_SH_INLINE Sink at(int base) const { return {p + base}; }
  };
};

struct SHVec8 {
  using F = vf8;
  using D = vd8;
  static ZVQR_SH_INLINE D widen(F f) { return vd8(f); }
  // Band-relative rows of eight directions, transposed into the output afterwards.
  struct Sink {
    vf8* p;
    ZVQR_SH_INLINE void put(int j, const vd8& v) const { p[j] = v.toFloat(); }
    ZVQR_SH_INLINE void put0(int j, float v) const { p[j] = vf8(v); }
    ZVQR_SH_INLINE Sink at(int base) const { return {p + base}; }
  };
};

#include "sh/sh_direct_gen.inc"

// z, z^2 and T(1), T(2); T(2) from the single-precision x^2 - y^2 and x y.
template <class T>
ZVQR_SH_INLINE SHPoint<T> shMakePoint(typename T::F x, typename T::F y, typename T::F z) {
  using D = typename T::D;
  SHPoint<T> v;
  v.z = T::widen(z);
  v.z2 = T::widen(z * z);
  v.c[1] = T::widen(x);
  v.s[1] = T::widen(y);
  v.c[2] = T::widen(x * x - y * y);
  const D xy = T::widen(x * y);
  v.s[2] = xy + xy;
  return v;
}

// T(m) = T(m - 1) (x + iy), m >= 3.
template <class T>
ZVQR_SH_INLINE void shAdvanceT(SHPoint<T>& v, int m) {
  v.c[m] = v.c[m - 1] * v.c[1] - v.s[m - 1] * v.s[1];
  v.s[m] = v.c[m - 1] * v.s[1] + v.s[m - 1] * v.c[1];
}

// T(3) .. T(L) of nb points. The chains of the points are independent, so they are advanced side
// by side; the band code then finds T ready instead of waiting on the chain band after band.
template <class T>
ZVQR_SH_INLINE void shCompleteT(SHPoint<T>* v, int nb, int L) {
  for (int m = 3; m <= L; ++m)
    for (int b = 0; b < nb; ++b) shAdvanceT(v[b], m);
}

// Bands 0 to L (L <= 15) of one point with T ready up to L, place l^2 + l + m.
template <class T>
ZVQR_SH_INLINE void shDirectBands(const SHPoint<T>& v, typename T::Sink o, int L) {
  [&]<int... l>(std::integer_sequence<int, l...>) {
    // Band by band, stopping after band L.
    (void)(((l <= L) && (shBand<l, T>(v, o.at(l * l)), true)) && ...);
  }(std::make_integer_sequence<int, kMaxBands>{});
}

}  // namespace zvqr_sh
