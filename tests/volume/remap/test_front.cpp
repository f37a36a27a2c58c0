// Remap implementations: the checks in their order, the one-plane hand-over, the clipped box,
// the lowered code and the plane split.
#include <gtest/gtest.h>

#include <functional>

#include "bits.h"
#include "core_hooks.h"
#include "fixture.h"

namespace {

using rm::Maps;
using rm::PVolume;

// Holds no state of its own; it lets each TYPED_TEST below run once for uint8_t, uint16_t and
// float. The element type then selects the callRemap overload, so a new type needs an overload as
// well as an entry in Types.
template <class T>
class RemapFront : public ::testing::Test {};
using Types = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(RemapFront, Types);

// Compares whole planes, row padding included, so a write past the width of a row counts as a
// difference just like a wrong voxel.
template <class T>
bool same(const PVolume<T>& a, const PVolume<T>& b) {
  return a.planes == b.planes;
}

// Arguments of one call, each of which a rule below can spoil.
struct Args {
  // Each flag makes call() pass nullptr in place of that pointer list; the volumes themselves stay
  // intact.
  bool nullSrc = false, nullDst = false, nullX = false, nullY = false, nullZ = false;
  // The defaults form a valid call on a 6 x 5 x 4 source, with a box covering all of it and a 3 x
  // 2 x 2 destination. A rule can therefore spoil one field and leave the rest acceptable. Tests
  // that use Args must build volumes and maps to match.
  ZvqrVolumeSize src{6, 5, 4};
  ZvqrVolumeBox voi{0, 0, 0, 6, 5, 4};
  ZvqrVolumeSize dst{3, 2, 2};
  // Only values of 0 or more replace the source's step, so a row step of 0 can be tested but a
  // negative one cannot be passed this way.
  int step = -1;  // -1: the source's own
  int code = zvqInterLinear;
};

// Sizes, box and code come from the Args, not from the volumes, so a rule can announce a size the
// buffers do not have. The map and destination steps still come from the real objects.
template <class T>
ZvqStatusCode call(const Args& a, const PVolume<T>& src, const Maps& m, PVolume<T>& dst) {
  return rm::callRemap(a.nullSrc ? nullptr : src.in.data(), a.src, a.step >= 0 ? a.step : src.stepBytes(),
                       a.voi, a.nullX ? nullptr : m.x.in.data(), a.nullY ? nullptr : m.y.in.data(),
                       a.nullZ ? nullptr : m.z.in.data(), m.x.stepBytes(),
                       a.nullDst ? nullptr : dst.out.data(), dst.stepBytes(), a.dst, a.code);
}

// Every rule with all later rules broken too: the first one decides, and nothing is written.
TYPED_TEST(RemapFront, CheckOrder) {
  using T = TypeParam;
  PVolume<T> src(6, 5, 4, T(9));
  // Maps start at zero, so every point addresses voxel (0, 0, 0), which is inside the default box.
  // A call that got past the checks would have something to write, and the comparison with the
  // untouched copy would show it.
  Maps m(3, 2, 2);
  // The table order is the expected order of the checks. The status changes twice on the way down,
  // from null pointer to bad size and then to bad interpolation. For example, "destination depth
  // 0" runs with code 3 set as well and must still report the size. Each rule spoils a different
  // field, so applying later rules first does not undo any of them.
  const std::vector<rm::CheckRule<Args>> rules = {
      {"null source", [](Args& a) { a.nullSrc = true; }, zvqStatusNullPointer},
      {"null destination", [](Args& a) { a.nullDst = true; }, zvqStatusNullPointer},
      {"null x map", [](Args& a) { a.nullX = true; }, zvqStatusNullPointer},
      {"null y map", [](Args& a) { a.nullY = true; }, zvqStatusNullPointer},
      {"null z map", [](Args& a) { a.nullZ = true; }, zvqStatusNullPointer},
      {"source width 0", [](Args& a) { a.src.width = 0; }, zvqStatusBadSize},
      {"source height < 0", [](Args& a) { a.src.height = -3; }, zvqStatusBadSize},
      {"source depth 0", [](Args& a) { a.src.depth = 0; }, zvqStatusBadSize},
      {"srcVoi x < 0", [](Args& a) { a.voi.x = -1; }, zvqStatusBadSize},
      {"srcVoi width 0", [](Args& a) { a.voi.width = 0; }, zvqStatusBadSize},
      {"srcVoi y < 0", [](Args& a) { a.voi.y = -1; }, zvqStatusBadSize},
      {"srcVoi height < 0", [](Args& a) { a.voi.height = -5; }, zvqStatusBadSize},
      {"srcVoi z < 0", [](Args& a) { a.voi.z = -2; }, zvqStatusBadSize},
      {"srcVoi depth 0", [](Args& a) { a.voi.depth = 0; }, zvqStatusBadSize},
      {"destination width 0", [](Args& a) { a.dst.width = 0; }, zvqStatusBadSize},
      {"destination height < 0", [](Args& a) { a.dst.height = -1; }, zvqStatusBadSize},
      {"destination depth 0", [](Args& a) { a.dst.depth = 0; }, zvqStatusBadSize},
      {"code 3", [](Args& a) { a.code = 3; }, zvqStatusBadInterpolation},
  };
  rm::runChecksInOrder(rules, [&](const Args& a, ZvqStatusCode status) {
    PVolume<T> dst(3, 2, 2, rm::sentinel<T>());
    // Copying a PVolume copies its pointer lists as they are, so before.in and before.out still
    // point into dst. Only before.planes is a separate snapshot; use the copy through planes or
    // at(), not as an argument of a remap.
    const PVolume<T> before = dst;
    EXPECT_EQ(status, call(a, src, m, dst));
    EXPECT_TRUE(same(before, dst));
  });
  // Codes are whole words: the 2D smooth-edge flag or any other bit makes them unknown.
  for (int code : {0, 3, 8, 16, -1, int(zvqInterSmoothEdge) | 1, 0x100 | 2}) {
    SCOPED_TRACE(code);
    Args a;
    a.code = code;
    PVolume<T> dst(3, 2, 2, rm::sentinel<T>());
    EXPECT_EQ(zvqStatusBadInterpolation, call(a, src, m, dst));
  }
}

// Origins outside the volume warn after the hand-over test; nothing is written.
TYPED_TEST(RemapFront, OriginOutsideTheVolume) {
  using T = TypeParam;
  PVolume<T> src(6, 5, 4, T(9));
  Maps m(3, 2, 2);
  // The first three boxes start exactly at the size of one axis, the first position past the end:
  // x = 6 for a width of 6. Their sides of 1 pass the size checks, so only the origin can cause
  // the warning.
  for (ZvqrVolumeBox voi : {ZvqrVolumeBox{6, 0, 0, 1, 1, 1}, ZvqrVolumeBox{0, 5, 0, 1, 1, 1},
                            ZvqrVolumeBox{0, 0, 4, 1, 1, 1}, ZvqrVolumeBox{99, 99, 99, 1, 1, 1}}) {
    Args a;
    a.voi = voi;
    PVolume<T> dst(3, 2, 2, rm::sentinel<T>());
    const PVolume<T> before = dst;
    EXPECT_EQ(zvqStatusWarnVoiOutside, call(a, src, m, dst));
    EXPECT_TRUE(same(before, dst));
  }
}

// A one-plane source goes to the 2D remap before the origin test, the clipping and any row-step
// test: its statuses come back unchanged, it fills plane 0 alone and reads no z map. The depth
// checks still come first.
TYPED_TEST(RemapFront, OnePlaneHandOver) {
  using T = TypeParam;
  PVolume<T> src(6, 5, 1, T(0));
  rm::fillRandom(src, 7);
  Maps m(3, 2, 2);
  // Destination (i, j) reads source (i + 1, j + 2). Whole coordinates make trilinear and nearest
  // return the same source voxel, so one expected result serves both codes. The z value of 50 lies
  // far outside the single plane and would leave the voxels unwritten if it were used.
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) m.set(i, j, k, float(i + 1), float(j + 2), 50.0f);
  struct Case {
    const char* what;
    std::function<void(Args&)> apply;
    ZvqStatusCode status;
  };
  // Several rows differ from what a deeper source gives: codes 5 and 7 are refused, row step 0 is
  // an error, and an outside x origin returns the Roi warning instead of the Voi one.
  const Case cases[] = {
      {"trilinear", [](Args&) {}, zvqStatusOk},
      {"nearest", [](Args& a) { a.code = zvqInterNearest; }, zvqStatusOk},
      {"code 5", [](Args& a) { a.code = zvqInterCubicBSpline; }, zvqStatusBadInterpolation},
      {"code 7", [](Args& a) { a.code = zvqInterCubicBC; }, zvqStatusBadInterpolation},
      {"srcVoi z = 3", [](Args& a) { a.voi.z = 3; }, zvqStatusOk},
      {"srcVoi x beyond the width", [](Args& a) { a.voi.x = 40; }, zvqStatusWarnRoiOutside},
      {"row step 0", [](Args& a) { a.step = 0; }, zvqStatusBadStep},
      {"destination depth 0", [](Args& a) { a.dst.depth = 0; }, zvqStatusBadSize},
      {"srcVoi depth 0", [](Args& a) { a.voi.depth = 0; }, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Args a;
    // The depths are set before apply() so that the "srcVoi depth 0" case can overwrite its own.
    a.src.depth = 1;
    a.voi.depth = 1;
    c.apply(a);
    PVolume<T> dst(3, 2, 2, rm::sentinel<T>());
    PVolume<T> want = dst;
    // On success only the 3 x 2 voxels of plane 0 change; plane 1 and all padding keep the
    // sentinel. With any other status, want stays entirely sentinel.
    if (c.status == zvqStatusOk)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) want.at(i, j, 0) = src.at(i + 1, j + 2, 0);
    EXPECT_EQ(c.status, call(a, src, m, dst));
    EXPECT_TRUE(same(want, dst));
  }
}

