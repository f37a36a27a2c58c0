// Volume filter front end: argument checks, buffer size, definition of the result and the
// plane split across threads.
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "core_hooks.h"
#include "guard.h"
#include "fixture.h"
#include "volume/filter/filter.h"

namespace {

using filter_test::Dest;
using filter_test::Shape;
using filter_test::Source;

using filter_test::vs;

int bufSize(ZvqrVolumeSize dst, ZvqrVolumeSize k) {
  int size = -1;
  EXPECT_EQ(q4_zvqrFilterGetBufSize(dst, k, 1, &size), zvqStatusOk);
  return size;
}

// ---- buffer size ----

TEST(FilterGetBufSize, ChecksInOrder) {
  zt::ScopedThreads threads(1);
  struct Case {
    bool nullSize;
    ZvqrVolumeSize dst, k;
    int channels;
    ZvqStatusCode want;
  } cases[] = {
      {true, vs(0, 0, 0), vs(0, 0, 0), 3, zvqStatusNullPointer},
      {false, vs(0, 4, 4), vs(3, 3, 3), 3, zvqStatusBadSize},
      {false, vs(4, -1, 4), vs(3, 3, 3), 1, zvqStatusBadSize},
      {false, vs(4, 4, 0), vs(3, 3, 3), 1, zvqStatusBadSize},
      {false, vs(4, 4, 4), vs(0, 3, 3), 3, zvqStatusBadSize},
      {false, vs(4, 4, 4), vs(3, -2, 3), 3, zvqStatusBadSize},
      {false, vs(4, 4, 4), vs(3, 3, 0), 0, zvqStatusBadSize},
      {false, vs(4, 4, 4), vs(3, 3, 3), 3, zvqStatusBadChannelCount},
      {false, vs(4, 4, 4), vs(3, 3, 3), 0, zvqStatusBadChannelCount},
      {false, vs(4, 4, 4), vs(3, 3, 3), -1, zvqStatusBadChannelCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dst " << c.dst.width << "x" << c.dst.height << "x"
                                    << c.dst.depth << " kernel " << c.k.width << "x"
                                    << c.k.height << "x" << c.k.depth << " ch " << c.channels);
    int size = 12345;
    EXPECT_EQ(q4_zvqrFilterGetBufSize(c.dst, c.k, c.channels, c.nullSize ? nullptr : &size), c.want);
    EXPECT_EQ(size, 12345);
  }
}

TEST(FilterGetBufSize, ShareTimesThreadCount) {
  struct Case {
    ZvqrVolumeSize dst, k;
    int threads, want;
  } cases[] = {
      {vs(100, 1, 1), vs(3, 3, 3), 1, 1088},  // 576 + 448 + 64
      {vs(16, 9, 2), vs(5, 5, 5), 1, 2528},   // 2400 + 64 + 64
      {vs(100, 7, 7), vs(3, 3, 3), 3, 3 * 1088},
      {vs(1, 1, 1), vs(1, 1, 1), 1, 32 + 64 + 64},
      {vs(17, 1, 1), vs(2, 4, 3), 8, 8 * (32 * 12 + 128 + 64)},
  };
  for (const Case& c : cases) {
    zt::ScopedThreads threads(c.threads);
    int size = -1;
    EXPECT_EQ(q4_zvqrFilterGetBufSize(c.dst, c.k, 1, &size), zvqStatusOk);
    EXPECT_EQ(size, c.want) << c.dst.width << " wide, " << c.threads << " threads";
  }
}

// Sizes are formed in 64 bits: a team total beyond INT32_MAX is refused, not wrapped.
TEST(FilterGetBufSize, RefusesSizesBeyondInt32) {
  {
    zt::ScopedThreads threads(1);
    int size = 7;
    EXPECT_EQ(q4_zvqrFilterGetBufSize(vs(4, 4, 4), vs(2048, 2048, 32), 1, &size), zvqStatusBadSize);
    EXPECT_EQ(q4_zvqrFilterGetBufSize(vs(INT_MAX, 1, 1), vs(1, 1, 1), 1, &size), zvqStatusBadSize);
    EXPECT_EQ(q4_zvqrFilterGetBufSize(vs(4, 4, 4), vs(INT_MAX, INT_MAX, INT_MAX), 1, &size),
              zvqStatusBadSize);
    EXPECT_EQ(size, 7);
    // A share just below INT32_MAX still fits.
    EXPECT_EQ(q4_zvqrFilterGetBufSize(vs(536870848, 1, 1), vs(1, 1, 1), 1, &size), zvqStatusOk);
    EXPECT_EQ(size, 536870848 * 4 + 32 + 64);
  }
  {
    zt::ScopedThreads threads(8);
    int size = 7;
    EXPECT_EQ(q4_zvqrFilterGetBufSize(vs(1 << 26, 1, 1), vs(3, 3, 3), 1, &size), zvqStatusBadSize);
    EXPECT_EQ(size, 7);
    EXPECT_EQ(q4_zvqrFilterGetBufSize(vs(1 << 25, 1, 1), vs(3, 3, 3), 1, &size), zvqStatusOk);
    EXPECT_EQ(size, 8 * ((1 << 27) + 576 + 64));
  }
}

// ---- argument checks ----

TEST(FilterChecks, FirstFailingTestWinsAndNothingIsWritten) {
  zt::ScopedThreads threads(1);
  const Shape s{4, 3, 2, 3, 3, 3, {1, 1, 1}};
  Source src(s, zt::Guard::After);
  Dest dst(4, 3, 2);
  std::vector<int> k(27, 1);
  std::vector<uint8_t> buf(bufSize(vs(4, 3, 2), vs(3, 3, 3)));
  struct Case {
    const char* what;
    bool src, dst, kernel, buffer;
    ZvqrVolumeSize d, k;
    int divisor;
    ZvqStatusCode want;
  } cases[] = {
      {"all null, sizes bad", false, false, false, false, vs(0, 0, 0), vs(0, 0, 0), 0,
       zvqStatusNullPointer},
      {"dst null", true, false, false, false, vs(0, 3, 2), vs(3, 3, 3), 0, zvqStatusNullPointer},
      {"kernel null", true, true, false, false, vs(0, 3, 2), vs(3, 3, 3), 0,
       zvqStatusNullPointer},
      {"buffer null", true, true, true, false, vs(0, 3, 2), vs(0, 3, 3), 0, zvqStatusNullPointer},
      {"W 0", true, true, true, true, vs(0, 3, 2), vs(0, 3, 3), 0, zvqStatusBadSize},
      {"H -1", true, true, true, true, vs(4, -1, 2), vs(3, 3, 3), 1, zvqStatusBadSize},
      {"D 0", true, true, true, true, vs(4, 3, 0), vs(3, 3, 3), 1, zvqStatusBadSize},
      {"kW 0", true, true, true, true, vs(4, 3, 2), vs(0, 3, 3), 0, zvqStatusBadSize},
      {"kH -3", true, true, true, true, vs(4, 3, 2), vs(3, -3, 3), 1, zvqStatusBadSize},
      {"kD 0", true, true, true, true, vs(4, 3, 2), vs(3, 3, 0), 1, zvqStatusBadSize},
      {"divisor 0", true, true, true, true, vs(4, 3, 2), vs(3, 3, 3), 0, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(q4_zvqrFilter_16s_C1PV(c.src ? src.planes() : nullptr, src.stepBytes(),
                                  c.dst ? dst.planes() : nullptr, dst.stepBytes(), c.d,
                                  c.kernel ? k.data() : nullptr, c.k, s.anchor, c.divisor,
                                  c.buffer ? buf.data() : nullptr),
              c.want);
    EXPECT_TRUE(dst.untouched());
  }
}

// ---- definition of the result ----

// Runs one serial call over a source filled by f, once with a guard page after and once before
// each plane, and returns the destination samples.
template <class F>
std::vector<int16_t> runSmall(const Shape& s, const std::vector<int>& k, int divisor, F f) {
  zt::ScopedThreads threads(1);
  std::vector<int16_t> out[2];
  for (zt::Guard guard : {zt::Guard::After, zt::Guard::Before}) {
    Source src(s, guard);
    src.fill(f);
    Dest dst(s.W, s.H, s.D);
    std::vector<uint8_t> buf(bufSize(vs(s.W, s.H, s.D), vs(s.kW, s.kH, s.kD)));
    EXPECT_EQ(q4_zvqrFilter_16s_C1PV(src.planes(), src.stepBytes(), dst.planes(),
                                     dst.stepBytes(), vs(s.W, s.H, s.D), k.data(),
                                     vs(s.kW, s.kH, s.kD), s.anchor, divisor, buf.data()),
              zvqStatusOk);
    EXPECT_TRUE(dst.onlySamplesWritten());
    out[guard == zt::Guard::Before] = dst.samples();
  }
  EXPECT_EQ(out[0], out[1]);
  return out[0];
}

// Distinct source values by position, so that any misplaced read shows.
int16_t code(long x, long y, long z) { return int16_t(100 * z + 10 * y + x + 7); }

TEST(FilterDefinition, AnchorSelectsTheSourceSample) {
  const int W = 5, H = 3, D = 3;
  struct Case {
    ZvqrAnchor anchor;
    int dx, dy, dz;  // destination (x, y, z) receives source (x + dx, y + dy, z + dz)
  } cases[] = {
      {{0, 0, 0}, 0, 0, 0}, {{1, 0, 0}, 1, 0, 0},   {{0, 0, -1}, 0, 0, -1},
      {{-2, 3, 1}, -2, 3, 1}, {{0, -1, 0}, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "anchor " << c.anchor.x << "," << c.anchor.y << ","
                                    << c.anchor.z);
    const auto out = runSmall({W, H, D, 1, 1, 1, c.anchor}, {1}, 1, code);
    for (int z = 0; z < D; ++z)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          ASSERT_EQ(out[(z * H + y) * W + x], code(x + c.dx, y + c.dy, z + c.dz))
              << x << "," << y << "," << z;
  }
}

// The kernel is applied reversed in every direction: tap (i, j, k) meets source
// (x + ax - i, y + ay - j, z + az - k).
TEST(FilterDefinition, KernelIsReversed) {
  {
    const auto out = runSmall({6, 1, 1, 2, 1, 1, {0, 0, 0}}, {1, 2}, 1, code);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out[x], code(x, 0, 0) + 2 * code(x - 1, 0, 0));
  }
  {
    const auto out = runSmall({3, 2, 1, 1, 2, 1, {0, 1, 0}}, {1, 3}, 1, code);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(out[y * 3 + x], code(x, y + 1, 0) + 3 * code(x, y, 0));
  }
  {
    const auto out = runSmall({3, 1, 2, 1, 1, 2, {0, 0, 0}}, {1, 5}, 1, code);
    for (int z = 0; z < 2; ++z)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(out[z * 3 + x], code(x, 0, z) + 5 * code(x, 0, z - 1));
  }
}

// Planes [p0, p1] of rows [r0, r1] and columns [c0, c1] with a row step of `step` elements
// (either sign, as large as an int step allows) in one reserved mapping: only the pages of the
// rows used are ever touched. Planes sit side by side in each row when the step leaves room.
class StridedPlanes {
 public:
  StridedPlanes(long p0, long p1, long r0, long r1, long c0, long c1, ptrdiff_t step)
      : p0_(p0) {
    const ptrdiff_t span = step < 0 ? -step : step, cols = c1 - c0 + 1 + 16;
    const long planes = p1 - p0 + 1, rows = r1 - r0 + 1;
    const ptrdiff_t stride = span >= planes * cols ? cols : rows * span + cols;
    bytes_ = size_t((planes - 1) * stride + (rows - 1) * span + cols) * sizeof(int16_t);
    map_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map_ == MAP_FAILED) return;
    auto* base = static_cast<int16_t*>(map_);
    for (long p = 0; p < planes; ++p)
      ptrs_.push_back(base + p * stride + (step > 0 ? -r0 : r1) * span - c0);
  }
  ~StridedPlanes() {
    if (map_ != MAP_FAILED) munmap(map_, bytes_);
  }
  StridedPlanes(const StridedPlanes&) = delete;
  StridedPlanes& operator=(const StridedPlanes&) = delete;

