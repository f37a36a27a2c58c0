// Forward and inverse SH transforms: a quadrature round trip, agreement of the channel layouts,
// single-precision accumulation in direction order, the dot product's aligned structure, stated
// values and the order of the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "bits.h"
#include "guard.h"
#include "reference/sh_reference.h"
#include "sentinel.h"
#include "sh/sh.h"
#include "sh_test_util.h"

namespace {

const int kKinds[] = {zvqrSHDirect, zvqrSHRecurr};

// 16-byte aligned float arrays, as callers usually have them.
template <size_t N>
struct alignas(32) Vec {
  // The tests use N = 256, which is (15 + 1)^2, the coefficient count of band 15, the highest band
  // a transform accepts. Alignment to 32 also meets the 16-byte boundary that matters to the dot
  // product.
  float v[N];
};

std::vector<float> randomValues(int n, unsigned seed, float lo = -1, float hi = 1) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(lo, hi);
  std::vector<float> v(n);
  for (float& f : v) f = u(rng);
  return v;
}

// Gauss-Legendre nodes in z times uniform azimuths, with the solid angle of each sample: exact
// for products of two harmonics up to band 15.
struct Quadrature {
  sht::Directions d;
  std::vector<float> w;
  // With nz = 16 and nphi = 32 this gives 512 samples. Sixteen Gauss nodes integrate polynomials
  // in z up to degree 31, and 32 even azimuth steps resolve frequencies up to 31, while a product
  // of two band-15 harmonics reaches 30 in either.
  Quadrature(int nz, int nphi) {
    std::vector<double> nodes, weights;
    shref::gaussLegendre(nz, nodes, weights);
    for (int i = 0; i < nz; ++i)
      for (int j = 0; j < nphi; ++j) {
        const double phi = 2 * M_PI * (j + 0.5) / nphi, r = std::sqrt(1 - nodes[i] * nodes[i]);
        d.add(float(r * std::cos(phi)), float(r * std::sin(phi)), float(nodes[i]));
        // w is filled in step with d, so w[i] belongs to direction i. The Gauss weights sum to 2,
        // which makes the total 2 * 2 pi = 4 pi, the area of the unit sphere.
        w.push_back(float(weights[i] * 2 * M_PI / nphi));
      }
  }
};

TEST(SHTransform, ForwardOfInverseReturnsTheCoefficients) {
  const Quadrature q(16, 32);
  for (int kind : kKinds)
    for (unsigned L : {3u, 15u}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " L " << L);
      sht::State s(L, kind);
      const int n = sht::valueCount(L), len = q.d.size();
      const std::vector<float> c = randomValues(n, 41 + L);
      // The forward transform adds to what coeffs already holds, so it has to start at zero for
      // the comparison with c.
      std::vector<float> f(len), coeffs(n, 0.0f);
      ASSERT_EQ(q4_zvqrSHTInv_32f_C1(c.data(), L, q.d.x.data(), q.d.y.data(), q.d.z.data(), f.data(), len, s.get()),
                zvqStatusOk);
      // The forward call sums sample times harmonic without a weight, so the solid angle has to be
      // multiplied in first to turn that sum into the integral.
      for (int i = 0; i < len; ++i) f[i] *= q.w[i];
      ASSERT_EQ(q4_zvqrSHTFwd_32f_C1I(q.d.x.data(), q.d.y.data(), q.d.z.data(), f.data(), len, coeffs.data(), L, s.get()),
                zvqStatusOk);
      for (int k = 0; k < n; ++k) EXPECT_NEAR(coeffs[k], c[k], 5e-5f) << k;
    }
}