// Runs one remap of a 1-voxel-per-point map and returns the destination values.
template <class T>
std::vector<T> remapPoints(const PVolume<T>& src, ZvqrVolumeBox voi, int code,
                           const std::vector<std::array<float, 3>>& pts) {
  // One destination column per point, repeated on two planes with the same coordinates, so that
  // both planes must come out equal.
  Maps m(int(pts.size()), 1, 2);
  for (int k = 0; k < 2; ++k)
    for (size_t i = 0; i < pts.size(); ++i) m.set(int(i), 0, k, pts[i][0], pts[i][1], pts[i][2]);
  // A point outside the box leaves its sentinel in place, which is how callers recognise a skipped
  // point.
  PVolume<T> dst(int(pts.size()), 1, 2, rm::sentinel<T>());
  // EXPECT is needed here because the fatal ASSERT macros return without a value and do not
  // compile in a function that returns one.
  EXPECT_EQ(zvqStatusOk, rm::callRemap(src.in.data(), src.size(), src.stepBytes(), voi, m.x.in.data(),
                                       m.y.in.data(), m.z.in.data(), m.x.stepBytes(),
                                       dst.out.data(), dst.stepBytes(), dst.size(), code));
  EXPECT_TRUE(dst.planes[0] == dst.planes[1]);
  // Drops the row padding so that result i belongs to point i.
  return std::vector<T>(dst.planes[0].begin(), dst.planes[0].begin() + long(pts.size()));
}

