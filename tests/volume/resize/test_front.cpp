// Resize front end: result cuboid, buffer size, work-buffer layout and the destination box.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "core_hooks.h"
#include "reference/volume_resize_ref_nearest.h"
#include "volume/resize/resize.h"

namespace {

// NaN makes every ordered comparison false, so a check of the form "factor <= 0" alone would let
// it pass. The fault rows use it to show that non-finite arguments are refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity is greater than 0 and so passes a plain sign check, which is why it has a row beside
// NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();

ZvqrVolumeBox box(int x, int y, int z, int w, int h, int d) { return {x, y, z, w, h, d}; }

// Compares field by field, so a box that a call left unwritten can be matched against its sentinel
// as exactly as a computed one.
bool sameBox(const ZvqrVolumeBox& a, const ZvqrVolumeBox& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.width == b.width && a.height == b.height &&
         a.depth == b.depth;
}

// Six int values take at most 11 characters each, and with five commas, two braces and the
// terminator that makes 74 bytes, so 96 never truncates.
std::string str(const ZvqrVolumeBox& b) {
  char s[96];
  std::snprintf(s, sizeof s, "{%d,%d,%d,%d,%d,%d}", b.x, b.y, b.z, b.width, b.height, b.depth);
  return s;
}

// ---- cuboid ----

struct CuboidCase {
  // Shown through SCOPED_TRACE, so a failure names its row.
  const char* what;
  ZvqrVolumeBox src;
  double f[3], s[3];
  ZvqStatusCode status;
  // Rows with a warning status hold the sentinel box here, which turns the same comparison into a
  // check that nothing was written.
  ZvqrVolumeBox expect;
};

TEST(ResizeCuboid, WorkedValues) {
  // No successful row expects this box, so a call that should write and does not is noticed as
  // well.
  const ZvqrVolumeBox untouched = box(-7, -7, -7, -7, -7, -7);
  // Each axis maps its start x and its end x + width by factor and shift, then rounds. In the
  // second row 1 * 2.5 = 2.5 goes down to 2 and 3 * 2.5 = 7.5 goes up to 8, giving width 6. In the
  // row with three factors, z runs from 4 * 3 + 1 = 13 to 11 * 3 + 1 = 34, giving depth 21. An
  // axis whose rounded end does not pass its start makes the whole result degenerate, as z does
  // with 1 * 0.2.
  const CuboidCase cases[] = {
      {"identity", box(0, 0, 0, 10, 10, 10), {1, 1, 1}, {0, 0, 0}, zvqStatusOk,
       box(0, 0, 0, 10, 10, 10)},
      {"exact halves: down at the start, up at the end", box(1, 0, 0, 2, 1, 1), {2.5, 1, 1},
       {0, 0, 0}, zvqStatusOk, box(2, 0, 0, 6, 1, 1)},
      {"half factor with a quarter shift", box(0, 0, 0, 10, 1, 1), {0.5, 1, 1}, {0.25, 0, 0},
       zvqStatusOk, box(0, 0, 0, 5, 1, 1)},
      {"mapped wholly below 0", box(3, 0, 0, 4, 1, 1), {1, 1, 1}, {-10, 0, 0},
       zvqStatusWarnDegenerate, untouched},
      {"start between -0.5 and 0 truncates to 0", box(0, 0, 0, 4, 2, 2), {1, 1, 1},
       {-0.7, -0.3, 0}, zvqStatusOk, box(0, 0, 0, 3, 2, 2)},
      {"empty on z only", box(0, 0, 0, 4, 4, 1), {1, 1, 0.2}, {0, 0, 0},
       zvqStatusWarnDegenerate, untouched},
      {"each axis its own factor and shift", box(2, 3, 4, 5, 6, 7), {2, 0.5, 3}, {0.3, -0.3, 1},
       zvqStatusOk, box(4, 1, 13, 10, 3, 21)},
      // A bound beyond the int32 range is clamped, never wrapped.
      {"huge factor clamps the end", box(0, 0, 0, 1, 1, 1), {1e12, 1, 1}, {0, 0, 0}, zvqStatusOk,
       box(0, 0, 0, INT_MAX, 1, 1)},
      {"huge shift is empty", box(0, 0, 0, 1, 1, 1), {1, 1, 1}, {1e300, 0, 0},
       zvqStatusWarnDegenerate, untouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZvqrVolumeBox out = untouched;
    EXPECT_EQ(c.status, q4_zvqrGetResizeCuboid(c.src, &out, c.f[0], c.f[1], c.f[2], c.s[0],
                                               c.s[1], c.s[2], zvqInterLinear));
    EXPECT_TRUE(sameBox(c.expect, out)) << str(out);
    ZvqrVolumeBox ref = untouched;
    // The reference is tied to the same worked values: the result equals the expected box and the
    // reference equals the result. This is what lets the random test below rely on the reference
    // alone.
    EXPECT_EQ(c.status, zrefn::cuboid(c.src, c.f, c.s, &ref));
    EXPECT_TRUE(sameBox(ref, out)) << str(ref) << " vs " << str(out);
  }
}

TEST(ResizeCuboid, MatchesReferenceOverRandomBoxes) {
  // The seed fixes the raw generator output, but the distribution's mapping and the evaluation
  // order of the arguments to box() depend on the toolchain. Identify a failing case by its
  // printed box, not by its iteration number.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> org(0, 40), ext(1, 30);
  const double factors[] = {0.1, 0.25, 0.5, 0.7, 1, 1.5, 2, 2.5, 3, 4, 10};
  // Shifts of 0.5 with whole factors hit exact ties, for example 1 * 2 + 0.5 = 2.5, where start
  // and end round in different directions. The large negative shift yields many empty results.
  const double shifts[] = {0, 0.3, -0.3, 0.5, -0.5, 2.25, -7.75};
  for (int n = 0; n < 2000; ++n) {
    const ZvqrVolumeBox src = box(org(rng), org(rng), org(rng), ext(rng), ext(rng), ext(rng));
    double f[3], s[3];
    for (int a = 0; a < 3; ++a) {
      f[a] = factors[rng() % std::size(factors)];
      s[a] = shifts[rng() % std::size(shifts)];
    }
    // Both sides start from the same sentinel, so a degenerate draw also fails if just one of them
    // writes its output.
    ZvqrVolumeBox out = box(-1, -1, -1, -1, -1, -1), ref = out;
    const ZvqStatusCode st = q4_zvqrGetResizeCuboid(src, &out, f[0], f[1], f[2], s[0], s[1], s[2],
                                                    zvqInterNearest);
    ASSERT_EQ(zrefn::cuboid(src, f, s, &ref), st) << str(src);
    ASSERT_TRUE(sameBox(ref, out)) << str(src) << ": " << str(ref) << " vs " << str(out);
  }
}

// A failing test decides before every later one; each row also carries all later faults.
TEST(ResizeCuboid, CheckOrder) {
  // The defaults form a valid call, so any failure status comes from the faults applied to it.
  struct Args {
    ZvqrVolumeBox src = box(0, 0, 0, 4, 4, 4);
    bool nullOut = false;
    double f[3] = {1, 1, 1}, s[3] = {0, 0, 0};
    int interpolation = zvqInterLinear;
  };
  struct Fault {
    const char* what;
    // Spoils one field of a valid call. No two rows touch the same field, so faults applied
    // together all stay in effect.
    std::function<void(Args&)> apply;
    ZvqStatusCode status;
  };
  // The row order is the expected order of the checks. Neighbouring rows with the same status do
  // not pin their order among themselves, only that of the status groups: pointer, sizes, factors
  // and shifts, interpolation, empty result. A new check needs its row at the matching place.
  const Fault faults[] = {
      {"null cuboid", [](Args& a) { a.nullOut = true; }, zvqStatusNullPointer},
      {"x < 0", [](Args& a) { a.src.x = -1; }, zvqStatusBadSize},
      {"width 0", [](Args& a) { a.src.width = 0; }, zvqStatusBadSize},
      {"y < 0", [](Args& a) { a.src.y = -1; }, zvqStatusBadSize},
      {"height < 0", [](Args& a) { a.src.height = -3; }, zvqStatusBadSize},
      {"z < 0", [](Args& a) { a.src.z = INT_MIN; }, zvqStatusBadSize},
      {"depth 0", [](Args& a) { a.src.depth = 0; }, zvqStatusBadSize},
      {"x factor 0", [](Args& a) { a.f[0] = 0; }, zvqStatusBadFactor},
      {"y factor NaN", [](Args& a) { a.f[1] = kNaN; }, zvqStatusBadFactor},
      {"z factor infinite", [](Args& a) { a.f[2] = kInf; }, zvqStatusBadFactor},
      {"x shift NaN", [](Args& a) { a.s[0] = kNaN; }, zvqStatusBadFactor},
      {"z shift -inf", [](Args& a) { a.s[2] = -kInf; }, zvqStatusBadFactor},
      {"interpolation 3", [](Args& a) { a.interpolation = 3; }, zvqStatusBadInterpolation},
      {"empty result", [](Args& a) { a.s[1] = -100; }, zvqStatusWarnDegenerate},
  };
  const int n = int(std::size(faults));
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(faults[i].what);
    Args a;
    // Applies row i and everything after it. The row "interpolation 3", for instance, also carries
    // the y shift of -100, so it passes only if the code is checked before the empty result is
    // found.
    for (int k = n - 1; k >= i; --k) faults[k].apply(a);
    ZvqrVolumeBox out = box(9, 9, 9, 9, 9, 9);
    EXPECT_EQ(faults[i].status,
              q4_zvqrGetResizeCuboid(a.src, a.nullOut ? nullptr : &out, a.f[0], a.f[1], a.f[2],
                                     a.s[0], a.s[1], a.s[2], a.interpolation));
    // Holds for the degenerate warning too: the output is left alone on every status in this
    // table.
    EXPECT_TRUE(sameBox(box(9, 9, 9, 9, 9, 9), out));
  }
  // An extent of 0 on its own.
  for (const ZvqrVolumeBox& src : {box(0, 0, 0, 0, 4, 4), box(0, 0, 0, 4, 0, 4), box(0, 0, 0, 4, 4, 0)}) {
    // In the table a zero width comes together with a negative y, which has the same status and
    // would hide a missing test for zero. Here zero is the only fault.
    ZvqrVolumeBox out = box(9, 9, 9, 9, 9, 9);
    EXPECT_EQ(zvqStatusBadSize, q4_zvqrGetResizeCuboid(src, &out, 1, 1, 1, 0, 0, 0, zvqInterLinear))
        << str(src);
    EXPECT_TRUE(sameBox(box(9, 9, 9, 9, 9, 9), out));
  }
}

TEST(ResizeCuboid, InterpolationCodes) {
  // Covers the gap at 3, values on both sides of the valid range, and valid codes combined with
  // the smooth-edge flag, which this call refuses.
  const int bad[] = {0, 3, 8, 16, -1, 1 | zvqInterSmoothEdge, 2 | zvqInterSmoothEdge};
  const int good[] = {1, 2, 4, 5, 6, 7};
  // Only the status matters in this test, so the box is never read.
  ZvqrVolumeBox out;
  for (int code : bad)
    EXPECT_EQ(zvqStatusBadInterpolation,
              q4_zvqrGetResizeCuboid(box(0, 0, 0, 2, 2, 2), &out, 1, 1, 1, 0, 0, 0, code))
        << code;
  for (int code : good)
    EXPECT_EQ(zvqStatusOk,
              q4_zvqrGetResizeCuboid(box(0, 0, 0, 2, 2, 2), &out, 1, 1, 1, 0, 0, 0, code))
        << code;
}

// ---- buffer size ----

TEST(ResizeBufSize, WorkedValuesAndThreadFactor) {
  struct Case {
    int W, H, D;
    int nearest, linear, cubic;
  } cases[] = {
      {10, 10, 10, 256, 7680, 26368},
      {100, 50, 20, 896, 59520, 190080},
      {1, 1, 1, 256, 2560, 7936},
  };
  // The source extents and both origins differ from those of the destination, yet the expected
  // sizes follow the destination extents alone.
  const ZvqrVolumeBox src = box(3, 4, 5, 1, 1, 1);
  // The reported size is multiplied by the thread count, so the per-thread values in the table
  // need a team of one.
  zt::ScopedThreads one(1);
  for (const auto& c : cases) {
    const ZvqrVolumeBox dst = box(7, 0, 2, c.W, c.H, c.D);
    // Codes 4 to 7 share one size, which is why other tests here take a single cubic code for all
    // of them.
    const int expect[] = {c.nearest, c.linear, c.cubic, c.cubic, c.cubic, c.cubic};
    const int codes[] = {1, 2, 4, 5, 6, 7};
    for (int k = 0; k < 6; ++k) {
      int size = -1;
      EXPECT_EQ(zvqStatusOk, q4_zvqrResizeGetBufSize(src, dst, 1, codes[k], &size));
      EXPECT_EQ(expect[k], size) << c.W << "x" << c.H << "x" << c.D << " code " << codes[k];
    }
  }
  // 7680 is the linear size for 10 x 10 x 10 from the table, so three threads must report 23040.
  for (int threads : {2, 3, 7}) {
    zt::ScopedThreads t(threads);
    int size = -1;
    EXPECT_EQ(zvqStatusOk, q4_zvqrResizeGetBufSize(src, box(0, 0, 0, 10, 10, 10), 1, 2, &size));
    EXPECT_EQ(7680 * threads, size);
  }
}

TEST(ResizeBufSize, MatchesFormulaOverExtents) {
  zt::ScopedThreads one(1);
  // The values sit on both sides of 16 and 64, where padding to 64 bytes changes step: 16
  // four-byte values fill one such block exactly and 17 need a second.
  const int ext[] = {1, 2, 15, 16, 17, 63, 64, 65, 100, 129, 1000};
  for (int W : ext)
    for (int H : ext)
      for (int D : {1, 17, 64, 300})
        for (int code : {1, 2, 6}) {
          int size = -1;
          ASSERT_EQ(zvqStatusOk,
                    q4_zvqrResizeGetBufSize(box(0, 0, 0, 1, 1, 1), box(0, 0, 0, W, H, D), 1,
                                            code, &size));
          ASSERT_EQ(zrefn::bufSize(W, H, D, code), size) << W << " " << H << " " << D;
        }
}

TEST(ResizeBufSize, CheckOrderAndNothingWritten) {
  struct Args {
    // A valid call again. The interpolation is cubic, so the last row has to replace a good code
    // with a bad one.
    ZvqrVolumeBox src = box(0, 0, 0, 4, 4, 4), dst = box(0, 0, 0, 4, 4, 4);
    int channels = 1, interpolation = zvqInterCubicBC;
    bool nullSize = false;
  };
  struct Fault {
    const char* what;
    std::function<void(Args&)> apply;
    ZvqStatusCode status;
  };
  // The row order is the expected check order here too: pointer, both boxes, channels,
  // interpolation. Destination origins are validated although they do not affect the size.
  const Fault faults[] = {
      {"null size", [](Args& a) { a.nullSize = true; }, zvqStatusNullPointer},
      {"src x < 0", [](Args& a) { a.src.x = -1; }, zvqStatusBadSize},
      {"src height 0", [](Args& a) { a.src.height = 0; }, zvqStatusBadSize},
      {"src depth < 0", [](Args& a) { a.src.depth = -1; }, zvqStatusBadSize},
      {"dst x < 0 (only extents enter the size)", [](Args& a) { a.dst.x = -1; },
       zvqStatusBadSize},
      {"dst width 0", [](Args& a) { a.dst.width = 0; }, zvqStatusBadSize},
      {"dst z < 0", [](Args& a) { a.dst.z = -5; }, zvqStatusBadSize},
      {"three channels", [](Args& a) { a.channels = 3; }, zvqStatusBadChannelCount},
      {"interpolation 1 | smooth edge",
       [](Args& a) { a.interpolation = 1 | zvqInterSmoothEdge; }, zvqStatusBadInterpolation},
  };
  const int n = int(std::size(faults));
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(faults[i].what);
    Args a;
    // Later faults are present as well, so "three channels" passes only if the channel count is
    // checked before the interpolation code.
    for (int k = n - 1; k >= i; --k) faults[k].apply(a);
    int size = 12345;
    EXPECT_EQ(faults[i].status,
              q4_zvqrResizeGetBufSize(a.src, a.dst, a.channels, a.interpolation,
                                      a.nullSize ? nullptr : &size));
    EXPECT_EQ(12345, size);
  }
  // An extent of 0 on its own, in either box.
  const ZvqrVolumeBox good = box(0, 0, 0, 4, 4, 4);
  for (const ZvqrVolumeBox& zero : {box(0, 0, 0, 0, 4, 4), box(0, 0, 0, 4, 0, 4), box(0, 0, 0, 4, 4, 0)}) {
    // One variable serves both calls, so the final comparison fails if either of them writes.
    int size = 12345;
    EXPECT_EQ(zvqStatusBadSize, q4_zvqrResizeGetBufSize(zero, good, 1, zvqInterLinear, &size)) << str(zero);
    EXPECT_EQ(zvqStatusBadSize, q4_zvqrResizeGetBufSize(good, zero, 1, zvqInterLinear, &size)) << str(zero);
    EXPECT_EQ(12345, size);
  }
}

