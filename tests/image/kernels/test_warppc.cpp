// Perspective row coordinates: worked rows, one division per pair with a per-point fallback,
// and closeness to the direct quotients.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "bits.h"
#include "image/kernels/kernels.h"
#include "sentinel.h"

namespace {

struct Params {
  double d0, d1, p0, p1, q0, q1;
};

std::vector<float> run(const Params& p, int n) {
  zt::SentinelBuffer<float> out(size_t(n > 0 ? 2 * n : 0));
  q4_ownpi_WarpPC(out.data(), n, p.d0, p.d1, p.p0, p.p1, p.q0, p.q1);
  EXPECT_TRUE(out.marginsIntact());
  return std::vector<float>(out.data(), out.data() + out.size());
}

TEST(ImageWarpPC, WorkedRowsAndPairFallback) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Params p;
    int n;
    std::vector<float> want;
  } cases[] = {
      {{1, 0, 0, 1, 5, 0}, 3, {0, 1, 2, 5, 5, 5}},
      {{4, 7, 3, 9, 1, 9}, 1, {0.75f, 0.25f}},
      {{2, 2, 0, 2, 0, 0}, 5, {0, 0.5f, 0.6666667f, 0.75f, 0.8f, 0, 0, 0, 0, 0}},
      // a zero denominator spoils only its own point
      {{0, 1, 0, 1, 0, 1}, 2, {nan, 1, nan, 1}},
      {{1, -1, 1, 1, 2, 0},
       2,
       {1, std::numeric_limits<float>::infinity(), 2, std::numeric_limits<float>::infinity()}},
      // products that overflow, underflow to zero or become subnormal
      {{1e200, 0, 1e200, 0, -1e200, 0}, 2, {1, 1, -1, -1}},
      {{1e-170, 0, 1e-170, 0, 2e-170, 0}, 2, {1, 1, 2, 2}},
      {{1e-160, 0, 1e-160, 0, 3e-160, 0}, 3, {1, 1, 1, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "d0=" << c.p.d0 << " d1=" << c.p.d1 << " n=" << c.n);
    const std::vector<float> got = run(c.p, c.n);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      if (std::isnan(c.want[i]))
        EXPECT_TRUE(std::isnan(got[i])) << i;
      else
        ZT_EXPECT_BITS_EQ(c.want[i], got[i]) << i;
    }
  }
  for (int n : {0, -1}) run({1, 0, 0, 1, 0, 1}, n);
}

// Accumulated numerators and denominators stay within one unit of the direct quotient.
TEST(ImageWarpPC, MatchesDirectQuotients) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int trial = 0; trial < 40; ++trial) {
    const Params p{5 + u(rng), u(rng) * 0.01, u(rng) * 100, u(rng), u(rng) * 100, u(rng)};
    const int n = 50 + trial % 3;
    const std::vector<float> got = run(p, n);
    for (int i = 0; i < n; ++i) {
      const double d = p.d0 + p.d1 * i;
      EXPECT_LE(zt::ulpDiff(float((p.p0 + p.p1 * i) / d), got[size_t(i)]), 1) << i;
      EXPECT_LE(zt::ulpDiff(float((p.q0 + p.q1 * i) / d), got[size_t(n + i)]), 1) << i;
    }
  }
}

}  // namespace