// The three-channel forms compute each channel as the one-channel form does, bit for bit.
TEST(SHTransform, ChannelLayoutsAgree) {
  const sht::Directions d = sht::unitSet(30, 43);
  const int len = d.size();
  for (int kind : kKinds)
    for (unsigned L : {2u, 4u, 15u}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " L " << L);
      sht::State s(L, kind);
      const int n = sht::valueCount(L);
      // forward
      std::vector<float> planes[3], c3(3 * len);
      for (int j = 0; j < 3; ++j) {
        planes[j] = randomValues(len, 50 + j);
        for (int i = 0; i < len; ++i) c3[3 * i + j] = planes[j][i];
      }
      // Channel 1 gets a zero at direction 3 and channel 2 a one at direction 5, in both layouts:
      // these are floats 10 and 17 of c3.
      planes[1][3] = c3[3 * 3 + 1] = 0.0f;   // the helpers' rules for 0 and 1 apply alike
      planes[2][5] = c3[3 * 5 + 2] = 1.0f;
      // The outputs share the alignment of Vec. one[] later serves as input to the inverse half,
      // where alignment affects how the products are summed and so the last bits.
      Vec<256> one[3], viaC3[3], viaP3[3];
      for (int j = 0; j < 3; ++j) {
        // Random start values, the same for the three results, make the comparison cover
        // accumulation into existing coefficients and not just the products.
        const std::vector<float> start = randomValues(n, 60 + j);
        for (int k = 0; k < n; ++k) one[j].v[k] = viaC3[j].v[k] = viaP3[j].v[k] = start[k];
        ASSERT_EQ(q4_zvqrSHTFwd_32f_C1I(d.x.data(), d.y.data(), d.z.data(), planes[j].data(), len, one[j].v, L, s.get()),
                  zvqStatusOk);
      }
      float* const outC3[3] = {viaC3[0].v, viaC3[1].v, viaC3[2].v};
      float* const outP3[3] = {viaP3[0].v, viaP3[1].v, viaP3[2].v};
      const float* const inP3[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
      ASSERT_EQ(q4_zvqrSHTFwd_32f_C3P3I(d.x.data(), d.y.data(), d.z.data(), c3.data(), len, outC3, L, s.get()), zvqStatusOk);
      ASSERT_EQ(q4_zvqrSHTFwd_32f_P3I(d.x.data(), d.y.data(), d.z.data(), inP3, len, outP3, L, s.get()), zvqStatusOk);
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < n; ++k) {
          ZT_ASSERT_BITS_EQ(one[j].v[k], viaC3[j].v[k]) << "C3 channel " << j;
          ZT_ASSERT_BITS_EQ(one[j].v[k], viaP3[j].v[k]) << "P3 channel " << j;
        }
      // inverse, from the same (aligned) coefficient vectors
      const float* const coef[3] = {one[0].v, one[1].v, one[2].v};
      std::vector<float> res1[3], resP3[3], resC3(3 * len);
      for (int j = 0; j < 3; ++j) {
        res1[j].resize(len);
        resP3[j].resize(len);
        ASSERT_EQ(q4_zvqrSHTInv_32f_C1(coef[j], L, d.x.data(), d.y.data(), d.z.data(), res1[j].data(), len, s.get()),
                  zvqStatusOk);
      }
      float* const outPlanes[3] = {resP3[0].data(), resP3[1].data(), resP3[2].data()};
      ASSERT_EQ(q4_zvqrSHTInv_32f_P3(coef, L, d.x.data(), d.y.data(), d.z.data(), outPlanes, len, s.get()), zvqStatusOk);
      ASSERT_EQ(q4_zvqrSHTInv_32f_P3C3(coef, L, d.x.data(), d.y.data(), d.z.data(), resC3.data(), len, s.get()),
                zvqStatusOk);
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < len; ++i) {
          ZT_ASSERT_BITS_EQ(res1[j][i], resP3[j][i]) << "P3 channel " << j;
          ZT_ASSERT_BITS_EQ(res1[j][i], resC3[3 * i + j]) << "C3 channel " << j;
        }
    }
}

// Harmonics of one direction as the evaluation gives them.
std::vector<float> harmonicsOf(const sht::Directions& d, int i, unsigned L, sht::State& s) {
  std::vector<float> y(sht::valueCount(L));
  // ASSERT_EQ cannot be used in a function that returns a value, so a failed evaluation is
  // recorded here and the caller goes on with y as it is.
  EXPECT_EQ(q4_zvqrSH_32f(&d.x[i], &d.y[i], &d.z[i], 1, y.data(), L, s.get()), zvqStatusOk);
  return y;
}

