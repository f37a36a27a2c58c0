// Plain reference of the 3D convolution of 16-bit volumes: six nested loops with exact 64-bit
// sums, then the scaling of whichever path the admission rule picks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ref_filter {

struct Args {
  const int16_t* const* src;  // plane pointers, indexed by (possibly negative) plane number
  ptrdiff_t srcStep;          // elements
  int W, H, D;
  const int* kernel;  // tap (i, j, k) at (k * kH + j) * kW + i
  int kW, kH, kD;
  int ax, ay, az;
  int divisor;
};

enum class Path { Fast, Single, Exact64 };

// The path a call takes: fast when the tap sum is at most 98301, every tap lies in
// -32767 ... 32766, W >= 16 and (outside the 3x3x3 and 5x5x5 cubes) every side is at least 3;
// otherwise single precision for the cubes and 64-bit for every other shape.
Path pathOf(const Args& a);

// Source sample at column x, row y, plane z.
int16_t sample(const Args& a, long x, long y, long z);

// Exact sum of tap (i, j, k) * source (x + ax - i, y + ay - j, z + az - k).
int64_t exactSum(const Args& a, int x, int y, int z);

// Single-precision accumulation: kernel rows from the last plane and row back to the first,
// each row summed exactly and rounded to float, added in float.
float singleSum(const Args& a, int x, int y, int z);

// Divisor 1 saturates, a power of two above 1 divides with ties to even, anything else
// divides in double by the divisor's float value, ties to even; then saturates.
int16_t scaleExact(int64_t sum, int divisor);
// As scaleExact, but anything other than 1 and the powers of two multiplies the float of the
// sum by the float reciprocal of the divisor, ties to even.
int16_t scaleFast(int64_t sum, int divisor);
// acc times the float reciprocal of the divisor (in every case), ties to even, saturated.
int16_t scaleSingle(float acc, int divisor);

// The expected destination sample under pathOf(a).
int16_t expected(const Args& a, int x, int y, int z);

// The whole destination, plane after plane, row after row (W * H * D samples).
std::vector<int16_t> filterVolume(const Args& a);

}  // namespace ref_filter
