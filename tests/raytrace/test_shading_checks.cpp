// Argument checks of the casting, hit-point, normal and shading functions: a null pointer among
// those each function tests returns zvqStatusNullPointer whatever the length (pointers are tested
// before the length), and writes nothing; with all pointers valid a length of zero or less returns
// zvqStatusOk and writes nothing.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "raytrace/shading.h"
#include "sentinel.h"

namespace {

// Arrays of every role, eight elements each, filled with the sentinel pattern.
struct Buffers {
  static constexpr int kN = 8;
  Buffers() {
    for (auto& a : f)
      for (auto& x : a) x = zt::sentinelValue<float>();
    for (auto& a : m)
      for (auto& x : a) x = zt::sentinelValue<int>();
  }
  bool untouched() const {
    for (const auto& a : f)
      for (const auto& x : a)
        if (!zt::isSentinel(x)) return false;
    for (const auto& a : m)
      for (const auto& x : a)
        if (!zt::isSentinel(x)) return false;
    return true;
  }
  // Three consecutive float arrays as a plane-pointer array.
  const float* const* in3(int first) {
    cp[first] = {f[first], f[first + 1], f[first + 2]};
    return cp[first].data();
  }
  float* const* out3(int first) {
    p[first] = {f[first], f[first + 1], f[first + 2]};
    return p[first].data();
  }
  float f[16][kN];
  int m[3][kN];
  std::array<const float*, 3> cp[16];
  std::array<float*, 3> p[16];
};

// The k-th tested pointer, or null when k is the one to null.
struct Nulled {
  int at;
  template <class T>
  T* operator()(int k, T* q) const {
    return k == at ? nullptr : q;
  }
};

struct Entry {
  const char* name;
  int pointers;  // how many pointers the function tests; call() passes them as n(0), n(1), ...
  std::function<ZvqStatusCode(Buffers&, Nulled, int len)> call;
};

const float kOrg[3] = {0.5f, 1, 2}, kDW[3] = {1, 0, 0}, kDH[3] = {0, 1, 0}, kK[3] = {1, 2, 3};

std::vector<Entry> entries() {
  return {
      {"CastEye", 1,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrCastEye_32f(kOrg, kDW, kDH, 1, 1, {8, 8}, n(0, b.out3(0)), {len, 1});
       }},
      {"CastReflectionRay", 4,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrCastReflectionRay_32f(n(0, b.in3(0)), n(1, b.m[0]), n(2, b.in3(3)), n(3, b.out3(6)), len);
       }},
      {"CastShadowSO", 6,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrCastShadowSO_32f(kOrg, n(0, b.f[0]), n(1, b.in3(1)), n(2, b.in3(4)), n(3, b.m[0]),
                                        n(5, b.f[7]), n(4, b.out3(8)), len);
       }},
      {"HitPoint3DEpsS0", 4,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrHitPoint3DEpsS0_32f_M(kOrg, n(2, b.in3(0)), n(0, b.f[3]), n(1, b.m[0]), n(3, b.out3(4)), len, 1.0f);
       }},
      {"HitPoint3DEpsM0", 5,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrHitPoint3DEpsM0_32f_M(n(4, b.in3(7)), n(2, b.in3(0)), n(0, b.f[3]), n(1, b.m[0]),
                                             n(3, b.out3(4)), len, 1.0f);
       }},
      {"SurfFlatNormal", 2,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrSurfFlatNormal_32f(n(0, b.f[0]), n(1, b.m[0]), b.out3(1), len);
       }},
      {"SurfSmoothNormal", 5,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrSurfSmoothNormal_32f(n(0, b.f[0]), n(1, b.m[0]), n(2, b.m[1]), n(3, b.in3(1)),
                                            n(4, b.out3(4)), len, 3);
       }},
      {"Dot_P3C1M", 4,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrDot_32f_P3C1M(n(0, b.in3(0)), n(1, b.in3(3)), n(2, b.m[0]), n(3, b.f[6]), len);
       }},
      {"DotChangeNorm_IM", 4,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrDotChangeNorm_32f_IM(n(0, b.in3(0)), n(1, b.m[0]), n(2, b.out3(3)), n(3, b.f[6]), len);
       }},
      {"DistAttenuationSO_M", 3,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrDistAttenuationSO_32f_M(kOrg, n(0, b.in3(0)), n(1, b.m[0]), n(2, b.f[3]), len);
       }},
      {"Mul_C1IM", 3,
       [](Buffers& b, Nulled n, int len) { return q4_zvqrMul_32f_C1IM(n(0, b.f[0]), n(1, b.m[0]), n(2, b.f[1]), len); }},
      {"Mul_C1P3IM", 3,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrMul_32f_C1P3IM(n(0, b.f[0]), n(1, b.m[0]), n(2, b.out3(1)), len);
       }},
      {"Div_C1IM", 2,
       [](Buffers& b, Nulled n, int len) { return q4_zvqrDiv_32f_C1IM(n(0, b.f[0]), b.m[0], n(1, b.f[1]), len); }},
      {"AddMulMul_AC1P3IM", 4,
       [](Buffers& b, Nulled n, int len) {
         return q4_zvqrAddMulMul_32f_AC1P3IM(kK, n(0, b.f[0]), n(1, b.in3(1)), n(2, b.m[0]), n(3, b.out3(4)), len);
       }},
  };
}

TEST(ShadeChecks, NullPointersBeforeLengthAndEmptyCalls) {
  const std::vector<Entry> table = entries();
  ASSERT_EQ(14u, table.size());
  for (const Entry& e : table)
    for (int len : {Buffers::kN, 0, -1, -4, INT_MIN})
      for (int at = -1; at < e.pointers; ++at) {
        if (at < 0 && len > 0) continue;  // that would be a real run
        Buffers b;
        const ZvqStatusCode want = at < 0 ? zvqStatusOk : zvqStatusNullPointer;
        EXPECT_EQ(want, e.call(b, Nulled{at}, len)) << e.name << " null pointer " << at << " len " << len;
        EXPECT_TRUE(b.untouched()) << e.name << " null pointer " << at << " len " << len;
      }
}

}  // namespace