// coefficient[k] += s[i] Y_i[k]: the product rounded to single precision, the sums in single
// precision in direction order; a factor of 0 gives +0 products.
TEST(SHTransform, ForwardAccumulatesInSinglePrecisionInOrder) {
  const sht::Directions d = sht::unitSet(20, 47);
  const int len = d.size();
  std::vector<float> samples = randomValues(len, 48, -3, 3);
  samples[2] = 0.0f;
  samples[4] = 1.0f;
  for (int kind : kKinds)
    for (unsigned L : {1u, 7u, 15u}) {
      sht::State s(L, kind);
      const int n = sht::valueCount(L);
      std::vector<float> coeffs = randomValues(n, 49, -1e-3f, 1e-3f), want = coeffs;
      want[0] = coeffs[0] = -0.0f;
      for (int i = 0; i < len; ++i) {
        const std::vector<float> y = harmonicsOf(d, i, L, s);
        // Order matters because the float sum is rounded before the next direction is added. The
        // zero case is spelled out because 0 * -0.5 is -0, and -0 + -0 stays -0 where adding +0
        // gives +0, a difference the bit comparison sees.
        for (int k = 0; k < n; ++k) want[k] = want[k] + (samples[i] == 0 ? 0.0f : samples[i] * y[k]);
      }
      ASSERT_EQ(q4_zvqrSHTFwd_32f_C1I(d.x.data(), d.y.data(), d.z.data(), samples.data(), len, coeffs.data(), L, s.get()),
                zvqStatusOk);
      for (int k = 0; k < n; ++k) ZT_ASSERT_BITS_EQ(want[k], coeffs[k]) << "kind " << kind << " L " << L << " k " << k;
    }
}

// The harmonics sit on a 16-byte boundary, so with aligned coefficients every result has the
// dot product's aligned summation structure (two running sums below 16 elements).
TEST(SHTransform, InverseUsesTheAlignedDotProduct) {
  const sht::Directions d = sht::unitSet(20, 53);
  // These bands give 4, 9, 16, 25, 49 and 256 coefficients, so the dot product is met below, at
  // and above 16 elements, and with lengths that are not multiples of 4.
  for (int kind : kKinds)
    for (unsigned L : {1u, 2u, 3u, 4u, 6u, 15u}) {
      sht::State s(L, kind);
      const int n = sht::valueCount(L);
      // The copy into Vec provides the alignment that the expected value assumes; another grouping
      // of the partial sums could change the last bits.
      Vec<256> c;
      const std::vector<float> r = randomValues(n, 54);
      for (int k = 0; k < n; ++k) c.v[k] = r[k];
      std::vector<float> out(d.size());
      ASSERT_EQ(q4_zvqrSHTInv_32f_C1(c.v, L, d.x.data(), d.y.data(), d.z.data(), out.data(), d.size(), s.get()),
                zvqStatusOk);
      for (int i = 0; i < d.size(); ++i) {
        const std::vector<float> y = harmonicsOf(d, i, L, s);
        ZT_ASSERT_BITS_EQ(shref::dotAligned(y.data(), c.v, n), out[i]) << "kind " << kind << " L " << L;
      }
    }
}

TEST(SHTransform, StatedValues) {
  for (int kind : kKinds) {
    sht::State s(1, kind);
    // Along +z the harmonics with a factor x or y vanish. The other two are 0.2820948 and
    // 0.4886025, so a sample of 2 gives 0.5641896 and 0.9772050.
    const float x = 0, y = 0, z = 1, sample = 2;
    float c[4] = {0, 0, 0, 0};
    ASSERT_EQ(q4_zvqrSHTFwd_32f_C1I(&x, &y, &z, &sample, 1, c, 1, s.get()), zvqStatusOk);
    const float want[4] = {0.5641896f, 0, 0.9772050f, 0};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(c[k], want[k], 2e-7f) << k;
    const std::vector<float> once(c, c + 4);
    ASSERT_EQ(q4_zvqrSHTFwd_32f_C1I(&x, &y, &z, &sample, 1, c, 1, s.get()), zvqStatusOk);
    // The second call adds the same product again, and doubling a float is exact here, so plain
    // equality holds.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c[k], 2 * once[k]) << k;
    float value = 0;
    // Uses the coefficients of the first call alone: 0.2820948 * 0.5641896 + 0.4886025 * 0.9772050
    // = 0.1591549 + 0.4774648, about 0.63662.
    ASSERT_EQ(q4_zvqrSHTInv_32f_C1(once.data(), 1, &x, &y, &z, &value, 1, s.get()), zvqStatusOk);
    EXPECT_NEAR(value, 0.6366198f, 2e-7f);
  }
}

