// Dot product: statuses and check order, bits against plain models of the specified summation
// orders (short, 16-byte aligned blocks, off a 4-byte boundary), and a double-precision bound
// for the alignments whose grouping is free.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "reference/vector_dotprod_ref.h"
#include "support/bits.h"
#include "vector/arena.h"
#include "vector/zvqs.h"

namespace {

// Values over a wide exponent range with both signs, so that different groupings of the sum give
// different bits.
std::vector<float> wideValues(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> mant(1.0f, 2.0f);
  std::uniform_int_distribution<int> ex(-12, 12);
  std::vector<float> v(n);
  for (float& x : v) x = std::ldexp(mant(rng), ex(rng)) * ((rng() & 1) ? -1.0f : 1.0f);
  return v;
}

// Both arrays copied into arenas at the given byte offsets from a 64-byte boundary.
struct Operands {
  Operands(int n, size_t offA, size_t offB, unsigned seed)
      : a(wideValues(size_t(n), seed)), b(wideValues(size_t(n), seed + 1)), ma(size_t(n) * 4, offA),
        mb(size_t(n) * 4, offB) {
    std::memcpy(ma.data(), a.data(), a.size() * 4);
    std::memcpy(mb.data(), b.data(), b.size() * 4);
  }
  float run(int n) const {
    float r = 0;
    EXPECT_EQ(zvqStatusOk, q4_zvqsDotProd_32f(reinterpret_cast<const float*>(ma.data()),
                                              reinterpret_cast<const float*>(mb.data()), n, &r));
    return r;
  }
  std::vector<float> a, b;
  zt::Arena ma, mb;
};

std::vector<int> longLengths() {
  std::vector<int> v;
  for (int n = 16; n <= 80; ++n) v.push_back(n);
  for (int n : {127, 128, 129, 1000, 4099}) v.push_back(n);
  return v;
}

}  // namespace

TEST(DotProd, ChecksPointersBeforeLength) {
  const float a[4] = {1, 2, 3, 4};
  struct Case {
    bool nullA, nullB, nullR;
    int len;
    ZvqStatusCode expected;
  } cases[] = {
      {true, true, true, 0, zvqStatusNullPointer},   {true, false, false, 4, zvqStatusNullPointer},
      {false, true, true, -1, zvqStatusNullPointer}, {false, true, false, 4, zvqStatusNullPointer},
      {false, false, true, 0, zvqStatusNullPointer}, {false, false, true, 4, zvqStatusNullPointer},
      {false, false, false, 0, zvqStatusBadSize},    {false, false, false, -1, zvqStatusBadSize},
      {false, false, false, INT_MIN, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    float r = zt::floatFromBits(0x7fa5a5a5u);
    EXPECT_EQ(c.expected, q4_zvqsDotProd_32f(c.nullA ? nullptr : a, c.nullB ? nullptr : a, c.len, c.nullR ? nullptr : &r));
    EXPECT_EQ(0x7fa5a5a5u, zt::bits(r)) << "result written on failure";
  }
}

TEST(DotProd, ThreeElementsSumOddPairFirst) {
  const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  float r = 0;
  ASSERT_EQ(zvqStatusOk, q4_zvqsDotProd_32f(a, b, 3, &r));
  EXPECT_EQ(32.0f, r);
  // The last element goes to the odd sum: (1 + -1e8) + 1e8 = 0 in float32, where adding it to
  // the even sum would give (1e8 + -1e8) + 1 = 1.
  const float c[3] = {1e8f, 1.0f, -1e8f}, d[3] = {1, 1, 1};
  ASSERT_EQ(zvqStatusOk, q4_zvqsDotProd_32f(c, d, 3, &r));
  ZT_EXPECT_BITS_EQ(0.0f, r);
}

TEST(DotProd, ShortLengthsMatchEvenOddOrderAtAnyAlignment) {
  for (int n = 1; n < 16; ++n)
    for (size_t offA : {0, 4, 8, 1, 2, 3})
      for (size_t offB : {0, 12, 5}) {
        Operands op(n, offA, offB, unsigned(n));
        ZT_ASSERT_BITS_EQ(ref::dotShortOrder(op.a.data(), op.b.data(), n), op.run(n))
            << "n=" << n << " offsets " << offA << "/" << offB;
      }
}

TEST(DotProd, AlignedArraysMatchBlockedOrder) {
  int differsFromPairwise = 0;
  for (int n : longLengths())
    for (size_t offA : {0, 16, 32, 48})
      for (size_t offB : {0, 16, 48}) {
        Operands op(n, offA, offB, unsigned(n * 3));
        const float want = ref::dotBlockedOrder(op.a.data(), op.b.data(), n);
        ZT_ASSERT_BITS_EQ(want, op.run(n)) << "n=" << n << " offsets " << offA << "/" << offB;
        differsFromPairwise += zt::bits(want) != zt::bits(ref::dotPairwiseOrder(op.a.data(), op.b.data(), n));
      }
  EXPECT_GT(differsFromPairwise, 100) << "the data does not tell the orders apart";
}

TEST(DotProd, ArraysOffFloatBoundaryMatchPairwiseOrder) {
  for (int n : longLengths())
    for (size_t offA : {1, 2, 3, 0, 16})
      for (size_t offB : {0, 7, 2}) {
        if ((offA | offB) % 4 == 0) continue;
        Operands op(n, offA, offB, unsigned(n * 5));
        ZT_ASSERT_BITS_EQ(ref::dotPairwiseOrder(op.a.data(), op.b.data(), n), op.run(n))
            << "n=" << n << " offsets " << offA << "/" << offB;
      }
}

// On float boundaries but not both 16-byte aligned the grouping is free: the result must stay
// within the float32 summation bound of the exact dot product.
TEST(DotProd, OtherAlignmentsWithinRoundingBound) {
  for (int n : longLengths())
    for (size_t offA : {4, 8, 12, 0, 20})
      for (size_t offB : {0, 4, 8, 28}) {
        if ((offA % 16 == 0) && (offB % 16 == 0)) continue;
        Operands op(n, offA, offB, unsigned(n * 7));
        double absSum = 0;
        const double exact = ref::dotDouble(op.a.data(), op.b.data(), n, &absSum);
        const double bound = double(n + 1) * std::ldexp(1.0, -24) * absSum * 1.01;
        EXPECT_NEAR(exact, double(op.run(n)), bound) << "n=" << n << " offsets " << offA << "/" << offB;
      }
}
