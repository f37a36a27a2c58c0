/*
 * Sums the same float products in three orders, whose rounding may differ, and once in double. The
 * two long orders share their helpers: pairsIntoFirst takes the tail or the whole input into the
 * first accumulator, then combine folds the sixteen partial sums into one.
 */
#include "reference/vector_dotprod_ref.h"

#include <cmath>

namespace ref {

namespace {

// acc[k][l]: accumulator k, lane l.
float combine(float acc[4][4]) {
  float t[4];
  for (int l = 0; l < 4; ++l) {
    float s01 = acc[0][l] + acc[1][l];
    float s23 = acc[2][l] + acc[3][l];
    t[l] = s01 + s23;
  }
  float odd = t[1] + t[3];
  float even = t[0] + t[2];
  return odd + even;
}

void pairsIntoFirst(float acc[4][4], const float* a, const float* b, int from, int n) {
  int i = from;
  while (n - i >= 2) {
    float p0 = a[i] * b[i];
    float p1 = a[i + 1] * b[i + 1];
    acc[0][0] = acc[0][0] + p0;
    acc[0][1] = acc[0][1] + p1;
    i += 2;
  }
  // An odd last product goes to lane 0, whereas dotShortOrder adds it to its odd sum.
  if (i < n) {
    float p = a[i] * b[i];
    acc[0][0] = acc[0][0] + p;
  }
}

}  // namespace

float dotShortOrder(const float* a, const float* b, int n) {
  float even = 0.0f, odd = 0.0f;
  int i = 0;
  while (n - i >= 2) {
    float p0 = a[i] * b[i];
    float p1 = a[i + 1] * b[i + 1];
    even = even + p0;
    odd = odd + p1;
    i += 2;
  }
  if (i < n) {
    float p = a[i] * b[i];
    odd = odd + p;
  }
  return odd + even;
}

float dotBlockedOrder(const float* a, const float* b, int n) {
  float acc[4][4] = {};
  int blocks = n / 16;
  for (int k = 0; k < blocks; ++k) {
    for (int e = 0; e < 16; ++e) {
      float p = a[16 * k + e] * b[16 * k + e];
      acc[e / 4][e % 4] = acc[e / 4][e % 4] + p;
    }
  }
  // For n = 35 the two blocks cover 0 to 31, elements 32 and 33 go to lanes 0 and 1, and 34 to
  // lane 0.
  pairsIntoFirst(acc, a, b, blocks * 16, n);
  return combine(acc);
}

float dotPairwiseOrder(const float* a, const float* b, int n) {
  float acc[4][4] = {};
  pairsIntoFirst(acc, a, b, 0, n);
  return combine(acc);
}

double dotDouble(const float* a, const float* b, int n, double* absSum) {
  double s = 0.0, m = 0.0;
  for (int i = 0; i < n; ++i) {
    double p = double(a[i]) * double(b[i]);  // exact: 24 + 24 bits fit a double
    s += p;
    m += std::fabs(p);
  }
  // absSum may be null; for n = 0 it receives zero.
  if (absSum) *absSum = m;
  return s;
}

}  // namespace ref