// Inputs ending at an inaccessible page are read no further than len.
TEST(SHTransform, ReadsNoFurtherThanLen) {
  // 13 is no multiple of 4, so a loop that loads four directions at a time and rounds the count up
  // would run into the page.
  const sht::Directions d = sht::randomUnit(13, 59);
  for (int kind : kKinds) {
    sht::State s(15, kind);
    zt::Guarded<float> x(13), y(13), z(13), samples(13), results(13);
    for (int i = 0; i < 13; ++i) {
      x[i] = d.x[i];
      y[i] = d.y[i];
      z[i] = d.z[i];
      samples[i] = 0.5f;
    }
    Vec<256> c{};
    EXPECT_EQ(q4_zvqrSHTFwd_32f_C1I(x.data(), y.data(), z.data(), samples.data(), 13, c.v, 15, s.get()), zvqStatusOk);
    EXPECT_EQ(q4_zvqrSHTInv_32f_C1(c.v, 15, x.data(), y.data(), z.data(), results.data(), 13, s.get()), zvqStatusOk);
  }
}

// One direction after another, as len calls of length 1 would do it, even where the outputs
// overwrite directions (or the state) that later directions read.
TEST(SHTransform, OverlappingOutputsFollowTheDirectionOrder) {
  constexpr int len = 21;
  // x, y, z at 0, len, 2 len; samples after them; the outputs start one float into x.
  using Call = std::function<ZvqStatusCode(float* arena, int first, int count, unsigned L,
                                           const ZvqrSHContext* s)>;
  // first moves the three coordinate pointers together, so the same case can run as one call over
  // len directions or as len calls of one direction.
  auto dirs = [](float* a, int first) { return std::array<float*, 3>{a + first, a + len + first, a + 2 * len + first}; };
  const struct {
    const char* name;
    Call call;
  } cases[] = {
      {"Fwd_C1I", [&](float* a, int i, int c, unsigned L, const ZvqrSHContext* s) {
         auto d = dirs(a, i);
         // The coefficient pointer does not depend on i, because the directions add into one
         // vector. The 16 coefficients of band 3 at a + 1 overwrite x[1] to x[16], so direction 1
         // already reads a changed x.
         return q4_zvqrSHTFwd_32f_C1I(d[0], d[1], d[2], a + 3 * len + i, c, a + 1, L, s);
       }},
      {"Fwd_C3P3I", [&](float* a, int i, int c, unsigned L, const ZvqrSHContext* s) {
         auto d = dirs(a, i);
         float* const co[3] = {a + 1, a + len + 1, a + 2 * len + 1};
         return q4_zvqrSHTFwd_32f_C3P3I(d[0], d[1], d[2], a + 3 * len + 3 * i, c, co, L, s);
       }},
      {"Fwd_P3I", [&](float* a, int i, int c, unsigned L, const ZvqrSHContext* s) {
         auto d = dirs(a, i);
         const float* const sp[3] = {a + 3 * len + i, a + 4 * len + i, a + 5 * len + i};
         float* const co[3] = {a + 2, a + len + 2, a + 2 * len + 2};
         return q4_zvqrSHTFwd_32f_P3I(d[0], d[1], d[2], sp, c, co, L, s);
       }},
      {"Inv_C1", [&](float* a, int i, int c, unsigned L, const ZvqrSHContext* s) {
         auto d = dirs(a, i);
         // Here the output does move with i: direction i writes x[i + 1], the coordinate the next
         // direction reads. Reading the directions ahead of the writes would give other values.
         return q4_zvqrSHTInv_32f_C1(a + 3 * len, L, d[0], d[1], d[2], a + 1 + i, c, s);
       }},
      {"Inv_P3", [&](float* a, int i, int c, unsigned L, const ZvqrSHContext* s) {
         auto d = dirs(a, i);
         // Three vectors of 16 coefficients take floats 63 to 110 of the 126 in the arena.
         const float* const co[3] = {a + 3 * len, a + 3 * len + 16, a + 3 * len + 32};
         // The last result of plane 2 lands on float 63, coefficient 0 of the first vector; by
         // then no later direction is left to read it.
         float* const r[3] = {a + 1 + i, a + len + 1 + i, a + 2 * len + 1 + i};
         return q4_zvqrSHTInv_32f_P3(co, L, d[0], d[1], d[2], r, c, s);
       }},
      {"Inv_P3C3", [&](float* a, int i, int c, unsigned L, const ZvqrSHContext* s) {
         auto d = dirs(a, i);
         const float* const co[3] = {a + 3 * len, a + 3 * len + 16, a + 3 * len + 32};
         // With three results per direction the output overtakes the inputs: direction 6 writes
         // floats 19 to 21, which are x[19], x[20] and y[0].
         return q4_zvqrSHTInv_32f_P3C3(co, L, d[0], d[1], d[2], a + 1 + 3 * i, c, s);
       }},
  };
  const sht::Directions d = sht::randomUnit(len, 61);
  const std::vector<float> rest = randomValues(3 * len, 62, -0.05f, 0.05f);
  for (int kind : kKinds)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " kind " << kind);
      const unsigned L = 3;
      sht::State s(L, kind);
      std::vector<float> whole(6 * len), single;
      for (int i = 0; i < len; ++i) {
        whole[i] = d.x[i];
        whole[len + i] = d.y[i];
        whole[2 * len + i] = d.z[i];
      }
      std::copy(rest.begin(), rest.end(), whole.begin() + 3 * len);
      single = whole;
      ASSERT_EQ(c.call(whole.data(), 0, len, L, s.get()), zvqStatusOk);
      for (int i = 0; i < len; ++i) ASSERT_EQ(c.call(single.data(), i, 1, L, s.get()), zvqStatusOk);
      // Compares the whole arena by bits, overwritten inputs included, and stops at the first
      // difference so that k can name it.
      size_t k = 0;
      while (k < whole.size() && zt::sameBits(single[k], whole[k])) ++k;
      EXPECT_EQ(k, whole.size()) << "first difference at float " << k;
    }
}