// A box at x = width - 1 is one column wide however wide srcVoi says it is.
TYPED_TEST(RemapFront, ClipsTheBoxToTheVolume) {
  using T = TypeParam;
  PVolume<T> src(100, 4, 3, T(0));
  rm::fillRandom(src, 1);
  // The box would end at 99 + 100 = 199 and is cut to column 99. The point at 98.6 would round to
  // 99, yet it must stay unwritten: the bounds apply to the coordinate before rounding.
  const auto got = remapPoints(src, {99, 0, 0, 100, 4, 3}, zvqInterNearest,
                               {{99, 1, 1}, {98.6f, 1, 1}, {98, 2, 2}, {100, 1, 1}});
  EXPECT_TRUE(got[0] == src.at(99, 1, 1));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(zt::isSentinel(got[size_t(i)])) << i;
}

// A two-plane source with row step 0 reads row 0 for every y.
TYPED_TEST(RemapFront, RowStepZeroOnTwoPlanes) {
  using T = TypeParam;
  PVolume<T> src(5, 4, 2, T(0));
  rm::fillRandom(src, 2);
  const auto zero = [&] {
    Maps m(2, 1, 2);
    // The points ask for rows 2 and 3, but with a step of 0 bytes each row starts at the same
    // address. Row 0 of planes 1 and 0 is therefore expected below, while x and z still count.
    for (int k = 0; k < 2; ++k) m.set(0, 0, k, 3, 2, 1), m.set(1, 0, k, 1, 3, 0);
    PVolume<T> dst(2, 1, 2, rm::sentinel<T>());
    EXPECT_EQ(zvqStatusOk, rm::callRemap(src.in.data(), src.size(), 0, {0, 0, 0, 5, 4, 2},
                                         m.x.in.data(), m.y.in.data(), m.z.in.data(),
                                         m.x.stepBytes(), dst.out.data(), dst.stepBytes(),
                                         dst.size(), zvqInterNearest));
    return dst;
  }();
  EXPECT_TRUE(zero.at(0, 0, 0) == src.at(3, 0, 1));
  EXPECT_TRUE(zero.at(1, 0, 0) == src.at(1, 0, 0));
}

