// Plain references for the spherical harmonics, written from the defining formulas: exact
// rational Legendre coefficients, normalisation and T(m) by the binomial theorem, all evaluated
// in long double; exactly computed recurrence tables; Gauss-Legendre nodes.
#pragma once

#include <cstdint>
#include <vector>

namespace shref {

// Real orthonormal harmonic Y(l, m)(x, y, z) = N(l, |m|) P(l, |m|)(z) T(m)(x, y), Condon-Shortley
// phase on both members, at the given (not normalised) coordinates; 0 <= l, |m| <= l.
long double harmonic(int l, int m, long double x, long double y, long double z);

// All (L + 1)^2 values at one point, place l^2 + l + m.
std::vector<long double> harmonics(int L, long double x, long double y, long double z);

// The same harmonics in plain double precision, scalar, by the three-term recurrence of the
// Legendre derivatives in l, with the normalisation taken per value from its defining square
// root and T(m) by repeated multiplication; (L + 1)^2 values into out, place l^2 + l + m.
void plainRecurrence(int L, double x, double y, double z, double* out);

// The recurrence over tableA / tableB below in single precision, every product and sum rounded
// to float in this association: Y(l, l) = (x U - y V) A, Y(l, -l) = (y U + x V) A,
// Y(l, +-(l - 1)) = (z A) (U or V), Y(l, +-m) = (z A) Y(l - 1, +-m) + B Y(l - 2, +-m), with
// U = Y(l - 1, l - 1), V = Y(l - 1, -(l - 1)); (L + 1)^2 values into out, place l^2 + l + m.
void recurrenceFloat(int L, float x, float y, float z, float* out);

// Y(l, m) in long double from single-precision x^2, y^2, z^2, x y and x^2 - y^2: P(l, |m|) with
// its exact coefficients in powers of fl(z z); T(+-1) = x, y and, for |m| >= 2, T(m) from
// T(2) = (fl(fl(x x) - fl(y y)), 2 fl(x y)) times (x + iy)^(|m| - 2), in long double.
long double harmonicFromSingleSquares(int l, int m, float x, float y, float z);

// Recurrence table entries, rounded to single precision from long double square roots of the
// exact ratios: A(l, m) and B(l, m) as the tables define them (0 where a table holds nothing);
// bands 0 and 1 of A are their stated bit patterns.
float tableA(int l, int m);
float tableB(int l, int m);

// Byte size of a recurrence state for band limit L, in 64-bit arithmetic.
int64_t recurrStateSize(uint64_t L);

// Gauss-Legendre nodes and weights on [-1, 1], n points.
void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights);

// Float32 dot product with the summation structure the vector helper uses when both arrays are
// 16-byte aligned (or the length is below 16).
float dotAligned(const float* a, const float* b, int n);

}  // namespace shref