  bool ok() const { return map_ != MAP_FAILED; }
  int16_t* const* planes() const { return ptrs_.data() - p0_; }

 private:
  long p0_;
  size_t bytes_ = 0;
  void* map_ = MAP_FAILED;
  std::vector<int16_t*> ptrs_;
};

// Byte steps become element steps by an arithmetic shift (an odd step loses its low bit); they
// may be negative, and large enough that row offsets leave int32, on every path.
TEST(FilterDefinition, RowStepsOfAnySignAndSize) {
  zt::ScopedThreads threads(1);
  const int W = 16, H = 4, D = 2;
  const ZvqrAnchor anchor{1, 2, 1};
  struct Steps {
    const char* what;
    int src, dst;  // bytes
  } steps[] = {
      {"even", 2 * (W + 9), 2 * (W + 5)},
      {"odd", 2 * (W + 9) + 1, 2 * (W + 5) + 1},
      {"negative, odd", -2 * (W + 9) + 1, -2 * (W + 5) + 1},
      {"2^31 - 1", INT_MAX, INT_MAX - 1},  // rows 2^30 - 1 elements apart
      {"-2^31", INT_MIN + 1, INT_MIN},     // rows 2^30 elements apart, upwards
  };
  struct Kernel {
    const char* what;
    int kW, kH, kD, lo, hi;
  } kernels[] = {
      {"3x3x3 fast", 3, 3, 3, -9, 9},         {"3x3x3 single precision", 3, 3, 3, 32767, 32767},
      {"3x3x3 wide sums", 3, 3, 3, 3640, 3640}, {"4x3x3 fast rows", 4, 3, 3, -9, 9},
      {"3x3x1 exact", 3, 3, 1, -9, 9},        {"4x3x3 64-bit", 4, 3, 3, 40000, 50000},
  };
  std::mt19937 rng(21);
  for (const Steps& st : steps)
    for (const Kernel& kn : kernels) {
      SCOPED_TRACE(testing::Message() << st.what << " steps, " << kn.what);
      const ptrdiff_t srcStep = st.src >> 1, dstStep = st.dst >> 1;
      const long c0 = anchor.x - kn.kW + 1, c1 = W - 1 + anchor.x;
      const long r0 = anchor.y - kn.kH + 1, r1 = H - 1 + anchor.y;
      const long p0 = anchor.z - kn.kD + 1, p1 = D - 1 + anchor.z;
      StridedPlanes src(p0, p1, r0, r1, c0, c1, srcStep);
      StridedPlanes dst(0, D - 1, 0, H - 1, -4, W + 3, dstStep);
      if (!src.ok() || !dst.ok()) GTEST_SKIP() << "address space for the large steps unavailable";
      std::uniform_int_distribution<int> sample(-32768, 32767);
      for (long p = p0; p <= p1; ++p)
        for (long r = r0; r <= r1; ++r)
          for (long c = c0; c <= c1; ++c) src.planes()[p][r * srcStep + c] = int16_t(sample(rng));
      for (int z = 0; z < D; ++z)
        for (long y = 0; y < H; ++y)
          for (long x = -4; x <= W + 3; ++x) dst.planes()[z][y * dstStep + x] = 0x5A5A;
      std::vector<int> k(size_t(kn.kW) * kn.kH * kn.kD);
      std::uniform_int_distribution<int> tap(kn.lo, kn.hi);
      for (int& t : k) t = tap(rng);
      std::vector<uint8_t> buf(bufSize(vs(W, H, D), vs(kn.kW, kn.kH, kn.kD)));
      ASSERT_EQ(q4_zvqrFilter_16s_C1PV(src.planes(), st.src, dst.planes(), st.dst, vs(W, H, D),
                                       k.data(), vs(kn.kW, kn.kH, kn.kD), anchor, 7, buf.data()),
                zvqStatusOk);
      const std::vector<int16_t> want = ref_filter::filterVolume(
          {src.planes(), srcStep, W, H, D, k.data(), kn.kW, kn.kH, kn.kD, anchor.x, anchor.y,
           anchor.z, 7});
      for (int z = 0; z < D; ++z)
        for (long y = 0; y < H; ++y)
          for (long x = -4; x <= W + 3; ++x) {
            const int16_t got = dst.planes()[z][y * dstStep + x];
            if (x >= 0 && x < W)
              ASSERT_EQ(got, want[(size_t(z) * H + y) * W + x]) << x << "," << y << "," << z;
            else
              ASSERT_EQ(got, 0x5A5A) << "written outside the row at " << x << "," << y << "," << z;
          }
    }
}

