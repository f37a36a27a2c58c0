/*
 * Convolves a volume of 16-bit samples with an integer kernel by direct summation. pathOf looks at
 * the kernel and the width and picks one path; that path fixes both how the products are summed
 * and how the sum is divided, rounded and saturated. expected does this for one sample and
 * filterVolume for the whole volume. Source reads are not bounds-checked, so the plane pointers
 * must cover the samples that the taps reach around the volume.
 */
#include "reference/volume_filter_ref.h"

#include <cmath>

namespace ref_filter {

namespace {

long tapCount(const Args& a) { return long(a.kW) * a.kH * a.kD; }

int tap(const Args& a, int i, int j, int k) {
  return a.kernel[(long(k) * a.kH + j) * a.kW + i];
}

int16_t saturate(int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

bool isPowerOfTwoAboveOne(int d) {
  // p is 64 bits wide so that doubling past 2^30 cannot overflow before the loop ends.
  for (int64_t p = 2; p <= d; p *= 2)
    if (p == d) return true;
  return false;
}

// Nearest integer with ties to the even one, decided on the exact value of a float.
int16_t nearestEven(float f) {
  // The range is settled first, so that the cast at the end gets a value that fits. Between the
  // limits 2.5 gives 2 and 3.5 gives 4.
  if (f >= 32767.0f) return 32767;
  if (f <= -32768.0f) return -32768;
  const double x = f;
  const double lo = std::floor(x);
  const double frac = x - lo;
  double r = lo;
  if (frac > 0.5) r = lo + 1;
  else if (frac == 0.5) r = std::fmod(lo, 2.0) == 0.0 ? lo : lo + 1;
  return static_cast<int16_t>(r);
}

// sum / d rounded half to even for d > 0, from the floor quotient and remainder.
int64_t divideHalfEven(int64_t sum, int64_t d) {
  int64_t q = sum / d, r = sum % d;
  // Integer division truncates toward zero, so a negative remainder is shifted to get the floor.
  // For -5 / 2, q = -2 and r = -1 become -3 and 1; the tie with odd q then gives -2.
  if (r < 0) {
    q -= 1;
    r += d;
  }
  if (2 * r > d || (2 * r == d && q % 2 != 0)) q += 1;
  return q;
}

}  // namespace

Path pathOf(const Args& a) {
  const bool cube = (a.kW == 3 && a.kH == 3 && a.kD == 3) || (a.kW == 5 && a.kH == 5 && a.kD == 5);
  int64_t sum = 0;
  bool in16 = true;
  for (long t = 0; t < tapCount(a); ++t) {
    sum += a.kernel[t];
    if (a.kernel[t] < -32767 || a.kernel[t] > 32766) in16 = false;
  }
  const bool sides = cube || (a.kW >= 3 && a.kH >= 3 && a.kD >= 3);
  if (sum <= 98301 && in16 && a.W >= 16 && sides) return Path::Fast;
  return cube ? Path::Single : Path::Exact64;
}

int16_t sample(const Args& a, long x, long y, long z) {
  return a.src[z][y * a.srcStep + x];
}

int64_t exactSum(const Args& a, int x, int y, int z) {
  int64_t s = 0;
  for (int k = 0; k < a.kD; ++k)
    for (int j = 0; j < a.kH; ++j)
      for (int i = 0; i < a.kW; ++i)
        s += int64_t(tap(a, i, j, k)) *
             sample(a, long(x) + a.ax - i, long(y) + a.ay - j, long(z) + a.az - k);
  return s;
}

float singleSum(const Args& a, int x, int y, int z) {
  float acc = 0.0f;
  // Float addition depends on order, so planes and rows must be visited from last to first; within
  // a row the integer sum is exact and the order is free.
  for (int k = a.kD - 1; k >= 0; --k)
    for (int j = a.kH - 1; j >= 0; --j) {
      int64_t row = 0;
      for (int i = 0; i < a.kW; ++i)
        row += int64_t(tap(a, i, j, k)) *
               sample(a, long(x) + a.ax - i, long(y) + a.ay - j, long(z) + a.az - k);
      acc += static_cast<float>(row);
    }
  return acc;
}

int16_t scaleExact(int64_t sum, int divisor) {
  if (divisor == 1) return saturate(sum);
  if (isPowerOfTwoAboveOne(divisor)) return saturate(divideHalfEven(sum, divisor));
  const double e = double(sum) / double(float(divisor));
  if (e >= 32767) return 32767;
  if (e <= -32768) return -32768;
  double v = 0;
  if (e > 0.5) {
    // Adding 0.5 and truncating rounds ties away from zero, and the next line pulls odd results
    // back: e = 2.5 gives 3, then 2. Values within +-0.5 stay 0.
    v = std::trunc(e + 0.5);
    if (v - e == 0.5 && std::fmod(v, 2.0) != 0.0) v -= 1;
  } else if (e < -0.5) {
    v = std::trunc(e - 0.5);
    if (v - e == -0.5 && std::fmod(v, 2.0) != 0.0) v += 1;
  }
  return static_cast<int16_t>(v);
}

int16_t scaleFast(int64_t sum, int divisor) {
  if (divisor == 1 || isPowerOfTwoAboveOne(divisor)) return scaleExact(sum, divisor);
  return nearestEven(static_cast<float>(sum) * (1.0f / float(divisor)));
}

int16_t scaleSingle(float acc, int divisor) { return nearestEven(acc * (1.0f / float(divisor))); }

int16_t expected(const Args& a, int x, int y, int z) {
  switch (pathOf(a)) {
    case Path::Fast: return scaleFast(exactSum(a, x, y, z), a.divisor);
    case Path::Single: return scaleSingle(singleSum(a, x, y, z), a.divisor);
    case Path::Exact64: break;
  }
  return scaleExact(exactSum(a, x, y, z), a.divisor);
}

std::vector<int16_t> filterVolume(const Args& a) {
  std::vector<int16_t> out;
  out.reserve(size_t(a.W) * a.H * a.D);
  // Chosen once because pathOf scans the whole kernel and its answer does not depend on the
  // position.
  const Path path = pathOf(a);
  for (int z = 0; z < a.D; ++z)
    for (int y = 0; y < a.H; ++y)
      for (int x = 0; x < a.W; ++x) {
        if (path == Path::Single) {
          out.push_back(scaleSingle(singleSum(a, x, y, z), a.divisor));
          continue;
        }
        int64_t s = 0;
        for (int k = 0; k < a.kD; ++k)
          for (int j = 0; j < a.kH; ++j)
            for (int i = 0; i < a.kW; ++i)
              s += int64_t(tap(a, i, j, k)) *
                   sample(a, long(x) + a.ax - i, long(y) + a.ay - j, long(z) + a.az - k);
        out.push_back(path == Path::Fast ? scaleFast(s, a.divisor) : scaleExact(s, a.divisor));
      }
  return out;
}

}  // namespace ref_filter
