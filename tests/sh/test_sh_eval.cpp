// Evaluation of bands 0 to L and of one band: accuracy against the exact reference, symmetries,
// the addition theorem, stated values, layout and bounds, and the order of the checks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "bits.h"
#include "guard.h"
#include "reference/sh_reference.h"
#include "sentinel.h"
#include "sh/sh.h"
#include "sh_test_util.h"

namespace {

const int kKinds[] = {zvqrSHDirect, zvqrSHRecurr};

std::vector<float> evaluate(const sht::Directions& d, unsigned L, int kind) {
  sht::State s(L, kind);
  std::vector<float> out(static_cast<size_t>(d.size()) * sht::valueCount(L));
  EXPECT_EQ(q4_zvqrSH_32f(d.x.data(), d.y.data(), d.z.data(), d.size(), out.data(), L, s.get()),
            zvqStatusOk);
  return out;
}

float ulpOf(long double v) {
  const float f = static_cast<float>(std::fabs(v));
  return std::nextafter(f, INFINITY) - f;
}

// Allowed error in units of the last place of the band's largest value at that point. Both kinds
// take single-precision inputs through single-precision steps (the squares of the closed forms,
// every product of the recurrence) whose rounding the polynomials of band l amplify by up to
// about l^2 / 4 (closed forms) and l^2 / 2 (recurrence); measured maxima at band 15 are about
// 37 and 58.
double tolerance(int kind, int l) {
  return kind == zvqrSHDirect ? 2 + (l + 1) * (l + 1) / 4.0 : 4 + (l + 1) * (l + 1) / 2.0;
}

void expectNearReference(const sht::Directions& d, int kind, int L) {
  const std::vector<float> out = evaluate(d, L, kind);
  const int n = sht::valueCount(L);
  for (int i = 0; i < d.size(); ++i) {
    const std::vector<long double> ref = shref::harmonics(L, d.x[i], d.y[i], d.z[i]);
    for (int l = 0; l <= L; ++l) {
      long double top = 0;
      for (int m = -l; m <= l; ++m) top = std::max(top, std::fabs(ref[l * l + l + m]));
      const double tol = tolerance(kind, l) * ulpOf(top);
      for (int m = -l; m <= l; ++m) {
        const int k = l * l + l + m;
        ASSERT_LE(std::fabs(out[i * n + k] - ref[k]), tol)
            << "kind " << kind << " (" << l << ", " << m << ") at (" << d.x[i] << ", " << d.y[i]
            << ", " << d.z[i] << "): got " << out[i * n + k] << " want " << double(ref[k]);
      }
    }
  }
}

TEST(SHEval, MatchesExactReferenceOnUnitVectors) {
  const sht::Directions d = sht::unitSet(300, 11);
  for (int kind : kKinds) expectNearReference(d, kind, 15);
}

// The polynomials are evaluated as given: lengths other than 1 are not normalised away.
TEST(SHEval, MatchesExactReferenceOffTheSphere) {
  sht::Directions d;
  const sht::Directions u = sht::randomUnit(60, 5);
  const float scales[] = {0.25f, 0.8f, 1.5f, 2.0f};
  for (int i = 0; i < u.size(); ++i) {
    const float s = scales[i % 4];
    d.add(u.x[i] * s, u.y[i] * s, u.z[i] * s);
  }
  d.add(0.3f, -1.7f, 0.5f);
  d.add(0, 0, 0);
  for (int kind : kKinds) expectNearReference(d, kind, 15);
}

TEST(SHEval, StatedValues) {
  for (int kind : kKinds) {
    SCOPED_TRACE(kind);
    sht::Directions d;
    d.add(0.3f, -0.2f, 0.9f);
    d.add(0, 0, 1);
    d.add(1, 0, 0);
    d.add(2, 0, 0);
    const std::vector<float> l0 = evaluate(d, 0, kind);
    for (float v : l0) EXPECT_EQ(zt::bits(v), 0x3E906EBBu);

    const std::vector<float> pole = evaluate(d, 2, kind);
    const float want[9] = {0.2820948f, 0, 0.4886025f, 0, 0, 0, 0.6307831f, 0, 0};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(pole[9 + k], want[k], 2e-7f) << k;

    const std::vector<float> l1 = evaluate(d, 1, kind);
    EXPECT_NEAR(l1[8 + 0], 0.2820948f, 1e-7f);
    EXPECT_EQ(std::fabs(l1[8 + 1]), 0.0f);
    EXPECT_EQ(std::fabs(l1[8 + 2]), 0.0f);
    EXPECT_NEAR(l1[8 + 3], -0.4886025f, 1e-7f);
    EXPECT_NEAR(l1[12 + 3], -0.977205f, 2e-7f);   // (2, 0, 0): twice the unit value
  }
}

// The stated constants of the closed forms, each at a point where its polynomial has a small
// exact value: the result is that constant times the value, rounded once.
TEST(SHEval, ClosedFormConstants) {
  struct Case {
    int l, m;
    float x, y, z;
    double constant, poly;
  };
  const Case cases[] = {
      {1, -1, 0, 1, 0, -0.4886025119029199, 1},  {1, 0, 0, 0, 1, 0.4886025119029199, 1},
      {1, 1, 1, 0, 0, -0.4886025119029199, 1},   {2, -2, 1, 1, 0, 1.092548430592079, 1},
      {2, -1, 0, 1, 1, -1.092548430592079, 1},   {2, 0, 0, 0, 1, 0.31539156525252, 2},
      {2, 1, 1, 0, 1, -1.092548430592079, 1},    {2, 2, 1, 0, 0, 0.5462742152960395, 1},
      {3, -3, 0, 1, 0, -0.5900435899266435, -1}, {3, -2, 1, 1, 1, 2.890611442640554, 1},
      {3, -1, 0, 1, 1, -0.4570457994644657, 4},  {3, 0, 0, 0, 1, 0.3731763325901154, 2},
      {3, 1, 1, 0, 1, -0.4570457994644657, 4},   {3, 2, 1, 0, 1, 1.445305721320277, 1},
      {3, 3, 1, 0, 0, -0.5900435899266435, 1},   {15, 0, 0, 0, 1, 0.0007669127580949972, 2048},
      {15, 15, 1, 0, 0, -0.8442506508573726, 1}, {15, -15, 0, 1, 0, -0.8442506508573726, -1},
  };
  for (const Case& c : cases) {
    float out[256];
    ASSERT_EQ(q4_ownrSH15direct_32f(&c.x, &c.y, &c.z, 1, out, 15), zvqStatusOk);
    ZT_EXPECT_BITS_EQ(static_cast<float>(c.constant * c.poly), out[c.l * c.l + c.l + c.m])
        << "(" << c.l << ", " << c.m << ")";
  }
}

// Sum over m of Y(l, m)^2 = (2l + 1) / (4 pi) on the unit sphere (within the evaluation's
// accuracy; a wrong normalisation is off by far more).
TEST(SHEval, AdditionTheorem) {
  const sht::Directions d = sht::unitSet(200, 3);
  for (int kind : kKinds) {
    const std::vector<float> out = evaluate(d, 15, kind);
    for (int i = 0; i < d.size(); ++i)
      for (int l = 0; l <= 15; ++l) {
        double sum = 0;
        for (int m = -l; m <= l; ++m) sum += double(out[i * 256 + l * l + l + m]) * out[i * 256 + l * l + l + m];
        const double want = (2 * l + 1) / (4 * M_PI);
        ASSERT_NEAR(sum, want, 5e-5 * want) << "kind " << kind << " l " << l << " dir " << i;
      }
  }
}

// Reflections change signs only, bit for bit: r -> -r gives (-1)^l; y -> -y flips the sine
// members (m < 0); x -> -x gives (-1)^m to the cosine and (-1)^(m+1) to the sine members;
// z -> -z gives (-1)^(l+m).
TEST(SHEval, ReflectionsChangeSignsOnly) {
  const sht::Directions d = sht::randomUnit(64, 17);
  struct Mirror {
    const char* name;
    float sx, sy, sz;
    std::function<int(int, int)> sign;
  };
  const Mirror mirrors[] = {
      {"-r", -1, -1, -1, [](int l, int) { return l % 2 ? -1 : 1; }},
      {"-y", 1, -1, 1, [](int, int m) { return m < 0 ? -1 : 1; }},
      {"-x", -1, 1, 1, [](int, int m) { return (m > 0 ? m % 2 : m < 0 ? (-m + 1) % 2 : 0) ? -1 : 1; }},
      {"-z", 1, 1, -1, [](int l, int m) { return (l + (m < 0 ? -m : m)) % 2 ? -1 : 1; }},
  };
  for (int kind : kKinds) {
    const std::vector<float> base = evaluate(d, 15, kind);
    for (const Mirror& mr : mirrors) {
      sht::Directions e;
      for (int i = 0; i < d.size(); ++i) e.add(mr.sx * d.x[i], mr.sy * d.y[i], mr.sz * d.z[i]);
      const std::vector<float> out = evaluate(e, 15, kind);
      for (int i = 0; i < d.size(); ++i)
        for (int l = 0; l <= 15; ++l)
          for (int m = -l; m <= l; ++m) {
            const float a = base[i * 256 + l * l + l + m], b = out[i * 256 + l * l + l + m];
            ASSERT_EQ(zt::bits(std::fabs(a)), zt::bits(std::fabs(b)))
                << mr.name << " kind " << kind << " (" << l << ", " << m << ")";
            if (a != 0) {
              ASSERT_EQ(b, mr.sign(l, m) * a) << mr.name << " kind " << kind << " (" << l << ", " << m << ")";
            }
          }
    }
  }
}

// Unit vectors, points off the sphere and coordinates whose squares and products do not fit a
// float, so that the rounding of the single-precision steps shows.
sht::Directions roundingSet() {
  sht::Directions d = sht::unitSet(120, 71);
  const sht::Directions u = sht::randomUnit(40, 73);
  for (int i = 0; i < u.size(); ++i) d.add(1.37f * u.x[i], 0.61f * u.y[i], 1.9f * u.z[i]);
  d.add(0.1f, 0.7f, 0.7071068f);
  d.add(0.33333334f, -0.6666667f, 0.6666667f);
  d.add(-0.57735026f, 0.57735026f, -0.57735026f);
  return d;
}

// The recurrence rounds every product and sum to single precision in its stated association:
// bit for bit the plain single-precision recurrence over the exactly computed tables.
TEST(SHEval, RecurrenceBitsFollowItsAssociation) {
  const sht::Directions d = roundingSet();
  for (unsigned L : {2u, 15u}) {
    const std::vector<float> out = evaluate(d, L, zvqrSHRecurr);
    const int n = sht::valueCount(L);
    std::vector<float> want(n);
    for (int i = 0; i < d.size(); ++i) {
      shref::recurrenceFloat(L, d.x[i], d.y[i], d.z[i], want.data());
      for (int k = 0; k < n; ++k)
        ZT_ASSERT_BITS_EQ(want[k], out[i * n + k]) << "L " << L << " dir " << i << " place " << k;
    }
  }
}

// The closed forms take only the squares, x y and x^2 - y^2 in single precision and round each
// value once: within one unit of the value (plus far less than one of the band's largest) of the
// exact polynomials at those rounded squares. Horner steps or T(m) rounded to float, or squares
// kept in double, miss by much more.
TEST(SHEval, ClosedFormsRoundOnceAfterSingleSquares) {
  const sht::Directions d = roundingSet();
  const std::vector<float> out = evaluate(d, 15, zvqrSHDirect);
  for (int i = 0; i < d.size(); ++i)
    for (int l = 0; l <= 15; ++l) {
      long double ref[31], top = 0;
      for (int m = -l; m <= l; ++m) {
        ref[l + m] = shref::harmonicFromSingleSquares(l, m, d.x[i], d.y[i], d.z[i]);
        top = std::max(top, std::fabs(ref[l + m]));
      }
      for (int m = -l; m <= l; ++m) {
        const float got = out[i * 256 + l * l + l + m];
        const double tol = ulpOf(ref[l + m]) + 1e-3 * ulpOf(top);
        ASSERT_LE(std::fabs(got - ref[l + m]), tol)
            << "(" << l << ", " << m << ") at (" << d.x[i] << ", " << d.y[i] << ", " << d.z[i]
            << "): got " << got << " want " << double(ref[l + m]);
      }
    }
}

TEST(SHEval, KindsAgree) {
  const sht::Directions d = sht::unitSet(100, 23);
  const std::vector<float> a = evaluate(d, 15, zvqrSHDirect), b = evaluate(d, 15, zvqrSHRecurr);
  for (int i = 0; i < d.size(); ++i)
    for (int l = 0; l <= 15; ++l) {
      float top = 0;
      for (int m = -l; m <= l; ++m) top = std::max(top, std::fabs(a[i * 256 + l * l + l + m]));
      const double tol = (tolerance(zvqrSHDirect, l) + tolerance(zvqrSHRecurr, l)) * ulpOf(top);
      for (int m = -l; m <= l; ++m)
        ASSERT_NEAR(a[i * 256 + l * l + l + m], b[i * 256 + l * l + l + m], tol) << l << " " << m;
    }
}

// Every direction's values are those of a call for that direction alone, whatever the length
// and position (blocks of eight and single directions give the same bits); the output is exactly
// len (L + 1)^2 floats, ending at an inaccessible page, read from inputs ending at one.
TEST(SHEval, LayoutIndependentOfLengthAndPosition) {
  const sht::Directions all = sht::unitSet(60, 29);
  for (int kind : kKinds)
    for (unsigned L : {1u, 2u, 3u, 6u, 15u}) {
      sht::State s(L, kind);
      const int n = sht::valueCount(L);
      std::vector<float> single(static_cast<size_t>(all.size()) * n);
      for (int i = 0; i < all.size(); ++i)
        ASSERT_EQ(q4_zvqrSH_32f(&all.x[i], &all.y[i], &all.z[i], 1, &single[i * n], L, s.get()),
                  zvqStatusOk);
      for (int len : {1, 7, 8, 9, 15, 16, 17, 31, 33, 40, 57}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " L " << L << " len " << len);
        const int first = all.size() - len;
        zt::Guarded<float> x(len), y(len), z(len), out(static_cast<size_t>(len) * n);
        for (int i = 0; i < len; ++i) {
          x[i] = all.x[first + i];
          y[i] = all.y[first + i];
          z[i] = all.z[first + i];
        }
        ASSERT_EQ(q4_zvqrSH_32f(x.data(), y.data(), z.data(), len, out.data(), L, s.get()), zvqStatusOk);
        for (int k = 0; k < len * n; ++k) ZT_ASSERT_BITS_EQ(single[first * n + k], out[k]) << k;
      }
    }
}

