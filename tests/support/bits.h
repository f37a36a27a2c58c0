// Bit-level comparison of floating-point results.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace zt {

inline uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }
inline uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }
inline float floatFromBits(uint32_t b) { return std::bit_cast<float>(b); }
inline double doubleFromBits(uint64_t b) { return std::bit_cast<double>(b); }

inline bool sameBits(float a, float b) { return bits(a) == bits(b); }
inline bool sameBits(double a, double b) { return bits(a) == bits(b); }

// Distance in units in the last place between two finite floats of any sign (0 for +0/-0).
inline int64_t ulpDiff(float a, float b) {
  auto key = [](float v) {
    int32_t i = std::bit_cast<int32_t>(v);
    return i < 0 ? int64_t(INT32_MIN) - i : int64_t(i);
  };
  int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

inline std::string hexFloat(float v) {
  char s[64];
  std::snprintf(s, sizeof s, "%a (0x%08x)", double(v), unsigned(bits(v)));
  return s;
}

inline std::string hexFloat(double v) {
  char s[64];
  std::snprintf(s, sizeof s, "%a (0x%016llx)", v, static_cast<unsigned long long>(bits(v)));
  return s;
}

}  // namespace zt

// gtest-style helpers: compare bits and print both values in hex on failure.
#define ZT_EXPECT_BITS_EQ(expected, actual)                                                   \
  EXPECT_EQ(::zt::bits(expected), ::zt::bits(actual))                                        \
      << "expected " << ::zt::hexFloat(expected) << " got " << ::zt::hexFloat(actual)
#define ZT_ASSERT_BITS_EQ(expected, actual)                                                   \
  ASSERT_EQ(::zt::bits(expected), ::zt::bits(actual))                                        \
      << "expected " << ::zt::hexFloat(expected) << " got " << ::zt::hexFloat(actual)