// Sizes that leave the int32 result are refused instead of wrapping.
TEST(ResizeBufSize, TooLargeIsBadSize) {
  zt::ScopedThreads one(1);
  // A sentinel for the refused calls. The successful calls below overwrite it.
  int size = 777;
  // 50000 * 50000 is 2.5e9 elements, already above INT_MAX at 2147483647. The nearest kind of the
  // same box still fits, so the limit must apply to the computed size and not to the extents.
  EXPECT_EQ(zvqStatusBadSize, q4_zvqrResizeGetBufSize(box(0, 0, 0, 1, 1, 1),
                                                      box(0, 0, 0, 50000, 50000, 1), 1, 2, &size));
  EXPECT_EQ(777, size);
  EXPECT_EQ(zvqStatusOk, q4_zvqrResizeGetBufSize(box(0, 0, 0, 1, 1, 1),
                                                 box(0, 0, 0, 50000, 50000, 1), 1, 1, &size));
  // Fits for one thread, not for two.
  const ZvqrVolumeBox big = box(0, 0, 0, 16000, 10000, 1);
  const int64_t one1 = zrefn::bufSize(16000, 10000, 1, 2);
  // These two asserts guard the premise of the test. If the size formula changes so that this box
  // no longer crosses the limit between one and two threads, the test stops here and needs another
  // box.
  ASSERT_LT(one1, int64_t(INT_MAX));
  ASSERT_GT(2 * one1, int64_t(INT_MAX));
  EXPECT_EQ(zvqStatusOk, q4_zvqrResizeGetBufSize(box(0, 0, 0, 1, 1, 1), big, 1, 2, &size));
  EXPECT_EQ(one1, size);
  zt::ScopedThreads two(2);
  // The call before succeeded and stored a real size, so the sentinel must be set again.
  size = 777;
  EXPECT_EQ(zvqStatusBadSize, q4_zvqrResizeGetBufSize(box(0, 0, 0, 1, 1, 1), big, 1, 2, &size));
  EXPECT_EQ(777, size);
  // Extents at the int32 limit: the slice term alone would wrap 64 bits.
  for (int code : {1, 2, 4}) {
    EXPECT_EQ(zvqStatusBadSize,
              q4_zvqrResizeGetBufSize(box(0, 0, 0, 1, 1, 1),
                                      box(0, 0, 0, INT_MAX, INT_MAX, INT_MAX), 1, code, &size))
        << code;
    EXPECT_EQ(777, size);
  }
  // The largest team: a share that fits alone, not times the team.
  const int most = zt::maxThreadCount();
  zt::ScopedThreads many(most);
  const int64_t share = zrefn::bufSize(3000, 3000, 1, 2);
  // The share stays below half the limit, so the refusal must come from multiplying by the team.
  // The second assert needs a large enough maximum team.
  ASSERT_LT(share, int64_t(INT_MAX) / 2);
  ASSERT_GT(share * most, int64_t(INT_MAX));
  EXPECT_EQ(zvqStatusBadSize, q4_zvqrResizeGetBufSize(box(0, 0, 0, 1, 1, 1),
                                                      box(0, 0, 0, 3000, 3000, 1), 1, 2, &size));
  EXPECT_EQ(777, size);
}

