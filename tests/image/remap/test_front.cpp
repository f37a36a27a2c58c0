// The remap front ends: order of the checks, the accepted region, the lowering of the kind and
// every slot of both tables reached through its front end.
#include <gtest/gtest.h>

#include <functional>

#include "image/remap/front_rows.h"
#include "image/remap/remap_fixture.h"

namespace zt_remap {
namespace {

// Drives the remap front ends from outside and judges them by status and by the pixels they write.
// The argument checks and the cut of the region use direct 8u calls with hand-worked results. The
// kind tests go through checkSlot, which runs one entry of frontRows() on a random image and
// compares it with the reference of the expected kind. The last test reads the two dispatch tables
// themselves, relying on their rows being in the order of frontRows().
constexpr int kSmooth = zvqInterSmoothEdge;

// ---- check order ------------------------------------------------------------------------------

// A call on a 10 x 10 image, 4 x 3 destination; a case edits the arguments.
struct Call {
  const uint8_t* src;
  const uint8_t* planes[3];
  uint8_t* dplanes[3];
  ZvqiImageSize size{10, 10};
  int srcStep = 10;
  ZvqiImageRect roi{1, 1, 8, 8};
  const float* xm;
  // Map steps are in bytes: 4 floats of 4 bytes make 16, with no padding.
  int xStep = 16;
  const float* ym;
  int yStep = 16;
  uint8_t* dst;
  int dstStep = 4;
  ZvqiImageSize dsize{4, 3};
  int interpolation = zvqInterLinear;
  // The plane arrays are members and so have an address of their own; these flags make the test
  // pass null in place of the array itself.
  bool nullSrcArray = false, nullDstArray = false;
};

// edit starts from a valid call and breaks it; planar chooses between the P3R and the C1R front
// end.
struct CheckCase {
  const char* what;
  bool planar;
  std::function<void(Call&)> edit;
  int status;
};

// Cases with two faults fix the order, because the status tells which check came first: null
// pointers, sizes, interpolation code, steps, region origin, then the single planes of a planar
// call. A null plane is therefore reported as a bad step if a step is 0, and as a region outside
// if the origin lies past the image.
TEST(RemapFront, ChecksInOrderAndWritesNothingOnFailure) {
  // Interpolation codes are values, not sets of flags: 6 is accepted, while 5, 7 and 17 are
  // refused although their bits occur in valid codes. Just the smooth-edge flag may be added, and
  // it needs a valid code beside it.
  const CheckCase cases[] = {
      {"valid", false, [](Call&) {}, zvqStatusOk},
      {"valid planar", true, [](Call&) {}, zvqStatusOk},
      {"null source", false, [](Call& c) { c.src = nullptr; }, zvqStatusNullPointer},
      {"null destination", false, [](Call& c) { c.dst = nullptr; }, zvqStatusNullPointer},
      {"null x map", false, [](Call& c) { c.xm = nullptr; }, zvqStatusNullPointer},
      {"null y map", false, [](Call& c) { c.ym = nullptr; }, zvqStatusNullPointer},
      {"null source array", true, [](Call& c) { c.nullSrcArray = true; }, zvqStatusNullPointer},
      {"null y map before bad size", false, [](Call& c) { c.ym = nullptr, c.size.width = 0; },
       zvqStatusNullPointer},
      {"width 0", false, [](Call& c) { c.size.width = 0; }, zvqStatusBadSize},
      {"height -1", false, [](Call& c) { c.size.height = -1; }, zvqStatusBadSize},
      {"roi x -1", false, [](Call& c) { c.roi.x = -1; }, zvqStatusBadSize},
      {"roi y -1", false, [](Call& c) { c.roi.y = -1; }, zvqStatusBadSize},
      {"roi width 0", false, [](Call& c) { c.roi.width = 0; }, zvqStatusBadSize},
      {"roi height 0", false, [](Call& c) { c.roi.height = 0; }, zvqStatusBadSize},
      {"destination width 0", false, [](Call& c) { c.dsize.width = 0; }, zvqStatusBadSize},
      {"destination height -5", false, [](Call& c) { c.dsize.height = -5; }, zvqStatusBadSize},
      {"bad size before bad code", false, [](Call& c) { c.roi.width = 0, c.interpolation = 5; },
       zvqStatusBadSize},
      {"code 5", false, [](Call& c) { c.interpolation = 5; }, zvqStatusBadInterpolation},
      {"code 7", false, [](Call& c) { c.interpolation = 7; }, zvqStatusBadInterpolation},
      {"code 0", false, [](Call& c) { c.interpolation = 0; }, zvqStatusBadInterpolation},
      {"smooth-edge flag alone", false, [](Call& c) { c.interpolation = kSmooth; },
       zvqStatusBadInterpolation},
      {"1 with bit 30", false, [](Call& c) { c.interpolation = 1 | (1 << 30); },
       zvqStatusBadInterpolation},
      {"17", false, [](Call& c) { c.interpolation = 17; }, zvqStatusBadInterpolation},
      {"bad code before bad step", false, [](Call& c) { c.interpolation = 3, c.srcStep = 0; },
       zvqStatusBadInterpolation},
      {"source step 0", false, [](Call& c) { c.srcStep = 0; }, zvqStatusBadStep},
      {"destination step -4", false, [](Call& c) { c.dstStep = -4; }, zvqStatusBadStep},
      {"x map step 0", false, [](Call& c) { c.xStep = 0; }, zvqStatusBadStep},
      {"y map step -16", false, [](Call& c) { c.yStep = -16; }, zvqStatusBadStep},
      {"step 0 with the origin outside", false, [](Call& c) { c.yStep = 0, c.roi.x = 10; },
       zvqStatusBadStep},
      {"origin x = W", false, [](Call& c) { c.roi.x = 10; }, zvqStatusWarnRoiOutside},
      {"origin y = H", false, [](Call& c) { c.roi.y = 10; }, zvqStatusWarnRoiOutside},
      {"null destination plane, origin inside", true, [](Call& c) { c.dplanes[2] = nullptr; },
       zvqStatusNullPointer},
      {"null source plane, origin inside", true, [](Call& c) { c.planes[0] = nullptr; },
       zvqStatusNullPointer},
      {"null destination plane, origin outside", true,
       [](Call& c) { c.dplanes[2] = nullptr, c.roi.y = 12; }, zvqStatusWarnRoiOutside},
      {"null source plane, step 0", true, [](Call& c) { c.planes[1] = nullptr, c.dstStep = 0; },
       zvqStatusBadStep},
      {"smooth-edge Lanczos-3", false, [](Call& c) { c.interpolation = kSmooth | 16; }, zvqStatusOk},
  };
  std::vector<uint8_t> img(100);
  for (size_t k = 0; k < img.size(); ++k) img[k] = uint8_t(k * 7 + 1);
  // Each of the 12 points is (4, 5), a whole pixel well inside the region, so linear and Lanczos-3
  // both return that pixel unchanged and one expected value serves the successful cases.
  std::vector<float> xm(12, 4.0f), ym(12, 5.0f);
  for (const CheckCase& t : cases) {
    std::vector<uint8_t> d0(12, zt::kSentinelByte), d1(d0), d2(d0);
    Call c{};
    c.src = img.data();
    c.planes[0] = c.planes[1] = c.planes[2] = img.data();
    c.dplanes[0] = d0.data(), c.dplanes[1] = d1.data(), c.dplanes[2] = d2.data();
    c.xm = xm.data(), c.ym = ym.data(), c.dst = d0.data();
    // The edit must come after the pointers are set, or the setup would overwrite the nulls it
    // puts in.
    t.edit(c);
    ZvqStatusCode s;
    if (t.planar)
      s = q4_zvqiRemap_8u_P3R(c.nullSrcArray ? nullptr : c.planes, c.size, c.srcStep, c.roi, c.xm,
                              c.xStep, c.ym, c.yStep, c.nullDstArray ? nullptr : c.dplanes,
                              c.dstStep, c.dsize, c.interpolation);
    else
      s = q4_zvqiRemap_8u_C1R(c.src, c.size, c.srcStep, c.roi, c.xm, c.xStep, c.ym, c.yStep, c.dst,
                              c.dstStep, c.dsize, c.interpolation);
    EXPECT_EQ(s, t.status) << t.what;
    // d0 serves as both the C1 destination and plane 0, so one test of the three buffers covers
    // both front ends.
    const bool untouched = std::all_of(d0.begin(), d0.end(), zt::isSentinel<uint8_t>) &&
                           std::all_of(d1.begin(), d1.end(), zt::isSentinel<uint8_t>) &&
                           std::all_of(d2.begin(), d2.end(), zt::isSentinel<uint8_t>);
    // The outside-region warning counts here as a failure too: it must leave the destination
    // untouched. On success the first pixel is row 5, column 4, index 54, which holds 54 * 7 + 1 =
    // 379, or 123 in a byte.
    if (t.status != zvqStatusOk) EXPECT_TRUE(untouched) << t.what;
    else EXPECT_EQ(d0[0], img[54]) << t.what;  // (4, 5)
  }
}

// A region that runs past the image is cut to it: (8, 8, 5, 5) in 10 x 10 accepts 8..9.
TEST(RemapFront, CutsTheRegionToTheImage) {
  std::vector<uint8_t> img(100);
  // Pixel (c, r) holds 10 r + c, at most 99, so 200 in the destination can only mean an unwritten
  // pixel.
  for (size_t k = 0; k < img.size(); ++k) img[k] = uint8_t(k);
  const std::vector<float> xs = {7.9f, 8.0f, 9.0f, 9.2f, 9.0f, 8.5f};
  const std::vector<float> ys = {8.0f, 8.0f, 9.0f, 9.0f, 7.99f, 8.49f};
  std::vector<uint8_t> d(xs.size(), 200);
  ASSERT_EQ(q4_zvqiRemap_8u_C1R(img.data(), {10, 10}, 10, {8, 8, 5, 5}, xs.data(), 24, ys.data(),
                                24, d.data(), 6, {6, 1}, zvqInterNearest),
            zvqStatusOk);
  // The region test uses the coordinate before rounding: 7.9 and 9.2 are refused although they
  // round to columns 8 and 9, and so is y = 7.99. The last point (8.5, 8.49) is inside and rounds
  // to column 9, row 8, giving 89.
  EXPECT_EQ(d, (std::vector<uint8_t>{200, 88, 99, 200, 200, 89}));
}

// ---- kinds through the front ends ------------------------------------------------------------

// Runs front end `row` (element T) with code `code` on a W x H image, region roi, over the
// mixed points, and compares with the reference of `expect`.
template <class T>
void checkSlot(const FrontRow& row, int W, int H, ZvqiImageRect roi, int code, Kind expect,
               uint32_t seed) {
  using C = ownpi::CoordOf<T>;
  const Layout lay = layoutNamed(row.layout);
  // An odd seed puts the guard before the image and an even one after it, so callers that count
  // the seed up test reads past both ends.
  TestImage<T> img(W, H, lay, (seed & 1) ? zt::Guard::Before : zt::Guard::After);
  std::mt19937 g(seed);
  img.fill([&](int, int, int) { return zt_img::randomValue<T>(g); });
  // Bounds are inclusive and cut to the image: x = 1 with width 6 in a 9-wide image gives 1..6.
  const Bounds b{roi.x, roi.y, std::min(W, roi.x + roi.width) - 1,
                 std::min(H, roi.y + roi.height) - 1};
  std::vector<std::vector<C>> xs, ys;
  mixedPoints<C>(b, 7, 3, seed, xs, ys);
  const Maps<C> m(xs, ys, 3, 1);
  // Two spare elements end each row, so 32f C3 has a step of 84 + 8 = 92 bytes.
  const int step = 7 * lay.stride * int(sizeof(T)) + 2 * int(sizeof(T));
  // Both regions take the same seed and so start equal; pixels left alone must match, and smooth
  // edges blend with the same old values.
  RegionDest<T> got(lay, 7, 3, step, seed + 1), want(lay, 7, 3, step, seed + 1);
  // A wrong status ends just this slot, and the caller's loop goes on to the next one.
  ASSERT_EQ(callFront<T>(row, img.arg(), {W, H}, img.srcStep, roi, m.xRow(0), m.xStep, m.yRow(0),
                         m.yStep, got.arg(), got.step, {7, 3}, code),
            zvqStatusOk);
  const auto loose = expectRemap(expect, (code & kSmooth) != 0, img, m, b, want);
  EXPECT_TRUE(sameRegion(got, want, loose))
      << row.type << " " << row.layout << " code " << (code & ~kSmooth)
      << ((code & kSmooth) ? " smooth" : "") << " image " << W << "x" << H;
}

// Turns the type name of a row into the template argument of f, so a loop over rows can call
// templated checks.
template <class F>
void withRowType(const FrontRow& row, F&& f) {
  zt_img::withType(typeNamed(row.type), std::forward<F>(f));
}

// Runs parallel to kKinds: the code at an index asks for the kind at the same index, so the two
// must be changed together.
constexpr int kCodes[] = {zvqInterNearest, zvqInterLinear, zvqInterCubicLagrange,
                          zvqInterCatmullRom, zvqInterLanczos3};
constexpr Kind kKinds[] = {Kind::NN, Kind::L, Kind::C, Kind::CR, Kind::L3};

TEST(RemapFront, EverySlotRunsItsKindTypeAndLayout) {
  uint32_t seed = 1;
  for (const FrontRow& row : frontRows())
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 5; ++k)
        withRowType(row, [&]<class T>() {
          // Both sides of the 9 x 8 image are at least 6, so no kind is lowered and kKinds[k] is
          // what must run. The plain and smooth runs of a kind are 5 seeds apart, an odd distance,
          // so each kind meets both guard sides in each row.
          checkSlot<T>(row, 9, 8, {1, 2, 6, 5}, kCodes[k] | (s ? kSmooth : 0), kKinds[k], seed++);
        });
}

// Lowering by the whole image, never the region: the kind run is found by its output.
TEST(RemapFront, LowersTheKindForSmallImages) {
  struct Size {
    int W, H;
    ZvqiImageRect roi;
    Kind want[5];  // for codes 1, 2, 4, 6, 16
  };
  // The smaller side decides: 1 gives nearest, 3 at most linear, 4 and 5 turn Lanczos-3 into cubic
  // but keep Catmull-Rom, and 6 keeps the kind asked for. The last entry has a 1 x 1 region in a
  // large image and still expects no lowering.
  const Size sizes[] = {
      {1, 100, {0, 0, 1, 100}, {Kind::NN, Kind::NN, Kind::NN, Kind::NN, Kind::NN}},
      {100, 1, {0, 0, 100, 1}, {Kind::NN, Kind::NN, Kind::NN, Kind::NN, Kind::NN}},
      {3, 100, {0, 0, 3, 100}, {Kind::NN, Kind::L, Kind::L, Kind::L, Kind::L}},
      {5, 100, {0, 0, 5, 100}, {Kind::NN, Kind::L, Kind::C, Kind::CR, Kind::C}},
      {100, 4, {0, 0, 100, 4}, {Kind::NN, Kind::L, Kind::C, Kind::CR, Kind::C}},
      {6, 6, {0, 0, 6, 6}, {Kind::NN, Kind::L, Kind::C, Kind::CR, Kind::L3}},
      {100, 100, {40, 50, 1, 1}, {Kind::NN, Kind::L, Kind::C, Kind::CR, Kind::L3}},
  };
  // These indices depend on the order of frontRows(). The type at each must match the template
  // argument given to checkSlot below, which takes T on its own and does not compare it with the
  // row.
  const FrontRow& f32 = frontRows()[4];
  const FrontRow& u8 = frontRows()[0];
  const FrontRow& f64 = frontRows()[18];
  uint32_t seed = 100;
  for (const Size& s : sizes)
    for (int smooth = 0; smooth < 2; ++smooth)
      for (int k = 0; k < 5; ++k) {
        const int code = kCodes[k] | (smooth ? kSmooth : 0);
        checkSlot<float>(f32, s.W, s.H, s.roi, code, s.want[k], seed++);
        checkSlot<uint8_t>(u8, s.W, s.H, s.roi, code, s.want[k], seed++);
        checkSlot<double>(f64, s.W, s.H, s.roi, code, s.want[k], seed++);
      }
}

// Every slot holds an entry of the row's map precision and none of the other.
TEST(RemapFront, BothTablesAreFull) {
  for (const auto* table : {&ownpi_RemapFunc, &ownpi_RemapSFunc})
    for (int r = 0; r < kRemapRows; ++r)
      for (int k = 0; k < kRemapKinds; ++k) {
        const ownpi_RemapEntry& e = (*table)[r][k];
        // Row r of either table is taken to serve frontRows()[r]. Only 64f rows have double maps,
        // so their entries must set f64 alone, and the others f32 alone.
        const bool is64f = frontRows()[size_t(r)].type == "64f";
        EXPECT_TRUE(is64f ? e.f64 && !e.f32 : e.f32 && !e.f64) << "row " << r << " column " << k;
      }
}

}  // namespace
}  // namespace zt_remap
