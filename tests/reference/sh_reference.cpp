/*
 * Evaluates real spherical harmonics by several independent routes. harmonic multiplies
 * normalisation, legendreDerivative and trig in long double, with integer coefficients held in 128
 * bits, and harmonics loops over it; harmonicFromSingleSquares keeps those coefficients but starts
 * from squares already rounded to float. recurrenceFloat climbs from band to band on tableA and
 * tableB, while plainRecurrence climbs in l separately for each order. Nothing is kept between
 * calls, and the raw output arrays belong to the caller, who sizes them for (L + 1)^2 values.
 */
#include "reference/sh_reference.h"

#include <bit>
#include <cmath>

namespace shref {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

__int128 binomial(int n, int k) {
  __int128 r = 1;
  // After step i, r equals C(n - k + i, i), so every division is exact. For C(4, 2) it runs 1 * 3
  // / 1 = 3, then 3 * 4 / 2 = 6.
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

long double factorial(int n) {
  long double r = 1;
  for (int i = 2; i <= n; ++i) r *= i;
  return r;
}

long double power(long double v, int p) {
  long double r = 1;
  for (int i = 0; i < p; ++i) r *= v;
  return r;
}

// P(l, k)(z): the k-th derivative of 2^-l sum_j (-1)^j C(l, j) C(2l - 2j, l) z^(l - 2j).
long double legendreDerivative(int l, int k, long double z) {
  long double sum = 0;
  for (int j = 0; 2 * j <= l; ++j) {
    const int p = l - 2 * j;
    // Powers below k vanish under k derivatives, and p only falls from here on. With l = 2, k = 0
    // the terms are 6 z^2 and -2, which the final 2^-2 turns into 1.5 z^2 - 0.5.
    if (p < k) break;
    __int128 c = binomial(l, j) * binomial(2 * l - 2 * j, l);
    for (int i = 0; i < k; ++i) c *= (p - i);
    if (j % 2) c = -c;
    sum += static_cast<long double>(c) * power(z, p - k);
  }
  return std::ldexp(sum, -l);
}

long double normalisation(int l, int k) {
  const long double base = (2 * l + 1) / (4 * kPi);
  if (k == 0) return std::sqrt(base);
  const long double n = std::sqrt(2.0L * base * factorial(l - k) / factorial(l + k));
  return (k % 2) ? -n : n;
}

// Re((x + iy)^m) for m > 0, Im((x + iy)^|m|) for m < 0, 1 for m = 0, by the binomial theorem.
long double trig(int m, long double x, long double y) {
  const int a = m < 0 ? -m : m;
  long double sum = 0;
  // Even j give the real part and odd j the imaginary part, with the sign of i^j read from j / 2.
  // For m = -3 this yields 3 x^2 y at j = 1 and -y^3 at j = 3.
  for (int j = (m < 0 ? 1 : 0); j <= a; j += 2) {
    const long double term = static_cast<long double>(binomial(a, j)) * power(x, a - j) * power(y, j);
    sum += ((j / 2) % 2) ? -term : term;
  }
  return sum;
}

}  // namespace

long double harmonic(int l, int m, long double x, long double y, long double z) {
  const int k = m < 0 ? -m : m;
  return normalisation(l, k) * legendreDerivative(l, k, z) * trig(m, x, y);
}

std::vector<long double> harmonics(int L, long double x, long double y, long double z) {
  std::vector<long double> v((L + 1) * (L + 1));
  for (int l = 0; l <= L; ++l)
    for (int m = -l; m <= l; ++m) v[l * l + l + m] = harmonic(l, m, x, y, z);
  return v;
}

void plainRecurrence(int L, double x, double y, double z, double* out) {
  // Sixty-four entries limit L to at most 63.
  double c[64], s[64];
  c[0] = 1;
  s[0] = 0;
  for (int m = 1; m <= L; ++m) {
    c[m] = c[m - 1] * x - s[m - 1] * y;
    s[m] = s[m - 1] * x + c[m - 1] * y;
  }
  const double pi = 3.14159265358979323846;
  double diag = 1;   // P(k, k) = (2k - 1)!!
  for (int k = 0; k <= L; ++k) {
    if (k > 0) diag *= 2 * k - 1;
    double prev2 = 0, prev1 = 0;
    double ratio = 1;  // (l - k)! / (l + k)!, from l = k on
    // ratio starts as 1 / (2k)! and is carried from l to l, so no large factorial is formed. For k
    // = 1 it is 1/2, then 1/2 * 1/3 = 1/6 = 1! / 3!.
    for (int i = 1; i <= 2 * k; ++i) ratio /= i;
    for (int l = k; l <= L; ++l) {
      double p;
      if (l == k) {
        p = diag;
      } else {
        // (l - k) P(l, k) = (2l - 1) z P(l - 1, k) - (l + k - 1) P(l - 2, k)
        p = ((2 * l - 1) * z * prev1 - (l + k - 1) * prev2) / (l - k);
        ratio = ratio * (l - k) / (l + k);
      }
      prev2 = prev1;
      prev1 = p;
      double n = std::sqrt((2 * l + 1) / (4 * pi) * ratio);
      if (k > 0) n *= (k % 2 ? -1 : 1) * std::sqrt(2.0);
      out[l * l + l + k] = n * p * c[k];
      if (k > 0) out[l * l + l - k] = n * p * s[k];
    }
  }
}

void recurrenceFloat(int L, float x, float y, float z, float* out) {
  auto Y = [&](int l, int m) -> float& { return out[l * l + l + m]; };
  Y(0, 0) = tableA(0, 0);
  if (L == 0) return;
  Y(1, -1) = y * tableA(1, 1);
  Y(1, 0) = z * tableA(1, 0);
  Y(1, 1) = x * tableA(1, 1);
  // Bands must rise in order, since band l reads l - 1 and l - 2. The diagonal and its neighbour
  // need separate steps because Y(l - 2, +-(l - 1)) does not exist.
  for (int l = 2; l <= L; ++l) {
    const float u = Y(l - 1, l - 1), v = Y(l - 1, -(l - 1));
    const float xu = x * u, yv = y * v, yu = y * u, xv = x * v;
    Y(l, l) = (xu - yv) * tableA(l, l);
    Y(l, -l) = (yu + xv) * tableA(l, l);
    const float za1 = z * tableA(l, l - 1);
    Y(l, l - 1) = za1 * u;
    Y(l, -(l - 1)) = za1 * v;
    for (int m = 0; m <= l - 2; ++m) {
      const float za = z * tableA(l, m), b = tableB(l, m);
      for (int sign : {1, -1}) {
        if (m == 0 && sign < 0) break;
        const float first = za * Y(l - 1, sign * m), second = b * Y(l - 2, sign * m);
        Y(l, sign * m) = first + second;
      }
    }
  }
}

long double harmonicFromSingleSquares(int l, int m, float x, float y, float z) {
  const int k = m < 0 ? -m : m;
  // P(l, k) = z^(l - k - 2j) terms of the exact expansion, taken in powers of z2 = fl(z z).
  const float z2f = z * z;
  const long double z2 = z2f;
  long double p = 0;
  for (int j = 0; 2 * j <= l; ++j) {
    const int q = l - 2 * j;   // power of z before the derivative
    if (q < k) break;
    __int128 c = binomial(l, j) * binomial(2 * l - 2 * j, l);
    for (int i = 0; i < k; ++i) c *= (q - i);
    if (j % 2) c = -c;
    p += static_cast<long double>(c) * power(z2, (q - k) / 2);
  }
  // (q - k) / 2 dropped an odd power of z; its parity is the same for each term, so one factor z
  // restores it.
  if ((l - k) % 2) p *= z;
  p = std::ldexp(p, -l);
  long double t;
  if (k == 0) {
    t = 1;
  } else if (k == 1) {
    t = m > 0 ? x : y;
  } else {
    const float x2 = x * x, y2 = y * y, xy = x * y;
    long double re = static_cast<float>(x2 - y2), im = 2.0L * xy;
    for (int i = 2; i < k; ++i) {
      const long double r = re * x - im * y;
      im = re * y + im * x;
      re = r;
    }
    t = m > 0 ? re : im;
  }
  return normalisation(l, k) * p * t;
}

float tableA(int l, int m) {
  // Bands 0 and 1 are given constants: 1 / (2 sqrt(pi)) and +-sqrt(3 / (4 pi)), the latter one
  // unit above its nearest float.
  if (l == 0) return std::bit_cast<float>(uint32_t{0x3E906EBB});
  if (l == 1) return std::bit_cast<float>(m == 0 ? uint32_t{0x3EFA2A1D} : uint32_t{0xBEFA2A1D});
  const int64_t L = l, M = m;
  if (m == l) return static_cast<float>(-std::sqrt(static_cast<long double>(2 * L + 1) / (2 * L)));
  // Same value as the general ratio below, since (4L^2 - 1) / (L^2 - (L - 1)^2) reduces to 2L + 1;
  // for L = 2 that is 15 / 3 = 5.
  if (m == l - 1) return static_cast<float>(std::sqrt(static_cast<long double>(2 * L + 1)));
  return static_cast<float>(
      std::sqrt(static_cast<long double>(4 * L * L - 1) / static_cast<long double>(L * L - M * M)));
}

float tableB(int l, int m) {
  if (l < 2 || m >= l - 1) return 0.0f;
  const int64_t L = l, M = m;
  const int64_t num = (2 * L + 1) * ((L - 1) * (L - 1) - M * M);
  const int64_t den = (2 * L - 3) * (L * L - M * M);
  return static_cast<float>(-std::sqrt(static_cast<long double>(num) / static_cast<long double>(den)));
}

int64_t recurrStateSize(uint64_t L) {
  const uint64_t n = (L + 1) * (L + 2) / 2;
  // Eight bytes per pair (l, m >= 0), rounded up to a multiple of 32, plus 16. L = 2 has n = 6
  // pairs: 48 becomes 64, and the result is 80.
  return static_cast<int64_t>(((8 * n + 30) / 32) * 32 + 16);
}

void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights) {
  nodes.assign(n, 0.0);
  weights.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    // Starting guesses descend from near 1 to near -1, which fixes the order of the nodes; Newton
    // steps then refine each one, at most 100 times.
    long double t = std::cos(kPi * (i + 0.75L) / (n + 0.5L));
    long double dp = 0;
    for (int it = 0; it < 100; ++it) {
      long double p0 = 1, p1 = t;
      for (int d = 1; d < n; ++d) {
        const long double p2 = ((2 * d + 1) * t * p1 - d * p0) / (d + 1);
        p0 = p1;
        p1 = p2;
      }
      dp = n * (t * p1 - p0) / (t * t - 1);
      const long double step = p1 / dp;
      t -= step;
      if (std::fabs(step) < 1e-19L) break;
    }
    nodes[i] = static_cast<double>(t);
    weights[i] = static_cast<double>(2 / ((1 - t * t) * dp * dp));
  }
}

