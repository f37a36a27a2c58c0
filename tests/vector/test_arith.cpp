// Multiply by a constant and add in place: statuses and check order, the 1 / 0 / -0 / NaN
// constants bit for bit, and element results against products and sums formed exactly in double
// (exact for two floats, so one rounding to float gives the correctly rounded single result).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "support/bits.h"
#include "vector/arena.h"
#include "vector/zvqs.h"

namespace {

float ldf(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
void stf(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Values that a multiplication must not let through unchanged, cycled over the source.
const uint32_t kSpecialBits[] = {
    0x3fc00000u,  // 1.5
    0xc0100000u,  // -2.25
    0x00000000u,  // +0
    0x80000000u,  // -0
    0x7f800000u,  // +inf
    0xff800000u,  // -inf
    0x7fc01234u,  // quiet NaN with payload
    0x7f800001u,  // signalling NaN
    0xffc00abcu,  // negative quiet NaN
    0x00000001u,  // smallest subnormal
    0x7f7fffffu,  // largest finite
    0x80200000u,  // negative subnormal
};

// Source bytes at `off` holding kSpecialBits cycled, n floats.
void fillSpecials(zt::Arena& a, size_t n) {
  for (size_t i = 0; i < n; ++i) std::memcpy(a.data() + 4 * i, &kSpecialBits[i % std::size(kSpecialBits)], 4);
}

// Lengths and destination offsets that reach the scalar head, the 16-wide body and the tail, and
// offsets off the float boundary (all scalar).
const int kLens[] = {1, 2, 7, 15, 16, 17, 23, 31, 32, 33, 40, 47, 64, 100};
const size_t kOffsets[] = {0, 4, 8, 12, 16, 20, 24, 28, 1, 2, 3};

float wideRandom(std::mt19937& rng) {
  std::uniform_real_distribution<float> mant(1.0f, 2.0f);
  std::uniform_int_distribution<int> ex(-40, 40);
  const float v = std::ldexp(mant(rng), ex(rng));
  return (rng() & 1) ? -v : v;
}

}  // namespace

TEST(MulC, ChecksPointersBeforeLengthBeforeConstant) {
  float src[4] = {1, 2, 3, 4};
  zt::Arena dst(16, 0);
  float* d = reinterpret_cast<float*>(dst.data());
  struct Case {
    bool nullSrc, nullDst;
    float val;
    int len;
    ZvqStatusCode expected;
  } cases[] = {
      {true, true, 2.0f, 0, zvqStatusNullPointer},  {true, false, 1.0f, 4, zvqStatusNullPointer},
      {true, false, 0.0f, 4, zvqStatusNullPointer}, {false, true, 2.0f, -1, zvqStatusNullPointer},
      {false, true, 1.0f, 4, zvqStatusNullPointer}, {false, false, 2.0f, 0, zvqStatusBadSize},
      {false, false, 1.0f, 0, zvqStatusBadSize},    {false, false, 0.0f, -1, zvqStatusBadSize},
      {false, false, -0.0f, INT_MIN, zvqStatusBadSize},
      // val 0 fills through the zero fill, whose 64-bit byte count does not fit int32 here.
      {false, false, 0.0f, 0x20000000, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, q4_zvqsMulC_32f(c.nullSrc ? nullptr : src, c.val, c.nullDst ? nullptr : d, c.len))
        << "val " << c.val << " len " << c.len;
    EXPECT_TRUE(dst.marginsIntact());
    EXPECT_EQ(zt::kSentinelByte, dst.data()[0]);
  }
}

TEST(MulCInPlace, ChecksPointerBeforeLengthBeforeConstant) {
  zt::Arena buf(16, 0);
  float* p = reinterpret_cast<float*>(buf.data());
  struct Case {
    bool nullArr;
    float val;
    int len;
    ZvqStatusCode expected;
  } cases[] = {
      {true, 1.0f, 4, zvqStatusNullPointer}, {true, 0.0f, 0, zvqStatusNullPointer},
      {true, 3.0f, 4, zvqStatusNullPointer}, {false, 1.0f, 0, zvqStatusBadSize},
      {false, 0.0f, -1, zvqStatusBadSize},   {false, 3.0f, INT_MIN, zvqStatusBadSize},
      {false, 0.0f, 0x20000000, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, q4_zvqsMulC_32f_I(c.val, c.nullArr ? nullptr : p, c.len)) << "val " << c.val;
    EXPECT_TRUE(buf.marginsIntact());
    EXPECT_EQ(zt::kSentinelByte, buf.data()[0]);
  }
}

TEST(AddInPlace, ChecksPointersBeforeLength) {
  float src[4] = {1, 2, 3, 4};
  zt::Arena buf(16, 0);
  float* p = reinterpret_cast<float*>(buf.data());
  struct Case {
    bool nullSrc, nullDst;
    int len;
    ZvqStatusCode expected;
  } cases[] = {
      {true, true, 0, zvqStatusNullPointer},  {true, false, 4, zvqStatusNullPointer},
      {false, true, -1, zvqStatusNullPointer}, {false, false, 0, zvqStatusBadSize},
      {false, false, INT_MIN, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, q4_zvqsAdd_32f_I(c.nullSrc ? nullptr : src, c.nullDst ? nullptr : p, c.len));
    EXPECT_TRUE(buf.marginsIntact());
    EXPECT_EQ(zt::kSentinelByte, buf.data()[0]);
  }
}

// The constant 1 copies and 0 / -0 clear, whatever the source holds; a NaN constant is no
// shortcut and turns every number into that NaN.
TEST(MulC, SpecialConstantsBitForBit) {
  const uint32_t nanConst = 0x7fc12345u;
  const float vals[] = {1.0f, 0.0f, -0.0f, zt::floatFromBits(nanConst)};
  for (float val : vals)
    for (int n : kLens)
      for (size_t off : kOffsets) {
        zt::Arena src(size_t(n) * 4, (off * 3 + 4) % 64), dst(size_t(n) * 4, off), inPlace(size_t(n) * 4, off);
        fillSpecials(src, size_t(n));
        fillSpecials(inPlace, size_t(n));
        ASSERT_EQ(zvqStatusOk, q4_zvqsMulC_32f(reinterpret_cast<const float*>(src.data()), val,
                                               reinterpret_cast<float*>(dst.data()), n));
        ASSERT_EQ(zvqStatusOk, q4_zvqsMulC_32f_I(val, reinterpret_cast<float*>(inPlace.data()), n));
        for (int i = 0; i < n; ++i) {
          const uint32_t s = kSpecialBits[size_t(i) % std::size(kSpecialBits)];
          for (const zt::Arena* out : {&dst, &inPlace}) {
            const uint32_t got = zt::bits(ldf(out->data() + 4 * i));
            if (val == 1.0f)
              ASSERT_EQ(s, got) << "val 1 n=" << n << " off " << off << " i " << i;
            else if (val == 0.0f)
              ASSERT_EQ(0u, got) << "val " << val << " n=" << n << " off " << off << " i " << i;
            else if (!std::isnan(zt::floatFromBits(s)))
              ASSERT_EQ(nanConst, got) << "NaN val, n=" << n << " off " << off << " i " << i;
            else
              ASSERT_TRUE(std::isnan(zt::floatFromBits(got)));
          }
        }
        ASSERT_TRUE(dst.marginsIntact() && inPlace.marginsIntact()) << "n=" << n << " off " << off;
      }
}

TEST(MulC, ProductsAreCorrectlyRounded) {
  std::mt19937 rng(7);
  const float vals[] = {2.0f, -3.5f, 0.1f, 1e-30f, 3e30f, std::numeric_limits<float>::infinity(), -1.0f};
  for (float val : vals)
    for (int n : kLens)
      for (size_t off : kOffsets) {
        zt::Arena src(size_t(n) * 4, (off * 7 + 8) % 64), dst(size_t(n) * 4, off), inPlace(size_t(n) * 4, off);
        for (int i = 0; i < n; ++i) {
          const float x = (i % 5 == 4) ? zt::floatFromBits(kSpecialBits[size_t(i) % std::size(kSpecialBits)])
                                        : wideRandom(rng);
          stf(src.data() + 4 * i, x);
          stf(inPlace.data() + 4 * i, x);
        }
        ASSERT_EQ(zvqStatusOk, q4_zvqsMulC_32f(reinterpret_cast<const float*>(src.data()), val,
                                               reinterpret_cast<float*>(dst.data()), n));
        ASSERT_EQ(zvqStatusOk, q4_zvqsMulC_32f_I(val, reinterpret_cast<float*>(inPlace.data()), n));
        for (int i = 0; i < n; ++i) {
          const float x = ldf(src.data() + 4 * i);
          const float want = static_cast<float>(double(val) * double(x));
          for (const zt::Arena* out : {&dst, &inPlace}) {
            const float got = ldf(out->data() + 4 * i);
            if (std::isnan(want))
              ASSERT_TRUE(std::isnan(got));
            else
              ASSERT_EQ(zt::bits(want), zt::bits(got)) << val << " x " << zt::hexFloat(x) << " n=" << n << " off " << off;
          }
        }
        ASSERT_TRUE(dst.marginsIntact() && inPlace.marginsIntact());
      }
}

TEST(AddInPlace, SumsAreCorrectlyRounded) {
  std::mt19937 rng(11);
  for (int n : kLens)
    for (size_t off : kOffsets)
      for (size_t srcOff : {off, (off + 4) % 64, (off + 1) % 64}) {
        zt::Arena src(size_t(n) * 4, srcOff), sd(size_t(n) * 4, off);
        std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
          x[i] = (i % 6 == 5) ? zt::floatFromBits(kSpecialBits[size_t(i) % std::size(kSpecialBits)]) : wideRandom(rng);
          y[i] = (i % 7 == 3) ? zt::floatFromBits(kSpecialBits[size_t(i + 3) % std::size(kSpecialBits)])
                              : (i % 3 == 0 ? -x[i] * 0.75f : wideRandom(rng));
          stf(src.data() + 4 * i, x[i]);
          stf(sd.data() + 4 * i, y[i]);
        }
        ASSERT_EQ(zvqStatusOk,
                  q4_zvqsAdd_32f_I(reinterpret_cast<const float*>(src.data()), reinterpret_cast<float*>(sd.data()), n));
        for (int i = 0; i < n; ++i) {
          const float want = static_cast<float>(double(x[i]) + double(y[i]));
          const float got = ldf(sd.data() + 4 * i);
          if (std::isnan(want))
            ASSERT_TRUE(std::isnan(got));
          else
            ASSERT_EQ(zt::bits(want), zt::bits(got)) << zt::hexFloat(x[i]) << " + " << zt::hexFloat(y[i]);
        }
        ASSERT_TRUE(sd.marginsIntact() && src.marginsIntact());
      }
}