// ---- the order of the checks, for all six transforms ----

// Arguments of every transform with one pointer optionally replaced by null.
struct Args {
  // The calls made with Args use a len of at most 2, so two directions suffice; samples holds 2 *
  // 3 interleaved values for the C3 form, and C1 reads the first two.
  float x[2] = {0.2f, -0.3f}, y[2] = {0.4f, 0.1f}, z[2] = {0.8f, 0.9f};
  float samples[6] = {1, 2, 3, 4, 5, 6};
  float plane0[2] = {1, 2}, plane1[2] = {3, 4}, plane2[2] = {5, 6};
  zt::SentinelBuffer<float> coeffs[3] = {zt::SentinelBuffer<float>(256), zt::SentinelBuffer<float>(256),
                                         zt::SentinelBuffer<float>(256)};
  zt::SentinelBuffer<float> results[3] = {zt::SentinelBuffer<float>(6), zt::SentinelBuffer<float>(6),
                                          zt::SentinelBuffer<float>(6)};
  Args() {
    // The inverse forms read these vectors as input, so they need real numbers in place of
    // sentinels; the fixed 0.25 still lets untouched() notice a forward write.
    for (auto& c : coeffs)
      for (size_t k = 0; k < c.size(); ++k) c[k] = 0.25f;
  }
  // True when every coefficient still holds its start value and no result was written.
  bool untouched() {
    for (auto& c : coeffs) {
      if (!c.marginsIntact()) return false;
      for (size_t k = 0; k < c.size(); ++k)
        if (zt::bits(c[k]) != zt::bits(0.25f)) return false;
    }
    for (auto& r : results) {
      if (!r.marginsIntact()) return false;
      for (size_t k = 0; k < r.size(); ++k)
        if (!zt::isSentinel(r[k])) return false;
    }
    return true;
  }
};