// ---- threads ----

TEST(FilterThreads, TeamsMatchTheReference) {
  std::mt19937 rng(11);
  struct Kernel {
    const char* what;
    int kW, kH, kD;
    int lo, hi;  // tap range
  } kernels[] = {
      {"3x3x3 fast", 3, 3, 3, -50, 60},
      {"5x5x5 fast", 5, 5, 5, -20, 30},
      {"4x3x3 general fast", 4, 3, 3, -40, 40},
      {"3x3x3 single precision", 3, 3, 3, 30000, 40000},
      {"3x3x1 64-bit", 3, 3, 1, -100, 100},
  };
  const Shape shapes[] = {{16, 16, 16, 0, 0, 0, {1, 1, 1}},
                          {17, 16, 17, 0, 0, 0, {0, 2, 1}},
                          {16, 17, 33, 0, 0, 0, {2, 0, 3}}};
  for (const Kernel& kn : kernels)
    for (Shape s : shapes) {
      s.kW = kn.kW, s.kH = kn.kH, s.kD = kn.kD;
      SCOPED_TRACE(testing::Message() << kn.what << ", depth " << s.D);
      std::vector<int> k(size_t(s.kW) * s.kH * s.kD);
      std::uniform_int_distribution<int> taps(kn.lo, kn.hi);
      for (int& t : k) t = taps(rng);
      Source src(s, zt::Guard::After);
      src.fillRandom(rng, -3000, 3000);
      const auto want = ref_filter::filterVolume(filter_test::refArgs(s, src, k, 7));
      // Every team up to 8, and the largest the core layer accepts.
      for (int n : {1, 2, 3, 4, 5, 6, 7, 8, zt::maxThreadCount()}) {
        SCOPED_TRACE(testing::Message() << n << " threads");
        EXPECT_EQ(filter_test::firstMismatch(want, filter_test::runFilter(n, s, src, k, 7)), -1);
      }
    }
}

