// Plane copy under the nearest resize: the four region copies and their checks, the block copy's
// choice of path, and every path against a plain byte copy.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "core_hooks.h"
#include "volume/resize/resize.h"

namespace {

// The probe is handed over as a function without arguments, so its answer and its call count
// travel through these two globals. Each case sets both before calling ownCopySelectPath; without
// the reset the counts would add up from case to case.
int g_probeCalls = 0;
int g_probeSize = 0;
int fakeProbe() {
  ++g_probeCalls;
  return g_probeSize;
}

// One choice of path: the rows as width in bytes, height and steps, then the expected path and
// side effects. The width is int64_t because one case has a row longer than INT_MAX.
struct PathCase {
  const char* what;
  int64_t w;
  int h, srcStep, dstStep;
  int cache;  // what the probe reports
  ownCopyPath path;
  // True where rows that touch in both source and destination are to be treated as one long row.
  // Both steps must equal the width: 16 x 4 with steps 16 and 17 stays unmerged.
  bool merged;
  bool probed;
};

TEST(ResizeCopyPath, ChoiceBySizeStepsAndCache) {
  const int MiB = 1 << 20;
  // The order of the tests shows in the results. Length after merging comes first: 3 rows of 14
  // make 42 bytes, below 64, so Small, while 4 rows of 16 reach 64 and become Cached. Then the
  // total: 1024 * 1023 is under 1 MiB and never probes. From there half the cache decides: 2 MiB
  // is at least half of 3 MiB, so NonTemporal, but less than half of 8 MiB, so Cached. A reported
  // size of 0 also means Cached.
  const PathCase cases[] = {
      {"7 x 3 16-bit elements with wider steps", 14, 3, 20, 32, 0, ownCopyPath::Small, false,
       false},
      {"the same rows contiguous: one row of 42 bytes", 14, 3, 14, 14, 0, ownCopyPath::Small,
       true, false},
      {"contiguous rows that reach 64 bytes together", 16, 4, 16, 16, 0, ownCopyPath::Cached,
       true, false},
      {"only the source contiguous", 16, 4, 16, 17, 0, ownCopyPath::Small, false, false},
      {"63-byte rows", 63, 100, 64, 64, 0, ownCopyPath::Small, false, false},
      {"64-byte rows", 64, 100, 64, 128, 0, ownCopyPath::Cached, false, false},
      {"just under 1 MiB: no probe", 1024, 1023, 1024, 1024, 1, ownCopyPath::Cached, true,
       false},
      {"2 MiB against a 3 MiB cache", 2048, 1024, 4096, 4096, 3 * MiB, ownCopyPath::NonTemporal,
       false, true},
      {"2 MiB against an 8 MiB cache", 2048, 1024, 4096, 4096, 8 * MiB, ownCopyPath::Cached,
       false, true},
      {"2 MiB with no cache found", 2048, 1024, 2048, 2048, 0, ownCopyPath::Cached, true, true},
      {"exactly half the cache", 1024, 1024, 1024, 1024, 2 * MiB, ownCopyPath::NonTemporal, true,
       true},
      {"small rows of a large copy stay small", 32, 65536, 64, 64, 1, ownCopyPath::Small, false,
       false},
      {"total beyond int32: straight to non-temporal", 1 << 20, 4096, 1 << 20, 1 << 20, 0,
       ownCopyPath::NonTemporal, false, false},
      {"a row beyond int32", int64_t(INT_MAX) + 3, 1, 0, 0, 0, ownCopyPath::NonTemporal, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_probeCalls = 0;
    g_probeSize = c.cache;
    // Starts as the opposite of the expected value, so a selection that returns without writing
    // the flag fails the case.
    bool merged = !c.merged;
    EXPECT_EQ(int(c.path), int(ownCopySelectPath(c.w, c.h, c.srcStep, c.dstStep, fakeProbe,
                                                 &merged)));
    EXPECT_EQ(c.merged, merged);
    // A probe call is expected just where the cache size can change the answer; small rows, totals
    // under 1 MiB and totals beyond int32 are decided without it.
    EXPECT_EQ(c.probed ? 1 : 0, g_probeCalls);
  }
}

// Each path copies exactly the rows: compared with a byte loop over widths, alignments, 4 KiB
// distances between source and destination, and both step signs.
TEST(ResizeCopyPath, EveryPathCopiesTheRows) {
  const int widths[] = {1,  2,  3,  4,  5,  7,   8,   12,  15,  16,  17,  31,  32, 33,
                        48, 63, 64, 65, 96, 100, 127, 128, 129, 200, 255, 513, 4099};
  const int srcMis[] = {0, 1, 4, 8, 12, 31};
  const int dstMis[] = {0, 3, 16, 17};
  std::mt19937 rng(3);
  for (ownCopyPath path : {ownCopyPath::Small, ownCopyPath::Cached, ownCopyPath::NonTemporal})
    for (int w : widths) {
      if (path == ownCopyPath::Small && w >= 64) continue;  // the small path serves rows < 64
      if (path == ownCopyPath::Cached && w < 64) continue;  // and the cached one the others
      for (int sm : srcMis)
        for (int dm : dstMis)
          for (int sign : {1, -1}) {
            const int h = 3;
            // The 40 bytes between rows keep their 0xEE fill, so a store that runs past a row's
            // end shows up in the comparison.
            const ptrdiff_t step = w + 40;
            // 64 spare bytes in front and 64 behind leave room for the largest misalignment, 31,
            // with bytes to spare on both sides.
            std::vector<uint8_t> src(size_t(step * h + 128)), dst(src.size(), 0xEE);
            for (auto& b : src) b = uint8_t(rng());
            // With a negative step the pointers start at the last row, and r * sign * step walks
            // back towards row 0, so both signs touch the same memory.
            uint8_t* s0 = src.data() + 64 + sm + (sign < 0 ? step * (h - 1) : 0);
            uint8_t* d0 = dst.data() + 64 + dm + (sign < 0 ? step * (h - 1) : 0);
            // Taken after the 0xEE fill: the whole buffer is compared later, gaps and margins
            // included, and not just the copied rows.
            std::vector<uint8_t> expect = dst;
            for (int r = 0; r < h; ++r)
              for (int k = 0; k < w; ++k)
                expect[size_t(d0 - dst.data() + r * sign * step + k)] = s0[r * sign * step + k];
            ownCopyRows(path, s0, sign * step, d0, sign * step, w, h);
            ASSERT_EQ(expect, dst) << "path " << int(path) << " w " << w << " src+" << sm
                                   << " dst+" << dm << " sign " << sign;
          }
    }
}

TEST(ResizeCopyPath, CachedRowsAtEveryAliasingDistance) {
  // (source mod 4096) - (destination mod 4096) picks the direction; results are the same.
  const int distances[] = {32, -32, 4000, 3935, -161, -160, 3936, 0, 64};
  for (int m : distances)
    for (int w : {64, 200, 1000, 5000}) {
      std::vector<uint8_t> src(3 * 8192 + w), dst(3 * 8192 + w, 0);
      for (size_t k = 0; k < src.size(); ++k) src[k] = uint8_t(k * 7 + 1);
      auto align = [](uint8_t* p) {
        // Rounds up to the next 4096-byte boundary. The outer mask turns a distance of 4096 into
        // 0, so a pointer already on a boundary stays put.
        return p + ((4096 - (reinterpret_cast<uintptr_t>(p) & 4095)) & 4095);
      };
      // The extra 4096 bytes keep d[-1] inside the buffer. At worst the row starts 4095 + 4096 +
      // 4000 bytes in, well within the 3 * 8192 bytes added to w.
      uint8_t* s = align(src.data()) + 4096 + (m > 0 ? m : 0);
      uint8_t* d = align(dst.data()) + 4096 + (m < 0 ? -m : 0);
      ownCopyRows(ownCopyPath::Cached, s, w, d, w, w, 1);
      ASSERT_EQ(0, std::memcmp(s, d, size_t(w))) << m << " " << w;
      ASSERT_EQ(0, d[-1]);
      ASSERT_EQ(0, d[w]);
    }
}

TEST(ResizeCopyPath, NonTemporalRowsLongerThanATouchBlock) {
  // Two whole blocks of 262144 bytes and a tail of 77, so a row passes through the block loop more
  // than once and then ends off a block boundary.
  const int w = 262144 * 2 + 77;
  std::vector<uint8_t> src(size_t(w) * 2 + 64), dst(src.size(), 0);
  for (size_t k = 0; k < src.size(); ++k) src[k] = uint8_t(k * 13 + 5);
  ownCopyRows(ownCopyPath::NonTemporal, src.data() + 5, w + 9, dst.data() + 1, w + 3, w, 2);
  EXPECT_EQ(0, std::memcmp(src.data() + 5, dst.data() + 1, size_t(w)));
  EXPECT_EQ(0, std::memcmp(src.data() + 5 + w + 9, dst.data() + 1 + w + 3, size_t(w)));
  EXPECT_EQ(0, dst[0]);
  // The second row starts at 1 + w + 3 and is w long, so index 2 * w + 4 is the first byte after
  // it.
  EXPECT_EQ(0, dst[size_t(2 * w + 4)]);
}

TEST(ResizeCopyCache, DescriptorSizes) {
  const int KiB = 1024, MiB = 1024 * 1024;
  // A result of 0 means the descriptor adds no usable size. In this table sizes from 512 KiB up
  // are returned in bytes, and the 256 KiB second-level cache already counts as 0.
  const struct {
    uint8_t descriptor;
    int size;
  } cases[] = {
      {0xec, 24 * MiB}, {0xeb, 18 * MiB}, {0x4d, 16 * MiB}, {0x4c, 12 * MiB},
      {0xdc, 3 * MiB / 2}, {0x48, 3 * MiB}, {0x43, 512 * KiB}, {0xd0, 512 * KiB},
      {0x2c, 0},  // a first-level cache
      {0x21, 0},  // a 256 KiB second-level cache
      {0xff, 0},  // "see the deterministic leaf"
      {0x00, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.size, ownCopyDescriptorSize(c.descriptor)) << int(c.descriptor);
}

// Where the processor lists no descriptors, the size follows the core layer's.
TEST(ResizeCopyCache, FallsBackToTheCoreLayer) {
  // Two different sizes are offered in turn. Equal answers mean the core layer was not consulted,
  // and the test is skipped; otherwise each answer must be the size offered.
  int a = 0, b = 0;
  {
    zt::ScopedCacheSize s(0, 3 << 20);
    a = ownCopyLargestCache();
  }
  {
    zt::ScopedCacheSize s(0, 5 << 20);
    b = ownCopyLargestCache();
  }
  if (a == b) GTEST_SKIP() << "this processor reports its caches itself";
  EXPECT_EQ(3 << 20, a);
  EXPECT_EQ(5 << 20, b);
  // A failing core query must give 0 even though a size of 5 MiB comes with it.
  zt::ScopedCacheSize failing(-1, 5 << 20);
  EXPECT_EQ(0, ownCopyLargestCache());
  zt::ScopedCacheSize zero(0, 0);
  EXPECT_EQ(0, ownCopyLargestCache());
}

// ---- region copies ----

template <class T>
struct CopyFn;
// The primary template is declared but not defined, so a typed test over an element type without a
// specialisation fails to compile.
template <>
struct CopyFn<uint8_t> {
  static constexpr auto f = &q4_zvqiCopy_8u_C1R;
};
template <>
struct CopyFn<int16_t> {
  static constexpr auto f = &q4_zvqiCopy_16s_C1R;
};
template <>
struct CopyFn<uint16_t> {
  static constexpr auto f = &q4_zvqiCopy_16u_C1R;
};
template <>
struct CopyFn<float> {
  static constexpr auto f = &q4_zvqiCopy_32f_C1R;
};

template <class T>
class RegionCopy : public ::testing::Test {};
using CopyTypes = ::testing::Types<uint8_t, int16_t, uint16_t, float>;
TYPED_TEST_SUITE(RegionCopy, CopyTypes);

TYPED_TEST(RegionCopy, ChecksInOrder) {
  using T = TypeParam;
  T s[4] = {}, d[4] = {T(9), T(9), T(9), T(9)};
  // The first and third cases break two rules at once, a null pointer and an empty region, and
  // expect the null status: pointers are tested before sizes.
  const struct {
    const T* src;
    T* dst;
    ZvqiImageSize roi;
    ZvqStatusCode status;
  } cases[] = {
      {nullptr, nullptr, {0, 0}, zvqStatusNullPointer},
      {nullptr, d, {2, 2}, zvqStatusNullPointer},
      {s, nullptr, {0, 1}, zvqStatusNullPointer},
      {s, d, {0, 1}, zvqStatusBadSize},
      {s, d, {1, 0}, zvqStatusBadSize},
      {s, d, {-1, 2}, zvqStatusBadSize},
      {s, d, {2, INT_MIN}, zvqStatusBadSize},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.status, CopyFn<T>::f(c.src, 8, c.dst, 8, c.roi));
  for (T v : d) EXPECT_EQ(T(9), v);
}

TYPED_TEST(RegionCopy, CopiesTheRegionOnly) {
  using T = TypeParam;
  const int sizes[][2] = {{7, 3}, {1, 1}, {33, 5}, {100, 4}, {600, 3}};
  for (const auto& sz : sizes)
    for (int padS : {0, 3})
      for (int padD : {0, 5}) {
        const int w = sz[0], h = sz[1];
        // Steps are in bytes, while the paddings count elements. With both paddings 0 the rows are
        // contiguous and can be merged into one.
        const int ss = (w + padS) * int(sizeof(T)), ds = (w + padD) * int(sizeof(T));
        // The destination has eight elements more than its rows need; they must still hold 77
        // afterwards, like the padding between rows.
        std::vector<T> src(size_t((w + padS) * h)), dst(size_t((w + padD) * h + 8), T(77));
        for (size_t k = 0; k < src.size(); ++k) src[k] = T(k % 100 + 1);
        std::vector<T> expect = dst;
        for (int r = 0; r < h; ++r)
          for (int k = 0; k < w; ++k) expect[size_t(r * (w + padD) + k)] = src[size_t(r * (w + padS) + k)];
        EXPECT_EQ(zvqStatusOk, CopyFn<T>::f(src.data(), ss, dst.data(), ds, {w, h}));
        EXPECT_EQ(expect, dst) << w << "x" << h << " pads " << padS << " " << padD;
      }
}

// A large copy against a small reported cache goes the non-temporal way with the same result.
TEST(RegionCopy, LargeCopyAgainstASmallCache) {
  // The copy is 1024 * 600 * 4 = 2457600 bytes, more than half of 3 MiB (1572864). The override
  // takes effect where the cache size comes from the core layer; elsewhere the result must be the
  // same.
  zt::ScopedCacheSize small(0, 3 << 20);
  const int w = 1024, h = 600;  // 2.3 MiB of floats
  std::vector<float> src(size_t(w) * h), dst(src.size() + 16, -1.f);
  for (size_t k = 0; k < src.size(); ++k) src[k] = float(k) * 0.5f;
  // Starting one float in leaves dst[0] as a sentinel in front and moves the destination off the
  // buffer's own alignment.
  EXPECT_EQ(zvqStatusOk, q4_zvqiCopy_32f_C1R(src.data(), w * 4, dst.data() + 1, w * 4, {w, h}));
  EXPECT_EQ(0, std::memcmp(src.data(), dst.data() + 1, src.size() * 4));
  EXPECT_EQ(-1.f, dst[0]);
  EXPECT_EQ(-1.f, dst[src.size() + 1]);
}

}  // namespace
