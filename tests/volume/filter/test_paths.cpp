// Volume filter arithmetic: every path and divisor mode sample for sample against the plain
// six-loop reference, the rounding cases that tell the paths apart, sums beyond 32 bits, and
// the conversions of the core on their own.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "bits.h"
#include "core_hooks.h"
#include "guard.h"
#include "fixture.h"
#include "volume/filter/filter.h"

namespace {

using filter_test::Dest;
using filter_test::Shape;
using filter_test::Source;
using ref_filter::Path;

using filter_test::vs;

// A value other than Fast or Single prints as 64-bit. The text goes into failure messages and
// decides nothing.
const char* pathName(Path p) {
  return p == Path::Fast ? "fast" : p == Path::Single ? "single" : "64-bit";
}

// One serial call with a buffer of exactly one share, against a guard page.
std::vector<int16_t> run(const Shape& s, const Source& src, const std::vector<int>& k,
                         int divisor) {
  // runFilter sets the thread count to 1 before it asks for the buffer size, so the size covers a
  // single share and a write beyond it hits the guard page.
  return filter_test::runFilter(1, s, src, k, divisor);
}

// ---- every shape, width, anchor, divisor and tap range against the reference ----

struct KernelShape {
  int kW, kH, kD;
};

class FilterMatchesReference : public testing::TestWithParam<KernelShape> {};

// One instance makes 6 widths x 3 anchors x 2 guards x 4 tap sets x 9 divisors = 1296 calls. The
// path of a call comes from the reference's pathOf, so the library's own choice shows only through
// matching samples.
TEST_P(FilterMatchesReference, SampleForSample) {
  const KernelShape ks = GetParam();
  // Width 16 is the least at which the fast path is admitted, so 15 forces the fallback. The other
  // values sit on or next to multiples of 16, except 100, which leaves a remainder of 4.
  const int widths[] = {15, 16, 17, 31, 32, 100};
  // The anchor shifts the support. For kW 3 the first column read is anchor.x - 2: -1 for the
  // inside anchor 1, 3 for the anchor 5 and -4 for the anchor -2.
  const ZvqrAnchor anchors[] = {{ks.kW / 2, ks.kH / 2, ks.kD / 2},      // inside
                                {ks.kW + 2, ks.kH, ks.kD + 1},           // beyond the kernel
                                {-2, -1, -3}};                           // negative
  // 1 is mode 0, the positive powers of two are mode 1, and the rest, negative ones included, are
  // mode 2.
  const int divisors[] = {1, 2, 4, 1 << 30, 3, 1000, -1, -7, INT_MIN};
  // Taps are drawn from lo to hi inclusive, so equal ends give a constant kernel. In a 3x3x3
  // kernel, 27 taps of 3640 add up to 98280, below the limit near 98301, while their products with
  // large samples exceed int32.
  struct Taps {
    const char* what;
    int lo, hi;
  } tapSets[] = {
      {"small", -9, 9},
      {"int16 range", -32767, 32766},  // fast where admitted, with sums beyond 32 bits
      {"int32 range", INT_MIN, INT_MAX},
      {"3640", 3640, 3640},
  };
  // The seed depends on the shape alone, so an instance draws the same data whether it runs by
  // itself or with the whole suite.
  std::mt19937 rng(1000 * ks.kW + 100 * ks.kH + ks.kD);
  const size_t nTaps = size_t(ks.kW) * ks.kH * ks.kD;
  // Indexed by the numeric value of Path, which must therefore stay within 0 to 2.
  int paths[3] = {};
  for (int W : widths)
    for (const ZvqrAnchor& a : anchors)
      for (zt::Guard guard : {zt::Guard::After, zt::Guard::Before}) {
        // Two rows and two planes are enough to expose a wrong row or plane offset, and they keep
        // the large number of calls cheap.
        const Shape s{W, 2, 2, ks.kW, ks.kH, ks.kD, a};
        Source src(s, guard);
        src.fillRandom(rng);
        for (const Taps& ts : tapSets) {
          std::vector<int> k(nTaps);
          std::uniform_int_distribution<int> d(ts.lo, ts.hi);
          for (int& t : k) t = d(rng);
          for (int divisor : divisors) {
            // The arguments hold pointers into src and k, so neither may be refilled or resized
            // before filterVolume and run have both used them.
            const ref_filter::Args ra = filter_test::refArgs(s, src, k, divisor);
            const Path path = ref_filter::pathOf(ra);
            ++paths[int(path)];
            const auto want = ref_filter::filterVolume(ra);
            const auto got = run(s, src, k, divisor);
            const long i = filter_test::firstMismatch(want, got);
            // The streamed operands are evaluated only when the assertion fails, so want[i] is not
            // indexed with -1 on a match.
            ASSERT_EQ(i, -1) << "W " << W << " anchor " << a.x << "," << a.y << "," << a.z
                             << " taps " << ts.what << " divisor " << divisor << " path "
                             << pathName(path) << ": sample " << i << " want " << want[i]
                             << " got " << got[i];
          }
        }
      }
  // Each shape meets the paths its branch has.
  const bool cube = (ks.kW == 3 || ks.kW == 5) && ks.kH == ks.kW && ks.kD == ks.kW;
  // Outside the two cubes, the fast path needs at least 3 taps in each direction: 3x5x3 qualifies,
  // 3x3x1 and 2x1x1 do not.
  const bool fastable = cube || (ks.kW >= 3 && ks.kH >= 3 && ks.kD >= 3);
  // The three comparisons work both ways: a path that belongs to the shape must have been met, and
  // one that does not must have a count of zero. Cubes fall back to single precision, other shapes
  // to 64-bit sums.
  EXPECT_EQ(paths[int(Path::Fast)] > 0, fastable);
  EXPECT_EQ(paths[int(Path::Single)] > 0, cube);
  EXPECT_EQ(paths[int(Path::Exact64)] > 0, !cube);
}

// The generator turns a shape into a test name such as 7x3x5. Names must be unique within the
// suite, so a shape may be listed once.
INSTANTIATE_TEST_SUITE_P(Shapes, FilterMatchesReference,
                         testing::Values(KernelShape{1, 1, 1}, KernelShape{2, 1, 1},
                                         KernelShape{3, 3, 1}, KernelShape{3, 3, 3},
                                         KernelShape{5, 5, 5}, KernelShape{4, 4, 3},
                                         KernelShape{7, 3, 5}, KernelShape{10, 4, 3},
                                         KernelShape{3, 5, 3}),
                         [](const testing::TestParamInfo<KernelShape>& i) {
                           return std::to_string(i.param.kW) + "x" + std::to_string(i.param.kH) +
                                  "x" + std::to_string(i.param.kD);
                         });

// The row kernels of the general branch for every width up to 10 and the lengths around
// their 16-sample steps (taps small, so that all paths agree in modes 0 and 1).
TEST(FilterGeneralRows, WidthsThreeToTen) {
  std::mt19937 rng(77);
  for (int kW = 3; kW <= 10; ++kW)
    for (int W : {16, 17, 23, 31, 32, 100}) {
      // A kernel height of 4 keeps widths 3 and 5 away from the cube code. With anchor.x = kW - 1
      // the support runs from column 0 to W + kW - 2, and a load past its last sample in the last
      // row reaches the guard page.
      const Shape s{W, 2, 1, kW, 4, 3, {kW - 1, 1, 2}};
      Source src(s, zt::Guard::After);
      src.fillRandom(rng);
      std::vector<int> k(size_t(kW) * 12);
      // Taps lie in -100 to 100. Even 10 x 4 x 3 of them sum to at most 12000, well inside the
      // fast path's limits, and 12000 x 32768 still fits in 32 bits.
      for (int& t : k) t = int(rng() % 201) - 100;
      for (int divisor : {1, 8}) {
        const ref_filter::Args ra = filter_test::refArgs(s, src, k, divisor);
        // Stops the test if a change to the taps or widths moves the call to another path, where
        // the row kernels would no longer be exercised.
        ASSERT_EQ(ref_filter::pathOf(ra), Path::Fast);
        EXPECT_EQ(filter_test::firstMismatch(ref_filter::filterVolume(ra), run(s, src, k, divisor)),
                  -1)
            << "kW " << kW << " W " << W << " divisor " << divisor;
      }
    }
}

// ---- rounding by divisor mode: S = T * v at every sample (one non-zero tap under a constant
// source); the last two columns are the 64-bit path's result and that of the single-precision
// product (fast and single-precision paths) ----

TEST(FilterRounding, DivisorModesOnEveryPath) {
  // Ties go to the even neighbour: 3 / 2 = 1.5 and 5 / 2 = 2.5 both give 2. Quotients outside
  // int16 saturate, as 2 x 20000 / 1 does. The tap 98304 is too large for the fast path, so those
  // rows test the fallbacks.
  struct Case {
    int T, v, divisor;
    int want64, wantFloat;
  } cases[] = {
      {1, -32768, -1, 32767, 32767},
      {32766, 32767, INT_MIN, 0, 0},  // |S| just below 2^30
      {-32766, 32767, INT_MIN, 0, 0},
      {1, 3, 2, 2, 2},
      {1, 5, 2, 2, 2},
      {1, -3, 2, -2, -2},
      {1, -5, 2, -2, -2},
      {-16384, -32768, 1 << 30, 0, 0},  // 0.5
      {-24576, -32768, 1 << 30, 1, 1},  // 0.75
      {98304, 16384, 1 << 30, 2, 2},    // 1.5
      {98304, -16384, 1 << 30, -2, -2},
      {2, 20000, 1, 32767, 32767},
      {2, -20000, 1, -32768, -32768},
      {14500, 1, 1000, 14, 15},  // 14.5 in double, 14.500001 in single precision
      {-14500, 1, 1000, -14, -15},
      {7, 1, 14, 0, 0},
  };
  // 1x1x1 and 3x3x1 use the 64-bit path and the narrow 3x3x3 single precision. The wide cubes and
  // 4x4x3 change path with the tap T, which is why the expected column is picked per call.
  struct Kind {
    const char* what;
    int W, kW, kH, kD;
  } kinds[] = {{"1x1x1", 16, 1, 1, 1},   {"3x3x1", 100, 3, 3, 1}, {"3x3x3", 16, 3, 3, 3},
               {"3x3x3 narrow", 15, 3, 3, 3}, {"5x5x5", 17, 5, 5, 5}, {"4x4x3", 16, 4, 4, 3}};
  for (const Kind& kd : kinds) {
    const Shape s{kd.W, 1, 1, kd.kW, kd.kH, kd.kD, {0, 0, 0}};
    Source src(s, zt::Guard::After);
    std::vector<int> k(size_t(kd.kW) * kd.kH * kd.kD, 0);
    for (const Case& c : cases) {
      src.fill([&](long, long, long) { return c.v; });
      // The kernel is reused between cases, and its other taps stay zero, so S is exactly T * v
      // wherever the sample lies.
      k[0] = c.T;
      const Path path = ref_filter::pathOf(filter_test::refArgs(s, src, k, c.divisor));
      const int want = path == Path::Exact64 ? c.want64 : c.wantFloat;
      const auto got = run(s, src, k, c.divisor);
      for (int x = 0; x < kd.W; ++x)
        ASSERT_EQ(got[x], want) << kd.what << " (" << pathName(path) << ") T " << c.T << " v "
                                << c.v << " divisor " << c.divisor << " x " << x;
    }
  }
}

// The halfway case 14500 / 1000 shows which path ran: 15 on the fast and single-precision
// paths, 14 on the 64-bit path. A lone 1 in the source meets the tap 14500; the other taps set
// the kernel's sum and extremes but meet zeros there.
TEST(FilterRounding, HalfwayRevealsThePath) {
  // The first two rows fix the limit on the sum: 14500 + 32766 + 32766 + 18269 = 98301 is
  // admitted, one more is not. A cube gives 15 on both of its paths, so its rows prove only that
  // the 64-bit path was not taken.
  struct Case {
    const char* what;
    int W, kW, kH, kD;
    std::vector<int> others;  // taps after the first
    int want;
  } cases[] = {
      {"general, sum 98301", 16, 4, 4, 3, {32766, 32766, 18269}, 15},
      {"general, sum 98302", 16, 4, 4, 3, {32766, 32766, 18270}, 14},
      {"general, tap 32766", 16, 4, 4, 3, {32766}, 15},
      {"general, tap 32767", 16, 4, 4, 3, {32767}, 14},
      {"general, tap -32767", 16, 4, 4, 3, {-32767}, 15},
      {"general, tap -32768", 16, 4, 4, 3, {-32768}, 14},
      {"general, sum -810030", 16, 3, 3, 4, std::vector<int>(35, -23558), 15},
      {"general, width 15", 15, 4, 4, 3, {}, 14},
      {"3x3x1 at width 100", 100, 3, 3, 1, {}, 14},
      {"2x2x2", 32, 2, 2, 2, {}, 14},
      {"3x3x3 fast", 16, 3, 3, 3, {}, 15},
      {"3x3x3 narrow", 15, 3, 3, 3, {}, 15},
      {"3x3x3 tap 32767", 16, 3, 3, 3, {32767}, 15},
      {"3x3x3 -30000s", 16, 3, 3, 3, std::vector<int>(26, -30000), 15},
      {"5x5x5 sum 98302", 16, 5, 5, 5, {32766, 32766, 18270}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shape s{c.W, 2, 2, c.kW, c.kH, c.kD, {0, 0, 0}};
    Source src(s, zt::Guard::After);
    src.fill([](long, long, long) { return 0; });
    // This must follow the fill with zeros, which would erase it.
    src.at(3, 1, 1) = 1;
    std::vector<int> k(size_t(c.kW) * c.kH * c.kD, 0);
    k[0] = 14500;
    // The list may hold at most one entry less than the kernel has taps: 26 for 3x3x3 and 35 for
    // 3x3x4, as the longest lists here do.
    for (size_t i = 0; i < c.others.size(); ++i) k[1 + i] = c.others[i];
    const auto got = run(s, src, k, 1000);
    EXPECT_EQ(got[(1 * 2 + 1) * c.W + 3], c.want);  // destination (3, 1, 1) meets the 1 at tap 0
  }
}

// ---- sums beyond 32 bits are exact ----

TEST(FilterWideSums, ExactWhere32BitsWouldWrap) {
  // Tap and source are constant, so all samples share one sum and one expected value. If the first
  // case wrapped to 32 bits, 3220340760 would become -1074626536 and the result -8199 instead of
  // 24569.
  struct Case {
    const char* what;
    int W, kW, kH, kD, tap, v, divisor, want;
  } cases[] = {
      // 27 x 3640 x 32767 = 3220340760 (beyond INT32_MAX) / 2^17 = 24569.3
      {"3x3x3 fast, 3640s", 16, 3, 3, 3, 3640, 32767, 1 << 17, 24569},
      {"3x3x3 single, 3640s", 15, 3, 3, 3, 3640, 32767, 1 << 17, 24569},
      // 27 x -30000 x -32768 = 26542080000 / 2^30 = 24.72
      {"3x3x3 fast, -30000s", 16, 3, 3, 3, -30000, -32768, 1 << 30, 25},
      {"3x3x3 fast, -30000s, mode 2", 16, 3, 3, 3, -30000, 32767, -(1 << 30), 25},
      {"general fast, -30000s", 16, 3, 4, 3, -30000, -32768, 1 << 30, 33},
      // products beyond 32 bits: (2^31 - 1) x 32767 / -2^31 = -32766.99998
      {"1x1x1 INT_MAX", 16, 1, 1, 1, INT_MAX, 32767, INT_MIN, -32767},
      {"1x1x1 INT_MIN", 16, 1, 1, 1, INT_MIN, -32768, INT_MIN, -32768},
      {"1x1x1 INT_MIN, 2^30", 16, 1, 1, 1, INT_MIN, 3, 1 << 30, -6},
      {"1x1x1 INT_MIN, narrow", 5, 1, 1, 1, INT_MIN, 3, 1 << 30, -6},
      // 27 x 1000000 x 32767 / 2^30 = 823.9
      {"3x3x3 single, 10^6 taps", 16, 3, 3, 3, 1000000, 32767, 1 << 30, 824},
      {"5x5x5 single, 10^6 taps", 16, 5, 5, 5, 1000000, -32768, 1 << 30, -3815},
      {"general 64-bit, 10^6 taps", 16, 4, 3, 3, 1000000, 32767, 1 << 30, 1099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shape s{c.W, 2, 1, c.kW, c.kH, c.kD, {c.kW / 2, c.kH / 2, c.kD / 2}};
    Source src(s, zt::Guard::Before);
    src.fill([&](long, long, long) { return c.v; });
    std::vector<int> k(size_t(c.kW) * c.kH * c.kD, c.tap);
    const auto want = ref_filter::filterVolume(filter_test::refArgs(s, src, k, c.divisor));
    ASSERT_EQ(want[0], c.want);  // the reference agrees with the value worked out by hand
    const auto got = run(s, src, k, c.divisor);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], c.want) << "sample " << i;
  }
}

// ---- the core's conversions on their own ----

TEST(FilterDivisorMode, ModeShiftAndScale) {
  // A positive power of two gets its exponent as shift and half the divisor as rounding: 4 gives 2
  // and 2. Negative powers take mode 2 with a reciprocal. INT_MAX is not representable as a float
  // and rounds to 2^31, hence its scale.
  struct Case {
    int divisor, mode, shift, rounding;
    float scale;
  } cases[] = {
      {1, 0, 0, 0, 1.0f},
      {2, 1, 1, 1, 1.0f},
      {4, 1, 2, 2, 1.0f},
      {1 << 30, 1, 30, 1 << 29, 1.0f},
      {3, 2, 0, 0, 1.0f / 3.0f},
      {6, 2, 0, 0, 1.0f / 6.0f},
      {-1, 2, 0, 0, -1.0f},
      {-2, 2, 0, 0, -0.5f},
      {INT_MAX, 2, 0, 0, 1.0f / 2147483648.0f},
      {INT_MIN, 2, 0, 0, -1.0f / 2147483648.0f},
  };
  for (const Case& c : cases) {
    const FilterDivisorMode m = q4_ownrFilterDivisorMode(c.divisor);
    EXPECT_EQ(m.mode, c.mode) << c.divisor;
    EXPECT_EQ(m.shift, c.shift) << c.divisor;
    EXPECT_EQ(m.rounding, c.rounding) << c.divisor;
    // Compared bit for bit, because a last-bit difference in the scale can move a halfway quotient
    // to the other side.
    ZT_EXPECT_BITS_EQ(c.scale, m.scale);
    ZT_EXPECT_BITS_EQ(float(c.divisor), m.divisor);
  }
}

// Shared by the row, 64-bit and single-precision conversion tests below, and covers all three
// modes.
const int kDivisors[] = {1, 2, 4, 1 << 30, 3, 14, 1000, -1, -2, -7, INT_MAX, INT_MIN};

TEST(FilterConvert, AccumulatorRowMatchesReference) {
  std::mt19937 rng(3);
  std::vector<int> pool = {6,     10,        -6,      -10,        7,     40000, -40000,
                           0,     1,         -1,      INT_MAX,    INT_MIN, 14500, -14500,
                           32767, -32768,    65535,   1 << 30,    -(1 << 30)};
  for (int i = 0; i < 200; ++i) pool.push_back(int(rng()));
  // Full-range values tend to saturate under small divisors. This band of +-1000000 adds quotients
  // that stay inside int16, such as those up to 1000 for divisor 1000.
  for (int i = 0; i < 200; ++i) pool.push_back(int(rng() % 2000001) - 1000000);
  for (int divisor : kDivisors) {
    const FilterDivisorMode m = q4_ownrFilterDivisorMode(divisor);
    for (int len : {1, 7, 15, 16, 17, 33, 40, int(pool.size())}) {
      for (size_t off = 0; off < pool.size(); off += len) {
        std::vector<int> acc(len);
        // The index wraps so that the last block is full too. With 419 values and len 40, the
        // block at 400 takes the last 19 and then starts again from the front.
        for (int i = 0; i < len; ++i) acc[i] = pool[(off + i) % pool.size()];
        zt::SentinelBuffer<int16_t> dst(len);
        // The function receives scale and shift but not the mode, so the two must describe the
        // divisor together: 4 arrives as scale 1 with shift 2, 1000 as scale 0.001 with shift 0.
        q4_ownpr_Convert_32s16s(acc.data(), dst.data(), m.scale, m.shift, len);
        ASSERT_TRUE(dst.marginsIntact()) << len;
        for (int i = 0; i < len; ++i)
          ASSERT_EQ(dst[i], ref_filter::scaleFast(acc[i], divisor))
              << "a " << acc[i] << " divisor " << divisor << " len " << len << " at " << i;
      }
    }
  }
}

TEST(FilterConvert, NamedCases) {
  // INT_MAX / 2^30 must give 2, although adding the rounding term 2^29 to INT_MAX leaves int32.
  // INT_MIN / -1 is 2^31, which saturates to 32767.
  struct Case {
    int a, divisor, want;
  } cases[] = {
      {6, 4, 2},        {10, 4, 2},       {-6, 4, -2},   {-10, 4, -2},     {7, 4, 2},
      {40000, 1, 32767}, {-40000, 1, -32768}, {7, 14, 0}, {INT_MAX, 4, 32767},
      {INT_MIN, 1 << 30, -2}, {INT_MAX, 1 << 30, 2}, {INT_MIN, -1, 32767}, {INT_MAX, -1, -32768},
  };
  for (const Case& c : cases) {
    const FilterDivisorMode m = q4_ownrFilterDivisorMode(c.divisor);
    for (int len : {1, 16, 19}) {
      std::vector<int> acc(len, c.a);
      // 99 is not an expected result of any case, so an element left unwritten fails.
      std::vector<int16_t> dst(len, 99);
      q4_ownpr_Convert_32s16s(acc.data(), dst.data(), m.scale, m.shift, len);
      for (int i = 0; i < len; ++i) EXPECT_EQ(dst[i], c.want) << c.a << " / " << c.divisor;
    }
  }
}

TEST(FilterConvert, ScaleSaturate64MatchesReference) {
  std::mt19937_64 rng(4);
  std::vector<int64_t> sums = {0, 1, -1, 14500, -14500, 3, 5, -3, -5, 40000, -40000,
                               int64_t(1) << 29, -(int64_t(1) << 29), 3 * (int64_t(1) << 29),
                               INT64_C(3220340760), INT64_C(-26542080000),
                               int64_t(INT_MAX) * 32767, int64_t(INT_MIN) * 32768};
  // Shifts of 0 to 39 spread the magnitudes from about 2^63 down to 2^24, so that both saturated
  // and ordinary quotients occur.
  for (int i = 0; i < 500; ++i) sums.push_back(int64_t(rng()) >> (rng() % 40));
  for (int divisor : kDivisors) {
    const FilterDivisorMode m = q4_ownrFilterDivisorMode(divisor);
    for (int64_t s : sums)
      ASSERT_EQ(q4_ownScaleSaturate_64s16s(m, s), ref_filter::scaleExact(s, divisor))
          << "S " << s << " divisor " << divisor;
  }
}

TEST(FilterConvert, SingleRowMatchesReference) {
  std::mt19937 rng(6);
  std::vector<float> pool = {0.0f, 0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.5f, 14500.0f,
                             32767.4f, 32767.5f, -32768.5f, 1e10f, -1e10f, 16777216.0f};
  // The added 1 keeps the denominator between 1 and 4096, never zero, and the division yields
  // values with fractions.
  for (int i = 0; i < 300; ++i) pool.push_back(float(int(rng())) / float(1 + rng() % 4096));
  for (int divisor : kDivisors) {
    // The function takes the reciprocal, the reference the divisor. Rounded to float, 1/1000 lies
    // slightly above 0.001, which lifts 14500 / 1000 over the halfway point to 15.
    const float r = 1.0f / float(divisor);
    for (int len : {1, 8, 15, 16, 17, 31, int(pool.size())}) {
      zt::SentinelBuffer<int16_t> dst(len);
      q4_ownrMullConvertNR_32f16s(pool.data(), dst.data(), len, r);
      ASSERT_TRUE(dst.marginsIntact());
      for (int i = 0; i < len; ++i)
        ASSERT_EQ(dst[i], ref_filter::scaleSingle(pool[i], divisor))
            << pool[i] << " / " << divisor;
    }
  }
  // A zero or negative length must write nothing. Read as unsigned, -3 would be a huge count.
  zt::SentinelBuffer<int16_t> none(4);
  q4_ownrMullConvertNR_32f16s(pool.data(), none.data(), 0, 1.0f);
  q4_ownrMullConvertNR_32f16s(pool.data(), none.data(), -3, 1.0f);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(zt::isSentinel(none[i]));
}

TEST(FilterPrepareTaps, RefusesTapsOutsideInt16MinusOneEnd) {
  // The accepted range is -32767 to 32766, one short of int16 at both ends. These are the same
  // edges that the 4x4x3 rows of HalfwayRevealsThePath see through the whole call.
  struct Case {
    int tap;
    int ok;
  } cases[] = {{32766, 1}, {-32767, 1}, {0, 1}, {32767, 0}, {-32768, 0}, {INT_MAX, 0}, {INT_MIN, 0}};
  // Room for the five blocks of 120 elements that the 5x5x5 call needs; the 3x3x3 call uses three
  // of 48. These are 240 and 96 bytes, multiples of 16, so the later blocks keep the alignment of
  // the first.
  alignas(16) int16_t blocks[5 * 120 + 64];
  for (const Case& c : cases)
    for (int pos : {0, 13, 26}) {
      // The other taps are 1, so the single tap under test decides the outcome, whether it comes
      // first, in the middle or later.
      std::vector<int> k3(27, 1), k5(125, 1), k7(7 * 3 * 5, 1);
      k3[pos] = c.tap;
      k5[pos * 4] = c.tap;
      k7[pos * 3] = c.tap;
      // The pointer is to the last tap, since the kernel is applied reversed and the taps are read
      // downwards from there. Passing the start of the array would read in front of it.
      EXPECT_EQ(q4_ownPrepareTaps3x3x3_32s16s(&k3[26], blocks, blocks + 48, blocks + 96), c.ok)
          << c.tap << " at " << pos;
      EXPECT_EQ(q4_ownPrepareTaps5x5x5_32s16s(&k5[124], blocks, blocks + 120, blocks + 240,
                                              blocks + 360, blocks + 480),
                c.ok)
          << c.tap << " at " << pos * 4;
      // 3 x 5 = 15 tap rows of 64 elements, or 128 bytes. That agrees with the expected buffer
      // sizes, where a row takes 32 bytes per pair of taps with an odd count rounded up: 7 taps
      // need 4 x 32.
      std::vector<int16_t> rows(15 * 8 * 8);
      EXPECT_EQ(q4_ownPrepareTaps_32s16s(&k7[104], 7, 3, 5, rows.data()), c.ok)
          << c.tap << " at " << pos * 3;
    }
}

}  // namespace