using Transform = std::function<ZvqStatusCode(Args&, int nullArg, int len, unsigned L, const ZvqrSHContext*)>;

template <class T>
T* orNull(T* p, int nullArg, int index) {
  // Indices start at 1, so a nullArg of 0 leaves every pointer in place; the tests that need valid
  // pointers pass 0.
  return nullArg == index ? nullptr : p;
}

struct TransformCase {
  const char* name;
  int pointers;   // pointer arguments tested, numbered 1 .. pointers in the order of the tests
  Transform call;
};

// Numbers 1 to 6 are the pointer arguments in parameter order; from 7 on come the elements of
// pointer arrays in the multi-channel forms. Fwd_P3I thus has 6 + 3 + 3 = 12, and Fwd_C3P3I, with
// its samples in one array, 6 + 3 = 9. The pointers field must equal the highest number the lambda
// uses, or NullPointersComeFirst skips some pointers or makes calls without a null.
const TransformCase kTransforms[] = {
    {"Fwd_C1I", 6,
     [](Args& a, int k, int len, unsigned L, const ZvqrSHContext* s) {
       return q4_zvqrSHTFwd_32f_C1I(orNull(a.x, k, 1), orNull(a.y, k, 2), orNull(a.z, k, 3), orNull(a.samples, k, 4),
                                    len, orNull(a.coeffs[0].data(), k, 5), L, orNull(s, k, 6));
     }},
    {"Fwd_C3P3I", 9,
     [](Args& a, int k, int len, unsigned L, const ZvqrSHContext* s) {
       float* const c[3] = {orNull(a.coeffs[0].data(), k, 7), orNull(a.coeffs[1].data(), k, 8),
                            orNull(a.coeffs[2].data(), k, 9)};
       return q4_zvqrSHTFwd_32f_C3P3I(orNull(a.x, k, 1), orNull(a.y, k, 2), orNull(a.z, k, 3), orNull(a.samples, k, 4),
                                      len, k == 5 ? nullptr : c, L, orNull(s, k, 6));
     }},
    {"Fwd_P3I", 12,
     [](Args& a, int k, int len, unsigned L, const ZvqrSHContext* s) {
       const float* const p[3] = {orNull(a.plane0, k, 7), orNull(a.plane1, k, 8), orNull(a.plane2, k, 9)};
       float* const c[3] = {orNull(a.coeffs[0].data(), k, 10), orNull(a.coeffs[1].data(), k, 11),
                            orNull(a.coeffs[2].data(), k, 12)};
       return q4_zvqrSHTFwd_32f_P3I(orNull(a.x, k, 1), orNull(a.y, k, 2), orNull(a.z, k, 3), k == 4 ? nullptr : p,
                                    len, k == 5 ? nullptr : c, L, orNull(s, k, 6));
     }},
    {"Inv_C1", 6,
     [](Args& a, int k, int len, unsigned L, const ZvqrSHContext* s) {
       return q4_zvqrSHTInv_32f_C1(orNull(a.coeffs[0].data(), k, 1), L, orNull(a.x, k, 2), orNull(a.y, k, 3),
                                   orNull(a.z, k, 4), orNull(a.results[0].data(), k, 5), len, orNull(s, k, 6));
     }},
    {"Inv_P3", 12,
     [](Args& a, int k, int len, unsigned L, const ZvqrSHContext* s) {
       const float* const c[3] = {orNull(a.coeffs[0].data(), k, 7), orNull(a.coeffs[1].data(), k, 8),
                                  orNull(a.coeffs[2].data(), k, 9)};
       float* const r[3] = {orNull(a.results[0].data(), k, 10), orNull(a.results[1].data(), k, 11),
                            orNull(a.results[2].data(), k, 12)};
       return q4_zvqrSHTInv_32f_P3(k == 1 ? nullptr : c, L, orNull(a.x, k, 2), orNull(a.y, k, 3), orNull(a.z, k, 4),
                                   k == 5 ? nullptr : r, len, orNull(s, k, 6));
     }},
    {"Inv_P3C3", 9,
     [](Args& a, int k, int len, unsigned L, const ZvqrSHContext* s) {
       const float* const c[3] = {orNull(a.coeffs[0].data(), k, 7), orNull(a.coeffs[1].data(), k, 8),
                                  orNull(a.coeffs[2].data(), k, 9)};
       return q4_zvqrSHTInv_32f_P3C3(k == 1 ? nullptr : c, L, orNull(a.x, k, 2), orNull(a.y, k, 3), orNull(a.z, k, 4),
                                     orNull(a.results[0].data(), k, 5), len, orNull(s, k, 6));
     }},
};