// Thread t works from byte t * size / n of the buffer: a fast 3x3x3 call puts its 288 bytes of
// prepared taps at the share's first 16-byte boundary and its accumulator row after them, and
// leaves the rest of the share alone. A team larger than the depth gives every thread but the
// last no planes.
TEST(FilterThreads, EachThreadKeepsToItsShare) {
  const int W = 32, H = 16;
  std::mt19937 rng(17);
  std::vector<int> k(27);
  for (int& t : k) t = int(rng() % 9) + 1;
  const struct {
    int n, D;
  } teams[] = {{2, 16}, {3, 17}, {5, 33}, {8, 16}, {20, 16}};
  for (const auto& team : teams) {
    SCOPED_TRACE(testing::Message() << team.n << " threads, depth " << team.D);
    const Shape s{W, H, team.D, 3, 3, 3, {1, 1, 1}};
    Source src(s, zt::Guard::After);
    src.fillRandom(rng, -2000, 2000);
    zt::ScopedThreads threads(team.n);
    const int size = bufSize(vs(W, H, team.D), vs(3, 3, 3));
    zt::Guarded<uint8_t> buf(size);
    std::fill(buf.begin(), buf.end(), zt::kSentinelByte);
    Dest dst(W, H, team.D);
    ASSERT_EQ(q4_zvqrFilter_16s_C1PV(src.planes(), src.stepBytes(), dst.planes(), dst.stepBytes(),
                                     vs(W, H, team.D), k.data(), vs(3, 3, 3), s.anchor, 9,
                                     buf.data()),
              zvqStatusOk);
    EXPECT_EQ(filter_test::firstMismatch(
                  ref_filter::filterVolume(filter_test::refArgs(s, src, k, 9)), dst.samples()),
              -1);
    const int per = team.D / team.n, rem = team.D % team.n;
    for (int t = 0; t < team.n; ++t) {
      const long start = long(t) * size / team.n, end = long(t + 1) * size / team.n;
      const long used = long((16 - reinterpret_cast<uintptr_t>(buf.data() + start) % 16) % 16) +
                        288 + 4 * W;
      ASSERT_LE(start + used, end);
      const bool hasPlanes = per + (t == team.n - 1 ? rem : 0) > 0;
      if (hasPlanes) {
        EXPECT_FALSE(std::all_of(buf.begin() + start, buf.begin() + start + used,
                                 [](uint8_t b) { return b == zt::kSentinelByte; }))
            << "thread " << t << " left its share unused";
      }
      EXPECT_TRUE(std::all_of(buf.begin() + start + used, buf.begin() + end,
                              [](uint8_t b) { return b == zt::kSentinelByte; }))
          << "bytes beyond thread " << t << "'s taps and accumulator written";
    }
  }
}