TEST(SHEval, MisalignedRecurrenceState) {
  const sht::Directions d = sht::randomUnit(21, 31);
  const std::vector<float> want = evaluate(d, 15, zvqrSHRecurr);
  for (size_t off = 1; off < 16; ++off) {
    sht::State s(15, zvqrSHRecurr, off);
    ASSERT_EQ(s.status(), zvqStatusOk);
    std::vector<float> out(want.size());
    ASSERT_EQ(q4_zvqrSH_32f(d.x.data(), d.y.data(), d.z.data(), d.size(), out.data(), 15, s.get()), zvqStatusOk);
    for (size_t k = 0; k < out.size(); ++k) ZT_ASSERT_BITS_EQ(want[k], out[k]) << "offset " << off;
  }
}

// Statuses in the order of the checks; nothing is written unless the status is Ok and len > 0.
TEST(SHEval, CheckOrder) {
  float x[4] = {0.1f, 0.2f, 0.3f, 0.4f}, y[4] = {0.5f, 0.1f, 0.2f, 0.3f}, z[4] = {0.6f, 0.7f, 0.1f, 0.2f};
  struct Case {
    const char* name;
    int nullArg;   // 0 none, 1 x, 2 y, 3 z, 4 dst, 5 state
    int len;
    unsigned L;
    unsigned stateL;
    int kind;      // kind field of the state
    ZvqStatusCode status;
  };
  const Case cases[] = {
      {"x null first", 1, 0, 99, 3, 9, zvqStatusNullPointer},
      {"y null", 2, 0, 99, 3, 9, zvqStatusNullPointer},
      {"z null", 3, 0, 99, 3, 9, zvqStatusNullPointer},
      {"dst null", 4, 0, 99, 3, 9, zvqStatusNullPointer},
      {"state null", 5, 0, 99, 3, 9, zvqStatusNullPointer},
      {"len 0 before band", 0, 0, 99, 3, zvqrSHRecurr, zvqStatusBadSize},
      {"len 0 before kind", 0, 0, 1, 3, 9, zvqStatusBadSize},
      {"band above state", 0, 4, 4, 3, zvqrSHDirect, zvqStatusBadBandOrKind},
      {"band above state, negative len", 0, -3, 4, 3, zvqrSHRecurr, zvqStatusBadBandOrKind},
      {"band 16 of a band-20 state", 0, 4, 16, 20, zvqrSHRecurr, zvqStatusBadBandOrKind},
      {"band 16, negative len", 0, -3, 16, 20, zvqrSHRecurr, zvqStatusBadBandOrKind},
      {"unknown kind", 0, 4, 2, 3, 2, zvqStatusBadBandOrKind},
      {"negative kind", 0, 4, 2, 3, -1, zvqStatusBadBandOrKind},
      {"unknown kind, negative len", 0, -3, 2, 3, 2, zvqStatusBadBandOrKind},
      {"negative len", 0, -3, 2, 3, zvqrSHDirect, zvqStatusOk},
      {"negative len, recurrence", 0, -3, 2, 3, zvqrSHRecurr, zvqStatusOk},
      {"band 15 of a band-20 state", 0, 4, 15, 20, zvqrSHRecurr, zvqStatusOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sht::State s(c.stateL, c.kind == zvqrSHDirect && c.stateL <= 15 ? zvqrSHDirect : zvqrSHRecurr);
    if (c.kind != zvqrSHDirect && c.kind != zvqrSHRecurr) s.setKind(c.kind);
    zt::SentinelBuffer<float> dst(4 * 256);
    const ZvqStatusCode st = q4_zvqrSH_32f(c.nullArg == 1 ? nullptr : x, c.nullArg == 2 ? nullptr : y,
                                           c.nullArg == 3 ? nullptr : z, c.len,
                                           c.nullArg == 4 ? nullptr : dst.data(), c.L,
                                           c.nullArg == 5 ? nullptr : s.get());
    EXPECT_EQ(st, c.status);
    const size_t written = (st == zvqStatusOk && c.len > 0) ? size_t(c.len) * sht::valueCount(c.L) : 0;
    for (size_t k = 0; k < dst.size(); ++k) ASSERT_EQ(zt::isSentinel(dst[k]), k >= written) << k;
    EXPECT_TRUE(dst.marginsIntact());
  }
}

TEST(SHEval, KernelsRejectBandsAbove15) {
  float v[1] = {0.5f}, out[4] = {7, 7, 7, 7};
  sht::State s(20, zvqrSHRecurr);
  const float* a = reinterpret_cast<const float*>(s.bytes() + 16);
  const float* b = reinterpret_cast<const float*>(s.bytes() + s.get()->offsetB);
  EXPECT_EQ(q4_ownrSH15direct_32f(v, v, v, 1, out, 16), zvqStatusBadBandOrKind);
  EXPECT_EQ(q4_ownrSHrecurr_32f(a, b, v, v, v, 1, out, 16), zvqStatusBadBandOrKind);
  EXPECT_EQ(q4_ownrSH15direct_32f(v, v, v, 0, out, 1), zvqStatusOk);
  EXPECT_EQ(q4_ownrSHrecurr_32f(a, b, v, v, v, -2, out, 1), zvqStatusOk);
  for (float o : out) EXPECT_EQ(o, 7.0f);
}

// ---- single band ----

TEST(SHBand, EqualsThatBandOfTheClosedForms) {
  const sht::Directions d = sht::unitSet(40, 37);
  sht::Directions off;   // and points off the sphere
  for (int i = 0; i < d.size(); ++i) off.add(1.7f * d.x[i], 0.6f * d.y[i], 1.1f * d.z[i]);
  const sht::Directions* sets[] = {&d, &off};
  for (const sht::Directions* set : sets) {
    const std::vector<float> all = evaluate(*set, 15, zvqrSHDirect);
    for (unsigned L = 0; L <= 15; ++L)
      for (int len : {set->size(), 13, 1}) {
        const int w = 2 * L + 1;
        zt::Guarded<float> out(static_cast<size_t>(len) * w);
        ASSERT_EQ(q4_zvqrSHBand_32f(set->x.data(), set->y.data(), set->z.data(), len, out.data(), L),
                  zvqStatusOk);
        for (int i = 0; i < len; ++i)
          for (int j = 0; j < w; ++j)
            ZT_ASSERT_BITS_EQ(all[i * 256 + L * L + j], out[i * w + j]) << "L " << L << " len " << len;
      }
  }
}

TEST(SHBand, BandZeroDoesNotReadTheDirections) {
  zt::Guarded<float> page(1);
  const float* unreadable = page.end();   // the inaccessible page itself
  float out[5];
  ASSERT_EQ(q4_zvqrSHBand_32f(unreadable, unreadable, unreadable, 5, out, 0), zvqStatusOk);
  for (float v : out) EXPECT_EQ(zt::bits(v), 0x3E906EBBu);
}

TEST(SHBand, CheckOrder) {
  float v[3] = {0.1f, 0.2f, 0.3f};
  struct Case {
    const char* name;
    int nullArg;   // 0 none, 1 x, 2 y, 3 z, 4 dst
    int len;
    unsigned L;
    ZvqStatusCode status;
  };
  const Case cases[] = {
      {"x null first", 1, 0, 99, zvqStatusNullPointer},
      {"y null", 2, 0, 99, zvqStatusNullPointer},
      {"z null", 3, 0, 99, zvqStatusNullPointer},
      {"dst null", 4, 0, 99, zvqStatusNullPointer},
      {"band before length", 0, 0, 16, zvqStatusBadBandOrKind},
      {"band compared unsigned", 0, 3, UINT_MAX, zvqStatusBadBandOrKind},
      {"band 16, negative len", 0, -1, 16, zvqStatusBadBandOrKind},
      {"len 0", 0, 0, 3, zvqStatusBadSize},
      {"negative len", 0, -4, 3, zvqStatusOk},
      {"ok", 0, 3, 15, zvqStatusOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zt::SentinelBuffer<float> dst(3 * 31);
    const ZvqStatusCode st = q4_zvqrSHBand_32f(c.nullArg == 1 ? nullptr : v, c.nullArg == 2 ? nullptr : v,
                                               c.nullArg == 3 ? nullptr : v, c.len,
                                               c.nullArg == 4 ? nullptr : dst.data(), c.L);
    EXPECT_EQ(st, c.status);
    const size_t written = (st == zvqStatusOk && c.len > 0) ? size_t(c.len) * (2 * c.L + 1) : 0;
    for (size_t k = 0; k < dst.size(); ++k) ASSERT_EQ(zt::isSentinel(dst[k]), k >= written) << k;
    EXPECT_TRUE(dst.marginsIntact());
  }
}

}  // namespace
