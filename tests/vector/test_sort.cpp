// Ascending sort: statuses, results against std::sort over many input shapes and exhaustively
// over small arrays, the placement of equal values that the selection and partition steps fix,
// and inputs holding NaNs, which must finish and return a permutation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <vector>

#include "support/bits.h"
#include "vector/zvqs.h"

namespace {

std::vector<uint32_t> sortedBits(const std::vector<float>& v) {
  std::vector<uint32_t> b;
  for (float x : v) b.push_back(zt::bits(x));
  std::sort(b.begin(), b.end());
  return b;
}

// Sorts v in place on another thread; a sort that does not finish ends the test program.
void sortOrDie(std::vector<float>& v) {
  auto done = std::async(std::launch::async, [&v] {
    return q4_zvqsSortAscend_32f_I(v.data(), static_cast<int>(v.size()));
  });
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "sort of %zu elements did not finish\n", v.size());
    std::_Exit(1);
  }
  ASSERT_EQ(zvqStatusOk, done.get());
}

// Sorts a copy and compares with std::sort by value (+0 and -0 are equal), and checks that the
// result is a permutation of the input bit for bit.
void expectSortedLike(const std::vector<float>& input, const char* what) {
  std::vector<float> got = input, want = input;
  ASSERT_NO_FATAL_FAILURE(sortOrDie(got));
  std::sort(want.begin(), want.end());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(want[i], got[i]) << what << " n=" << input.size() << " at " << i;
  ASSERT_EQ(sortedBits(input), sortedBits(got)) << what << " n=" << input.size();
}

using Shape = std::vector<float> (*)(int n, std::mt19937& rng);

const struct {
  const char* name;
  Shape make;
} kShapes[] = {
    {"random",
     [](int n, std::mt19937& rng) {
       std::vector<float> v(size_t(n), 0.0f);
       std::normal_distribution<float> d(0.0f, 1000.0f);
       for (float& x : v) x = d(rng);
       return v;
     }},
    {"ascending",
     [](int n, std::mt19937&) {
       std::vector<float> v(size_t(n), 0.0f);
       for (int i = 0; i < n; ++i) v[size_t(i)] = float(i) * 0.5f - 7.0f;
       return v;
     }},
    {"descending",
     [](int n, std::mt19937&) {
       std::vector<float> v(size_t(n), 0.0f);
       for (int i = 0; i < n; ++i) v[size_t(i)] = float(n - i) * 3.0f;
       return v;
     }},
    {"equal", [](int n, std::mt19937&) { return std::vector<float>(size_t(n), 2.5f); }},
    {"few distinct",
     [](int n, std::mt19937& rng) {
       std::vector<float> v(size_t(n), 0.0f);
       for (float& x : v) x = float(int(rng() % 3)) - 1.0f;
       return v;
     }},
    {"signed zeros and infinities",
     [](int n, std::mt19937& rng) {
       const float pool[] = {0.0f, -0.0f, INFINITY, -INFINITY, 1.0f, -1.0f};
       std::vector<float> v(size_t(n), 0.0f);
       for (float& x : v) x = pool[rng() % 6];
       return v;
     }},
    {"organ pipe",
     [](int n, std::mt19937&) {
       std::vector<float> v(size_t(n), 0.0f);
       for (int i = 0; i < n; ++i) v[size_t(i)] = float(std::min(i, n - 1 - i));
       return v;
     }},
    {"sawtooth",
     [](int n, std::mt19937&) {
       std::vector<float> v(size_t(n), 0.0f);
       for (int i = 0; i < n; ++i) v[size_t(i)] = float(i % 17);
       return v;
     }},
};

}  // namespace

TEST(SortAscend, ChecksPointerBeforeLength) {
  float v[3] = {3, 2, 1};
  struct Case {
    bool nullArr;
    int len;
    ZvqStatusCode expected;
  } cases[] = {
      {true, 0, zvqStatusNullPointer},  {true, 3, zvqStatusNullPointer}, {true, -1, zvqStatusNullPointer},
      {false, 0, zvqStatusBadSize},     {false, -1, zvqStatusBadSize},   {false, INT_MIN, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, q4_zvqsSortAscend_32f_I(c.nullArr ? nullptr : v, c.len));
    EXPECT_EQ(3.0f, v[0]);
    EXPECT_EQ(1.0f, v[2]);
  }
}

TEST(SortAscend, SingleElementIsLeftAlone) {
  float v[2] = {zt::floatFromBits(0x7f800001u), -5.0f};  // a signalling NaN keeps its bits
  EXPECT_EQ(zvqStatusOk, q4_zvqsSortAscend_32f_I(v, 1));
  EXPECT_EQ(0x7f800001u, zt::bits(v[0]));
  EXPECT_EQ(-5.0f, v[1]);
}