// A team smaller than requested (here one thread, inside an outer parallel region with nesting
// off) still covers every plane, with the whole buffer for its single share.
TEST(FilterThreads, SmallerTeamThanRequested) {
  const Shape s{16, 16, 17, 3, 3, 3, {1, 1, 1}};
  std::mt19937 rng(5);
  Source src(s, zt::Guard::Before);
  src.fillRandom(rng, -2000, 2000);
  std::vector<int> k(27);
  for (int& t : k) t = int(rng() % 41) - 20;
  const auto want = ref_filter::filterVolume(filter_test::refArgs(s, src, k, 3));
  zt::ScopedThreads threads(4);
  int size = 0;
  ASSERT_EQ(q4_zvqrFilterGetBufSize(vs(16, 16, 17), vs(3, 3, 3), 1, &size), zvqStatusOk);
  const int levels = omp_get_max_active_levels();
  omp_set_max_active_levels(1);
  std::vector<std::vector<int16_t>> got(2);
  std::vector<int> status(2, 1);
#pragma omp parallel num_threads(2)
  {
    const int t = omp_get_thread_num();
    Dest dst(16, 16, 17);
    std::vector<uint8_t> buf(size);
    status[t] = q4_zvqrFilter_16s_C1PV(src.planes(), src.stepBytes(), dst.planes(), dst.stepBytes(),
                                    vs(16, 16, 17), k.data(), vs(3, 3, 3), s.anchor, 3,
                                    buf.data());
    got[t] = dst.samples();
  }
  omp_set_max_active_levels(levels);
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(status[t], zvqStatusOk);
    EXPECT_EQ(filter_test::firstMismatch(want, got[t]), -1) << "caller thread " << t;
  }
}