float dotAligned(const float* a, const float* b, int n) {
  if (n < 16) {
    float even = 0, odd = 0;
    int i = 0;
    for (; i + 1 < n; i += 2) {
      even = even + a[i] * b[i];
      odd = odd + a[i + 1] * b[i + 1];
    }
    // The last odd element joins the odd sum here but lane 0 in the long branch below; float
    // addition is not associative, so moving it may change the low bits.
    if (i < n) odd = odd + a[i] * b[i];
    return odd + even;
  }
  float acc[4][4] = {};
  int i = 0;
  for (; i + 16 <= n; i += 16)
    for (int e = 0; e < 16; ++e) acc[e / 4][e % 4] = acc[e / 4][e % 4] + a[i + e] * b[i + e];
  for (; i + 1 < n; i += 2) {
    acc[0][0] = acc[0][0] + a[i] * b[i];
    acc[0][1] = acc[0][1] + a[i + 1] * b[i + 1];
  }
  if (i < n) acc[0][0] = acc[0][0] + a[i] * b[i];
  float lane[4];
  for (int k = 0; k < 4; ++k) lane[k] = (acc[0][k] + acc[1][k]) + (acc[2][k] + acc[3][k]);
  return (lane[1] + lane[3]) + (lane[0] + lane[2]);
}

}  // namespace shref