// The code is lowered by the whole volume's sides, never by the box; told apart through the
// reference of each kind.
TEST(RemapLowering, ByTheVolumeNotTheBox) {
  // Here runs is the kind that must execute and not_ is one it must not be confused with. In the
  // last case the box is only 2 wide on each axis, but the 100-voxel sides keep code 6.
  struct Case {
    const char* what;
    ZvqrVolumeSize size;
    ZvqrVolumeBox voi;
    int code, runs, not_;
  } cases[] = {
      {"3 x 100 x 100, Catmull-Rom -> trilinear", {3, 100, 100}, {0, 0, 0, 3, 100, 100}, 6, 2, 6},
      {"100 x 3 x 100, B-spline -> trilinear", {100, 3, 100}, {0, 0, 0, 100, 3, 100}, 5, 2, 5},
      {"1 x 100 x 100, Catmull-Rom -> nearest", {1, 100, 100}, {0, 0, 0, 1, 100, 100}, 6, 1, 2},
      {"100 x 1 x 100, trilinear -> nearest", {100, 1, 100}, {0, 0, 0, 100, 1, 100}, 2, 1, 2},
      {"2 x 2 x 2 box in 100^3 keeps Catmull-Rom", {100, 100, 100}, {40, 50, 60, 2, 2, 2}, 6, 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PVolume<float> src(c.size.width, c.size.height, c.size.depth, 0, 0);
    rm::fillRandom(src, 4);
    const zref::Volume<float> dense = src.dense();
    // The reference takes inclusive upper bounds, hence the - 1 after clipping: an origin of 40
    // with width 2 ends at 41.
    const zref::RemapBox box{c.voi.x, c.voi.y, c.voi.z,
                             std::min(c.voi.x + c.voi.width, c.size.width) - 1,
                             std::min(c.voi.y + c.voi.height, c.size.height) - 1,
                             std::min(c.voi.z + c.voi.depth, c.size.depth) - 1};
    std::vector<std::array<float, 3>> pts;
    // An axis with a single column or row gets no fraction, since any offset would leave the box.
    // Every case has more than one plane, so z needs no such test; its offsets of 0.15 to 0.35
    // stay below one half.
    for (float f : {0.3f, 0.45f, 0.7f})
      pts.push_back({float(box.x0) + (box.x1 > box.x0 ? f : 0), float(box.y0) + (box.y1 > box.y0 ? f : 0),
                     float(box.z0) + f * 0.5f});
    const auto got = remapPoints(src, c.voi, c.code, pts);
    // Matching the expected kind proves nothing if the other kind gives the same numbers, so at
    // least one point must tell them apart.
    bool differs = false;
    for (size_t i = 0; i < pts.size(); ++i) {
      float want = 0, other = 0;
      ASSERT_TRUE(zref::ref_volume_voxel(dense, box, c.runs, pts[i][0], pts[i][1], pts[i][2], &want));
      ASSERT_TRUE(zref::ref_volume_voxel(dense, box, c.not_, pts[i][0], pts[i][1], pts[i][2], &other));
      ZT_EXPECT_BITS_EQ(want, got[i]);
      differs |= !zt::sameBits(want, other);
    }
    EXPECT_TRUE(differs) << "the two kinds agree on these points";
  }
}

// The B-spline and BC codes run on a source of two or more planes.
TYPED_TEST(RemapFront, SmoothingCubicsOnTwoPlanes) {
  using T = TypeParam;
  PVolume<T> src(8, 8, 4, T(0));
  rm::fillRandom(src, 6);
  const zref::Volume<T> dense = src.dense();
  for (int code : {5, 7}) {
    // The second point sits on the last row and plane, y = 7 and z = 3, where a cubic
    // neighbourhood reaches past the volume.
    const std::vector<std::array<float, 3>> pts = {{3.3f, 4.6f, 1.2f}, {0.5f, 7, 3}};
    const auto got = remapPoints(src, {0, 0, 0, 8, 8, 4}, code, pts);
    for (size_t i = 0; i < pts.size(); ++i) {
      T want{};
      ASSERT_TRUE(zref::ref_volume_voxel(dense, {0, 0, 0, 7, 7, 3}, code, pts[i][0], pts[i][1],
                                        pts[i][2], &want));
      EXPECT_TRUE(std::memcmp(&want, &got[i], sizeof(T)) == 0) << code;
    }
  }
}

// ---- plane split ----

TEST(RemapSplit, WhenItSplits) {
  // All three sides must reach 16; one side of 15 prevents the split however large the others are.
  // With a single thread, even 200 on each side does not split.
  zt::ScopedThreads threads(8);
  EXPECT_TRUE(ownrSplitsPlanes(16, 16, 16));
  EXPECT_FALSE(ownrSplitsPlanes(15, 200, 200));
  EXPECT_FALSE(ownrSplitsPlanes(200, 15, 200));
  EXPECT_FALSE(ownrSplitsPlanes(200, 200, 15));
  zt::ScopedThreads one(1);
  EXPECT_FALSE(ownrSplitsPlanes(200, 200, 200));
}

// Each thread gets planes / n planes starting at t times that number, and the last thread also
// takes the whole remainder. For 17 planes on 4 threads that is 4, 4, 4 and 5.
TEST(RemapSplit, Shares) {
  struct Case {
    int planes, n;
    std::vector<std::pair<int, int>> shares;  // first, count per thread
  } cases[] = {
      {16, 4, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
      {17, 4, {{0, 4}, {4, 4}, {8, 4}, {12, 5}}},
      {20, 32, {}},
      {5, 1, {{0, 5}}},
  };
  // With 20 planes on 32 threads the quotient is 0, so threads 0 to 30 get nothing and thread 31
  // takes all 20. The index ties this to the third row of the table.
  cases[2].shares.assign(31, {0, 0});
  cases[2].shares.push_back({0, 20});
  for (const Case& c : cases)
    for (int t = 0; t < c.n; ++t) {
      const ownrPlaneShare s = ownrPlaneShareOf(t, c.n, c.planes / c.n, c.planes % c.n);
      EXPECT_EQ(c.shares[size_t(t)].first, s.first) << c.planes << "/" << c.n << " thread " << t;
      EXPECT_EQ(c.shares[size_t(t)].second, s.count) << c.planes << "/" << c.n << " thread " << t;
    }
}

template <class T>
void parCall(const PVolume<T>& s, PVolume<T>& d, const Maps& m, ownrVoiBounds b, int code) {
  // The source step goes to the _par functions in elements, unlike the destination and map steps,
  // which are in bytes, and unlike the public call. A 20-wide uint16_t source with 3 spare
  // elements passes 23 here, not 46.
  const int step = s.stride;
  if constexpr (std::is_same_v<T, uint8_t>)
    q4_zvqrRemap_8u_C1PV_par(s.in.data(), d.out.data(), step, d.stepBytes(), m.x.in.data(),
                             m.y.in.data(), m.z.in.data(), m.x.stepBytes(), b, d.w, d.h, d.d,
                             ownrRemapInter.row8u[code]);
  else if constexpr (std::is_same_v<T, uint16_t>)
    q4_zvqrRemap_16u_C1PV_par(s.in.data(), d.out.data(), step, d.stepBytes(), m.x.in.data(),
                              m.y.in.data(), m.z.in.data(), m.x.stepBytes(), b, d.w, d.h, d.d,
                              ownrRemapInter.row16u[code]);
  else
    q4_zvqrRemap_32f_C1PV_par(s.in.data(), d.out.data(), step, d.stepBytes(), m.x.in.data(),
                              m.y.in.data(), m.z.in.data(), m.x.stepBytes(), b, d.w, d.h, d.d,
                              ownrRemapInter.row32f[code]);
}

// Threaded runs equal the serial one bit for bit, whatever the team and the remainder; a
// team of one runs the region body directly.
TYPED_TEST(RemapFront, ThreadedEqualsSerial) {
  using T = TypeParam;
  PVolume<T> src(20, 18, 17, T(0));
  rm::fillRandom(src, 8);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u{-1.0f, 20.0f};
  // A 16 x 16 destination with at least 16 planes just reaches the size for splitting. The depths
  // give both even and uneven shares, and 32 threads exceed every depth, so one thread gets all
  // the planes.
  for (int depth : {16, 17, 20}) {
    Maps m(16, 16, depth);
    // Coordinates run from -1 to 20 in x and y and from -0.85 to 17 in z, so some points miss the
    // source on either side. The runs must also agree on which voxels stay unwritten.
    for (int k = 0; k < depth; ++k)
      for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) m.set(i, j, k, u(rng), u(rng), u(rng) * 0.85f);
    for (int code : {2, 6}) {
      PVolume<T> serial(16, 16, depth, rm::sentinel<T>());
      {
        // One thread keeps the public call from splitting, which makes this the serial reference;
        // the inner block ends the setting before the teams are tried.
        zt::ScopedThreads one(1);
        ASSERT_EQ(zvqStatusOk, rm::remap(src, {0, 0, 0, 20, 18, 17}, m, serial, code));
      }
      for (int team : {1, 2, 3, 4, 5, 6, 7, 8, 32}) {
        SCOPED_TRACE(team);
        zt::ScopedThreads threads(team);
        PVolume<T> dst(16, 16, depth, rm::sentinel<T>());
        // The public call would not split for one thread, so the region is called directly. Its
        // bounds are inclusive: 19, 17 and 16 stand for the 20 x 18 x 17 box.
        if (team == 1) parCall(src, dst, m, {0, 0, 0, 19, 17, 16}, code);
        else ASSERT_EQ(zvqStatusOk, rm::remap(src, {0, 0, 0, 20, 18, 17}, m, dst, code));
        ASSERT_TRUE(same(serial, dst)) << "depth " << depth << " code " << code;
      }
    }
  }
}

}  // namespace