// Rows narrower than 16 (or planes fewer than 16) run on the calling thread: a buffer of one
// share is enough whatever the thread count.
TEST(FilterThreads, SmallVolumesStaySerial) {
  std::mt19937 rng(9);
  std::vector<int> k(27);
  for (int& t : k) t = int(rng() % 21) - 10;
  const Shape shapes[] = {{15, 16, 16, 3, 3, 3, {1, 1, 1}},
                          {16, 15, 16, 3, 3, 3, {1, 1, 1}},
                          {16, 16, 15, 3, 3, 3, {1, 1, 1}}};
  for (const Shape& s : shapes) {
    Source src(s, zt::Guard::After);
    src.fillRandom(rng);
    int share = 0;
    {
      zt::ScopedThreads one(1);
      ASSERT_EQ(q4_zvqrFilterGetBufSize(vs(s.W, s.H, s.D), vs(3, 3, 3), 1, &share), zvqStatusOk);
    }
    zt::ScopedThreads threads(6);
    zt::Guarded<uint8_t> buf(share);
    Dest dst(s.W, s.H, s.D);
    ASSERT_EQ(q4_zvqrFilter_16s_C1PV(src.planes(), src.stepBytes(), dst.planes(), dst.stepBytes(),
                                  vs(s.W, s.H, s.D), k.data(), vs(3, 3, 3), s.anchor, 5,
                                  buf.data()),
              zvqStatusOk);
    EXPECT_EQ(filter_test::firstMismatch(
                  ref_filter::filterVolume(filter_test::refArgs(s, src, k, 5)), dst.samples()),
              -1);
  }
}

// The threaded path asks the size function; a team total that does not fit int32 fails there
// and nothing is written (the planes are never reached).
TEST(FilterThreads, OversizedBufferFailsBeforeWriting) {
  zt::ScopedThreads threads(8);
  std::vector<int> k(27, 1);
  int16_t plane[64] = {};
  const int16_t* srcPlanes[20];
  int16_t* dstPlanes[16];
  for (auto& p : srcPlanes) p = plane + 8;
  for (auto& p : dstPlanes) p = plane + 8;
  uint8_t buf[64];
  EXPECT_EQ(q4_zvqrFilter_16s_C1PV(srcPlanes + 2, 2, dstPlanes, 2, vs(1 << 26, 16, 16), k.data(),
                                vs(3, 3, 3), {1, 1, 1}, 1, buf),
            zvqStatusBadSize);
  for (int16_t v : plane) EXPECT_EQ(v, 0);
}

}  // namespace