// Every array of every driver layout lies inside the reported size, for any start alignment,
// at the alignment the passes rely on.
TEST(ResizeLayout, FitsTheReportedSizeAligned) {
  const int ext[] = {1, 2, 3, 7, 16, 33, 63, 64, 65, 130};
  // Code 4 stands for all cubic kinds, whose reported sizes are equal.
  for (int code : {1, 2, 4}) {
    for (int elem : {1, 2, 4}) {
      for (int W : ext)
        for (int H : ext)
          for (int D : {1, 5, 64}) {
            // The size is computed without the start address, the inner extents or the element
            // size, so one value has to cover every combination in the loops below.
            const int64_t size = zrefn::bufSize(W, H, D, code);
            for (int innerW : {0, W / 2, W})
              for (int innerH : {0, H - 1, H})
                for (uintptr_t base = 0; base < 64; base += 3) {
                  const ownrResizeLayout L =
                      ownrResizeMakeLayout(base, W, H, D, innerW, innerH, code, elem);
                  // The size must include room for alignment padding: a base of 3 loses 61 bytes
                  // before the first 64-byte boundary, a base of 0 loses none.
                  ASSERT_LE(L.end, size) << code << " " << elem << " " << W << "x" << H << "x"
                                         << D << " inner " << innerW << "x" << innerH;
                  auto aligned = [&](ptrdiff_t off, unsigned a) {
                    // Alignment is a property of the address, not of the offset: with base 3,
                    // offset 13 is aligned to 16 and offset 16 is not.
                    return ((base + uintptr_t(off)) % a) == 0;
                  };
                  ASSERT_TRUE(aligned(L.colTab, 16) && aligned(L.rowTab, 16) &&
                              aligned(L.planeTab, 16));
                  ASSERT_GE(L.colTab, 0);
                  // For nearest only the three index tables are checked. The fraction, row, slice
                  // and border fields matter for the interpolating kinds.
                  if (code == 1) continue;
                  ASSERT_TRUE(aligned(L.xFrac, 64) && aligned(L.yFrac, 64) &&
                              aligned(L.zFrac, 64));
                  // Linear blends two neighbours per axis and cubic four, so only that many
                  // entries of the per-slot arrays are checked.
                  const int slots = code == 2 ? 2 : 4;
                  for (int k = 0; k < slots; ++k)
                    ASSERT_TRUE(aligned(L.rowBuf[k], 64) && aligned(L.slice[k], 64) &&
                                aligned(L.border[k], 64));
                  // A lower bound only: room for one full row or one full column, not for the
                  // whole border of a large upscale.
                  ASSERT_GE(L.borderRoom, std::max(W, H));
                  // With an aligned slice start, a stride that is a multiple of 64 keeps every
                  // further row of the slice aligned too.
                  ASSERT_EQ(0, L.sliceStride % 64);
                  ASSERT_GE(L.sliceStride, innerW);
                  // The weight tables are checked for cubic only. Their alignments differ: 16 for
                  // x, 64 for y and z.
                  if (code != 2) {
                    ASSERT_TRUE(aligned(L.xWts, 16) && aligned(L.yWts, 64) &&
                                aligned(L.zWts, 64));
                  }
                }
          }
    }
  }
}