TEST(SortAscend, MatchesStdSortOnEveryShape) {
  std::mt19937 rng(2024);
  std::vector<int> lens;
  for (int n = 2; n <= 70; ++n) lens.push_back(n);
  for (int n : {100, 255, 256, 1000, 4097, 100000}) lens.push_back(n);
  for (const auto& shape : kShapes)
    for (int n : lens) ASSERT_NO_FATAL_FAILURE(expectSortedLike(shape.make(n, rng), shape.name));
}

// Every array of length 10 to 12 over three values: all partition outcomes of a small range.
TEST(SortAscend, ExhaustiveOverThreeValues) {
  for (int n = 10; n <= 12; ++n) {
    int total = 1;
    for (int i = 0; i < n; ++i) total *= 3;
    std::vector<float> v(size_t(n), 0.0f), want(size_t(n), 0.0f);
    for (int code = 0; code < total; ++code) {
      int c = code;
      for (int i = 0; i < n; ++i, c /= 3) v[size_t(i)] = float(c % 3);
      want = v;
      std::sort(want.begin(), want.end());
      ASSERT_EQ(zvqStatusOk, q4_zvqsSortAscend_32f_I(v.data(), n));
      ASSERT_EQ(want, v) << "n=" << n << " code " << code;
    }
  }
}

// Among equal values the steps fix the placement: selection (up to 9 elements) picks the first
// of equal largest values and swaps it to the end, which rotates an all-equal range left by one;
// 10 equal values pass median, partition and trim and stay in place. Signed zeros show it.
TEST(SortAscend, EqualValuesPlacedBySelectionAndPartition) {
  for (int n = 2; n <= 12; ++n) {
    std::vector<float> v(size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) v[size_t(i)] = (i % 3 == 0) ? -0.0f : 0.0f;
    std::vector<float> want = v;
    if (n <= 9) std::rotate(want.begin(), want.begin() + 1, want.end());
    const std::vector<float> input = v;
    ASSERT_EQ(zvqStatusOk, q4_zvqsSortAscend_32f_I(v.data(), n));
    if (n > 10) {  // beyond one partition step only the permutation is pinned down here
      EXPECT_EQ(sortedBits(input), sortedBits(v));
      continue;
    }
    for (int i = 0; i < n; ++i) ZT_EXPECT_BITS_EQ(want[size_t(i)], v[size_t(i)]) << "n=" << n << " at " << i;
  }
}

namespace {

// The numbers of the result, NaNs skipped, must be the sorted numbers of the input.
void expectNaNSortFinishes(const std::vector<float>& input, const char* what) {
  std::vector<float> got = input;
  ASSERT_NO_FATAL_FAILURE(sortOrDie(got));
  ASSERT_EQ(sortedBits(input), sortedBits(got)) << what << ": not a permutation";
  std::vector<float> numsIn, numsOut;
  for (float x : input)
    if (!std::isnan(x)) numsIn.push_back(x);
  for (float x : got)
    if (!std::isnan(x)) numsOut.push_back(x);
  std::sort(numsIn.begin(), numsIn.end());
  ASSERT_EQ(numsIn.size(), numsOut.size());
  for (size_t i = 0; i < numsIn.size(); ++i) ASSERT_EQ(numsIn[i], numsOut[i]) << what << " at " << i;
}

}  // namespace

TEST(SortAscend, InputsWithNaNFinishAsPermutation) {
  const float qnan = zt::floatFromBits(0x7fc00001u), nnan = zt::floatFromBits(0xffc12345u),
              snan = zt::floatFromBits(0x7f800003u);
  {
    std::vector<float> v(9, 0.0f);  // nine zeros then a NaN: the left part was the whole range
    v.push_back(qnan);
    ASSERT_NO_FATAL_FAILURE(expectNaNSortFinishes(v, "nine zeros, NaN"));
  }
  for (int n : {10, 11, 16, 33})
    for (int at = 0; at < n; ++at)
      for (float nan : {qnan, nnan, snan}) {
        std::vector<float> v(size_t(n), 0.0f);
        for (int i = 0; i < n; ++i) v[size_t(i)] = float((i * 7) % 5);
        v[size_t(at)] = nan;
        ASSERT_NO_FATAL_FAILURE(expectNaNSortFinishes(v, "one NaN"));
        std::fill(v.begin(), v.end(), 1.0f);
        v[size_t(at)] = nan;
        ASSERT_NO_FATAL_FAILURE(expectNaNSortFinishes(v, "one NaN among equals"));
      }
  ASSERT_NO_FATAL_FAILURE(expectNaNSortFinishes(std::vector<float>(50, nnan), "all NaN"));
  std::mt19937 rng(99);
  for (int permille : {10, 100, 500, 900})
    for (int n : {2, 9, 10, 12, 100, 1000, 20000}) {
      std::vector<float> v(size_t(n), 0.0f);
      for (float& x : v) {
        const unsigned r = rng();
        x = (r % 1000 < unsigned(permille)) ? zt::floatFromBits(0x7fc00000u | (r & 0x803fffffu)) : float(int(r % 7)) - 3.0f;
      }
      ASSERT_NO_FATAL_FAILURE(expectNaNSortFinishes(v, "random NaNs"));
    }
}