TEST(SHTransform, NullPointersComeFirst) {
  for (const TransformCase& t : kTransforms)
    for (int k = 1; k <= t.pointers; ++k) {
      SCOPED_TRACE(testing::Message() << t.name << " pointer " << k);
      sht::State s(3, zvqrSHRecurr);
      // Kind 9, length 0 and band 99 are errors in their own right, so zvqStatusNullPointer shows
      // that the pointer test runs ahead of them. Pointers are nulled one at a time, so the order
      // among the pointers themselves is not pinned down.
      s.setKind(9);
      Args a;
      EXPECT_EQ(t.call(a, k, 0, 99, s.get()), zvqStatusNullPointer);
      EXPECT_TRUE(a.untouched());
    }
}

TEST(SHTransform, CheckOrderAfterThePointers) {
  struct Case {
    const char* name;
    int len;
    unsigned L;
    unsigned stateL;
    int kind;   // kind field of the state
    ZvqStatusCode status;
  };
  // Rows that combine two conditions fix the order: length 0 comes first, then band and kind, then
  // negative length. A negative length is not an error but a call with nothing to do, returning
  // zvqStatusOk. Band 16 is refused even with a band-20 state, so the limit of 15 holds apart from
  // the state's own band.
  const Case cases[] = {
      {"len 0 before band", 0, 99, 3, zvqrSHRecurr, zvqStatusBadSize},
      {"len 0 before kind", 0, 1, 3, 9, zvqStatusBadSize},
      {"band above state", 2, 4, 3, zvqrSHDirect, zvqStatusBadBandOrKind},
      {"band above state, negative len", -1, 4, 3, zvqrSHRecurr, zvqStatusBadBandOrKind},
      {"band 16 of a band-20 state", 2, 16, 20, zvqrSHRecurr, zvqStatusBadBandOrKind},
      {"band 16, negative len", -1, 16, 20, zvqrSHRecurr, zvqStatusBadBandOrKind},
      {"unknown kind", 2, 1, 3, 2, zvqStatusBadBandOrKind},
      {"unknown kind, negative len", -1, 1, 3, -5, zvqStatusBadBandOrKind},
      {"negative len", -1, 1, 3, zvqrSHDirect, zvqStatusOk},
  };
  for (const TransformCase& t : kTransforms)
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << t.name << ": " << c.name);
      // The state has to be set up with a kind that q4_zvqrSHInit_32f accepts; an unknown kind is
      // patched in afterwards. The band-20 rows need the recurrence kind, as the direct kind stops
      // at band 15.
      sht::State s(c.stateL, c.kind == zvqrSHDirect ? zvqrSHDirect : zvqrSHRecurr);
      if (c.kind != zvqrSHDirect && c.kind != zvqrSHRecurr) s.setKind(c.kind);
      Args a;
      EXPECT_EQ(t.call(a, 0, c.len, c.L, s.get()), c.status);
      EXPECT_TRUE(a.untouched());
    }
}

TEST(SHTransform, Band15OfABand20StateWorks) {
  for (const TransformCase& t : kTransforms) {
    sht::State s(20, zvqrSHRecurr);
    Args a;
    EXPECT_EQ(t.call(a, 0, 2, 15, s.get()), zvqStatusOk) << t.name;
    // With valid arguments the call has to write something, which also shows that untouched() can
    // return false and is not passing the earlier tests by default.
    EXPECT_FALSE(a.untouched()) << t.name;
  }
}

}  // namespace