// ---- destination box ----

struct BoxCase {
  const char* what;
  ZvqrVolumeSize vol;
  ZvqrVolumeBox src, dst;
  double f[3], s[3];
};

TEST(ResizePrelude, GeometryMatchesReference) {
  // The source box is cut to the volume before mapping: box(4, 2, 1, 50, 50, 50) in a 10 x 8 x 6
  // volume leaves 6 x 6 x 5. In the row with factor 1e15 the large terms cancel: the start maps to
  // 1e15 - 1e15 - 5 = -5, while the end lies near 2e15 and must be limited before it becomes an
  // int.
  const BoxCase cases[] = {
      {"identity", {10, 10, 10}, box(0, 0, 0, 10, 10, 10), box(0, 0, 0, 10, 10, 10), {1, 1, 1},
       {0, 0, 0}},
      {"source box clipped to the volume", {10, 8, 6}, box(4, 2, 1, 50, 50, 50),
       box(0, 0, 0, 100, 100, 100), {2, 3, 0.5}, {0.3, -0.3, 0}},
      {"box clipped by dstVoi", {10, 10, 10}, box(0, 0, 0, 10, 10, 10), box(3, 4, 5, 6, 7, 8),
       {2, 2, 2}, {0, 0, 0}},
      {"exact halves", {5, 5, 5}, box(1, 1, 1, 2, 2, 2), box(0, 0, 0, 20, 20, 20),
       {2.5, 2.5, 2.5}, {0, 0, 0}},
      {"downscale with shifts", {17, 17, 17}, box(1, 2, 3, 14, 13, 12), box(1, 1, 1, 30, 30, 30),
       {0.25, 0.7, 0.5}, {-0.3, 0.3, 0.3}},
      {"the rounding slack of a tiny factor", {1, 1, 1}, box(0, 0, 0, 1, 1, 1),
       box(0, 0, 0, 4, 4, 4), {1e-12, 1, 1}, {0.5, 0, 0}},
      // Without clamping, these bounds would leave the int32 range.
      {"huge factor", {3, 3, 3}, box(0, 0, 0, 3, 3, 3), box(2, 0, 0, 40, 3, 3), {1e12, 1, 1},
       {0, 0, 0}},
      {"huge negative shift with huge factor", {3, 3, 3}, box(1, 0, 0, 2, 3, 3),
       box(0, 0, 0, 40, 3, 3), {1e15, 1, 1}, {-1e15 - 5, 0, 0}},
      {"degenerate: huge shift", {3, 3, 3}, box(0, 0, 0, 3, 3, 3), box(0, 0, 0, 40, 3, 3),
       {1, 1, 1}, {1e300, 0, 0}},
      {"degenerate: huge negative shift", {3, 3, 3}, box(0, 0, 0, 3, 3, 3),
       box(0, 0, 0, 40, 3, 3), {1, 1, 1}, {0, -1e300, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ownrResizeGeometry g{};
    // A single byte serves as source, destination and buffer. The prelude may test these pointers
    // for null but has no pixels to read or write behind them.
    uint8_t dummy = 0;
    const ZvqStatusCode st = q4_ownrPreludeToResize(
        &dummy, c.vol.width, c.vol.height, c.vol.depth, c.src.x, c.src.y, c.src.z, c.src.width,
        c.src.height, c.src.depth, &dummy, c.dst.x, c.dst.y, c.dst.z, c.dst.width, c.dst.height,
        c.dst.depth, c.f[0], c.f[1], c.f[2], c.s[0], c.s[1], c.s[2], 2, &dummy, &g);
    ZvqrVolumeBox ref{};
    // The status is compared for degenerate rows as well. Their geometry is not, since only a
    // successful call promises one.
    ASSERT_EQ(zrefn::box(c.vol, c.src, c.dst, c.f, c.s, &ref), st);
    if (st != zvqStatusOk) continue;
    EXPECT_TRUE(sameBox(ref, box(g.xStart, g.yStart, g.zStart, g.width, g.height, g.depth)))
        << str(ref);
    // The ends are exclusive, so start and extent have to change together when a box is clipped.
    EXPECT_EQ(g.xEnd, g.xStart + g.width);
    EXPECT_EQ(g.yEnd, g.yStart + g.height);
    EXPECT_EQ(g.zEnd, g.zStart + g.depth);
    EXPECT_GT(g.width, 0);
    EXPECT_GE(g.xStart, c.dst.x);
    // The sum is widened first so that it cannot overflow int for a destination box near the
    // limit.
    EXPECT_LE(int64_t(g.xEnd), int64_t(c.dst.x) + c.dst.width);
    for (int a = 0; a < 3; ++a) {
      const double inv[3] = {g.xInvFactor, g.yInvFactor, g.zInvFactor};
      const double off[3] = {g.xOffset, g.yOffset, g.zOffset};
      // Compared exactly, with no tolerance: a reciprocal that is one rounding step off would
      // shift source positions and break bit-for-bit results.
      EXPECT_EQ(1.0 / c.f[a], inv[a]);
      // Inverse factor and offset undo the forward mapping. With factor 2 and shift 0.3 they are
      // 0.5 and -0.15, so destination 8 maps to 3.85, and 3.85 * 2 + 0.3 is 8 again.
      EXPECT_EQ((0.0 - c.s[a]) / c.f[a], off[a]);
    }
  }
}

}  // namespace
