// The warp driver: the order of its checks, memory, the one-channel wrappers, whole warps, and
// the geometry cases it mends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core_hooks.h"
#include "guard.h"
#include "image/warp/warp.h"
#include "image/warp/warp_fixture.h"

namespace {

using zref::ImgType;

// The arguments of one driver call over an 8u image pair (planar codes get plane arrays).
struct Args {
  ZvqiImageSize srcSize{20, 16};
  ZvqiImageRect srcRoi{0, 0, 20, 16};
  ZvqiImageRect dstRoi{0, 0, 24, 20};
  ZvqiAffineCoeffs c{{0.9, 0.2, 1.5}, {-0.2, 0.9, 4.0}};
  int interpolation = zvqInterLinear;
  int code = 0;
  bool nullSrc = false, nullDst = false;
  int nullSrcPlane = -1, nullDstPlane = -1;
};

struct Images {
  zwt::Image src, dst;
  explicit Images(int code)
      : src(zwt::typeOfCode(code), zwt::kLayouts[code & 7], 20, 16),
        dst(zwt::typeOfCode(code), zwt::kLayouts[code & 7], 24, 20) {
    std::mt19937 rng(3);
    src.randomize(rng);
  }
};

ZvqStatusCode run(Images& im, const Args& a) {
  void* sp[4] = {im.src.ptrs[0], im.src.ptrs[1], im.src.ptrs[2], im.src.ptrs[3]};
  void* dp[4] = {im.dst.ptrs[0], im.dst.ptrs[1], im.dst.ptrs[2], im.dst.ptrs[3]};
  if (a.nullSrcPlane >= 0) sp[a.nullSrcPlane] = nullptr;
  if (a.nullDstPlane >= 0) dp[a.nullDstPlane] = nullptr;
  const bool planar = im.src.layout.planar;
  const void* s = a.nullSrc ? nullptr : planar ? static_cast<void*>(sp) : sp[0];
  void* d = a.nullDst ? nullptr : planar ? static_cast<void*>(dp) : dp[0];
  return q4_ownpi_WarpAffine(s, a.srcSize, int(im.src.step), a.srcRoi, d, int(im.dst.step),
                             a.dstRoi, a.code, &a.c, a.interpolation);
}

template <class F>
Args with(F f) {
  Args a;
  f(a);
  return a;
}

// Each row fails exactly one way (or two, to show which check comes first); nothing is written
// and nothing stays allocated.
TEST(WarpDriver, CheckOrder) {
  struct Row {
    const char* what;
    Args args;
    ZvqStatusCode status;
  };
  const Row rows[] = {
      {"null source", with([](Args& a) {
         a.nullSrc = true;
         a.srcSize.width = 0;
       }),
       zvqStatusNullPointer},
      {"null destination", with([](Args& a) { a.nullDst = true; }), zvqStatusNullPointer},
      {"source width", with([](Args& a) {
         a.srcSize.width = 0;
         a.interpolation = 5;
       }),
       zvqStatusBadSize},
      {"source height", with([](Args& a) { a.srcSize.height = -1; }), zvqStatusBadSize},
      {"source x", with([](Args& a) { a.srcRoi.x = -1; }), zvqStatusBadSize},
      {"source y", with([](Args& a) { a.srcRoi.y = -1; }), zvqStatusBadSize},
      {"source rect width", with([](Args& a) { a.srcRoi.width = 0; }), zvqStatusBadSize},
      {"source rect height", with([](Args& a) { a.srcRoi.height = 0; }), zvqStatusBadSize},
      {"destination x", with([](Args& a) { a.dstRoi.x = -1; }), zvqStatusBadSize},
      {"destination y", with([](Args& a) { a.dstRoi.y = -1; }), zvqStatusBadSize},
      {"destination width", with([](Args& a) { a.dstRoi.width = 0; }), zvqStatusBadSize},
      {"destination height", with([](Args& a) {
         a.dstRoi.height = 0;
         a.interpolation = 3;
       }),
       zvqStatusBadSize},
      {"kind 0", with([](Args& a) { a.interpolation = 0; }), zvqStatusBadInterpolation},
      {"kind 3", with([](Args& a) { a.interpolation = 3; }), zvqStatusBadInterpolation},
      {"B-spline", with([](Args& a) { a.interpolation = zvqInterCubicBSpline; }),
       zvqStatusBadInterpolation},
      {"BC cubic, smooth",
       with([](Args& a) { a.interpolation = zvqInterCubicBC | zvqInterSmoothEdge; }),
       zvqStatusBadInterpolation},
      {"kind before singular", with([](Args& a) {
         a.interpolation = 16;
         a.c[0][0] = 0;
         a.c[0][1] = 0;
       }),
       zvqStatusBadInterpolation},
      {"P3 source plane", with([](Args& a) {
         a.code = 3;
         a.nullSrcPlane = 1;
       }),
       zvqStatusNullPointer},
      {"P3 destination plane", with([](Args& a) {
         a.code = 3;
         a.nullDstPlane = 2;
       }),
       zvqStatusNullPointer},
      {"P4 source plane 3", with([](Args& a) {
         a.code = 21;
         a.nullSrcPlane = 3;
       }),
       zvqStatusNullPointer},
      {"P4 plane before singular", with([](Args& a) {
         a.code = 13;
         a.nullDstPlane = 3;
         a.c[1][1] = 0;
         a.c[1][0] = 0;
       }),
       zvqStatusNullPointer},
      {"singular (scale 1e-150)", with([](Args& a) {
         a.c[0][0] = 1e-150;
         a.c[1][1] = 1e-150;
         a.c[0][1] = a.c[1][0] = 0;
       }),
       zvqStatusSingularTransform},
      {"singular (rank 1)", with([](Args& a) {
         a.c[0][0] = 2;
         a.c[0][1] = 4;
         a.c[1][0] = 1;
         a.c[1][1] = 2;
         a.srcRoi.x = 30;
       }),
       zvqStatusSingularTransform},
      {"origin outside", with([](Args& a) { a.srcRoi.x = 20; }), zvqStatusWarnRoiOutside},
      {"origin outside below", with([](Args& a) {
         a.srcRoi.y = 16;
         a.srcRoi.x = 19;
       }),
       zvqStatusWarnRoiOutside},
      {"one column left", with([](Args& a) { a.srcRoi.x = 19; }), zvqStatusRoiTooSmall},
      {"one row", with([](Args& a) { a.srcRoi.height = 1; }), zvqStatusRoiTooSmall},
      {"one-pixel image", with([](Args& a) {
         a.srcSize.width = 1;
         a.interpolation = zvqInterCatmullRom;
       }),
       zvqStatusRoiTooSmall},
      // huge singular entries pass the coefficient test through NaN; every cross product of
      // the quadrangle is inf - inf
      {"huge entries", with([](Args& a) {
         a.c[0][0] = a.c[0][1] = 1e200;
         a.c[1][0] = a.c[1][1] = -1e200;
         a.c[0][2] = a.c[1][2] = 50;
         a.srcSize = {10, 10};
         a.srcRoi = {0, 0, 10, 10};
         a.dstRoi = {0, 0, 100, 100};
       }),
       zvqStatusSingularTransform},
      {"huge entries, other signs", with([](Args& a) {
         a.c[0][0] = a.c[0][1] = -1e200;
         a.c[1][0] = a.c[1][1] = 1e200;
         a.c[0][2] = a.c[1][2] = 50;
         a.srcSize = {10, 10};
         a.srcRoi = {0, 0, 10, 10};
         a.dstRoi = {0, 0, 100, 100};
       }),
       zvqStatusSingularTransform},
      {"quadrangle far away", with([](Args& a) { a.c[0][2] = 500; }), zvqStatusWarnQuadOutside},
      {"quadrangle between rows", with([](Args& a) {
         a.c[0][0] = 1;
         a.c[0][1] = 0;
         a.c[1][0] = 0;
         a.c[1][1] = 0.01;
         a.c[1][2] = 2.2;
       }),
       zvqStatusWarnQuadOutside},
  };
  for (const Row& r : rows) {
    Images im(r.args.code);
    const zwt::Image before(im.dst);
    zt::AllocWatch watch;
    EXPECT_EQ(run(im, r.args), r.status) << r.what;
    EXPECT_TRUE(im.dst == before) << r.what;
    EXPECT_EQ(watch.calls(), 0) << r.what;
  }
}

// A failed span allocation is reported as no overlap, with nothing written or outstanding;
// a warp allocates one block and gives it back.
TEST(WarpDriver, Memory) {
  for (int kind : {zvqInterNearest, zvqInterLinear}) {
    Images im(0);
    const zwt::Image before(im.dst);
    {
      zt::AllocWatch watch(1);
      EXPECT_EQ(run(im, with([&](Args& a) { a.interpolation = kind; })), zvqStatusWarnQuadOutside);
      EXPECT_TRUE(im.dst == before);
      EXPECT_EQ(watch.calls(), 1);
      EXPECT_TRUE(watch.balanced());
    }
    zt::AllocWatch watch;
    EXPECT_EQ(run(im, with([&](Args& a) { a.interpolation = kind; })), zvqStatusOk);
    EXPECT_FALSE(im.dst == before);
    EXPECT_EQ(watch.allocs(), 1);
    EXPECT_TRUE(watch.balanced());
  }
}

// Identity on equal rectangles copies them, in every type and layout (AC4 keeps its fourth
// values); a planar destination's plane array is left as it was.
TEST(WarpDriver, IdentityCopiesRectangle) {
  for (int type : {0, 1, 2})
    for (int layout = 0; layout < 6; ++layout)
      for (int kind :
           {int(zvqInterNearest), int(zvqInterLinear), zvqInterLinear | zvqInterSmoothEdge}) {
        const int code = type * 8 + layout;
        Images im(code);
        zwt::Image want(im.dst);
        const size_t e = zref::imgElemSize(want.type);
        const zref::ImgLayout l = want.layout;
        for (int y = 2; y < 11; ++y)
          for (int x = 3; x < 15; ++x)
            for (int k = 0; k < l.channels; ++k) {
              const size_t col = l.planar ? x * e : (x * l.stride + k) * e;
              std::memcpy(&want.planes[l.planar ? k : 0][y * want.step + col],
                          &im.src.planes[l.planar ? k : 0][y * im.src.step + col], e);
            }
        void* dp[4] = {im.dst.ptrs[0], im.dst.ptrs[1], im.dst.ptrs[2], im.dst.ptrs[3]};
        void* const before[4] = {dp[0], dp[1], dp[2], dp[3]};
        const ZvqiAffineCoeffs id = {{1, 0, 0}, {0, 1, 0}};
        const ZvqiImageRect r{3, 2, 12, 9};
        const ZvqiImageSize size{20, 16};
        ASSERT_EQ(q4_ownpi_WarpAffine(im.src.word(), size, int(im.src.step), r,
                                      l.planar ? static_cast<void*>(dp) : dp[0], int(im.dst.step),
                                      r, code, &id, kind),
                  zvqStatusOk);
        EXPECT_TRUE(im.dst == want) << "code " << code << " kind " << kind;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(dp[k], before[k]);
      }
}

// The wrappers equal the driver with their codes; a mirror fills its rectangle as fully as the
// identity; cubic on a 3-wide image runs bilinear.
TEST(WarpDriver, WholeWarps) {
  for (int code : {0, 16, 8}) {
    for (int kind : {zvqInterNearest, zvqInterLinear}) {
      Args a;
      a.code = code;
      a.interpolation = kind;
      // the wrapper gives the same status and pixels as the driver
      Images viaWrapper(code);
      a.c[0][1] = 0.3;
      a.c[1][2] = 1.25;
      Images viaDriver(code);
      const ZvqStatusCode sd = run(viaDriver, a);
      const void* s = viaWrapper.src.ptrs[0];
      void* d = viaWrapper.dst.ptrs[0];
      const int ss = int(viaWrapper.src.step), ds = int(viaWrapper.dst.step);
      ZvqStatusCode sw;
      if (code == 0)
        sw = q4_zvqiWarpAffine_8u_C1R(static_cast<const uint8_t*>(s), a.srcSize, ss, a.srcRoi,
                                      static_cast<uint8_t*>(d), ds, a.dstRoi, &a.c, kind);
      else if (code == 16)
        sw = q4_zvqiWarpAffine_16u_C1R(static_cast<const uint16_t*>(s), a.srcSize, ss, a.srcRoi,
                                       static_cast<uint16_t*>(d), ds, a.dstRoi, &a.c, kind);
      else
        sw = q4_zvqiWarpAffine_32f_C1R(static_cast<const float*>(s), a.srcSize, ss, a.srcRoi,
                                       static_cast<float*>(d), ds, a.dstRoi, &a.c, kind);
      EXPECT_EQ(sw, sd);
      EXPECT_TRUE(viaWrapper.dst == viaDriver.dst);
    }
  }
  // mirror: the same number of pixels written as by the identity, shifted into place
  auto written = [](const zwt::Image& img) {
    int n = 0;
    for (size_t i = 0; i < img.planes[0].size(); ++i) n += img.planes[0][i] != zt::kSentinelByte;
    return n;
  };
  Images id(0), mir(0);
  for (auto& p : id.src.planes) std::fill(p.begin(), p.end(), 7);
  for (auto& p : mir.src.planes) std::fill(p.begin(), p.end(), 7);
  Args a;
  a.c[0][0] = a.c[1][1] = 1;
  a.c[0][1] = a.c[1][0] = 0;
  a.c[0][2] = 2;
  a.c[1][2] = 1;
  a.srcRoi = {0, 0, 10, 8};
  ASSERT_EQ(run(id, a), zvqStatusOk);
  a.c[0][0] = -1;
  a.c[0][2] = 20;
  ASSERT_EQ(run(mir, a), zvqStatusOk);
  EXPECT_EQ(written(id.dst), 80);
  EXPECT_EQ(written(mir.dst), 80);
  // cubic on a source 3 wide is bilinear
  Images cubic(0), linear(0);
  Args small;
  small.srcSize = {3, 16};
  small.srcRoi = {0, 0, 3, 16};
  small.interpolation = zvqInterCubicLagrange;
  zt::AllocWatch watch;
  ASSERT_EQ(run(cubic, small), zvqStatusOk);
  EXPECT_EQ(watch.allocs(), 1);  // the spans only, no work row
  small.interpolation = zvqInterLinear;
  ASSERT_EQ(run(linear, small), zvqStatusOk);
  EXPECT_TRUE(cubic.dst == linear.dst);
}

// A scale whose quadrangle cross product overflows keeps its orientation and fills the
// destination with the rectangle's first source pixel.
TEST(WarpDriver, OverflowingScaleFillsWithFirstPixel) {
  for (int code : {0, 16, 8})
    for (int kind :
         {int(zvqInterNearest), int(zvqInterLinear), zvqInterLinear | zvqInterSmoothEdge}) {
      Images im(code);
      Args a;
      a.code = code;
      a.interpolation = kind;
      a.c[0][0] = a.c[1][1] = 1e160;
      a.c[0][1] = a.c[1][0] = 0;
      a.c[0][2] = -2e160;  // the corner (2, 3) onto the origin
      a.c[1][2] = -3e160;
      a.srcRoi = {2, 3, 10, 10};
      ASSERT_EQ(run(im, a), zvqStatusOk);
      const double first = im.src.at(2, 3);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(im.dst.at(x, y), first) << x << "," << y;
    }
}

// Accumulated stepping past the last column saturates instead of wrapping (16u, x scaled by 3
// on a source 1,000,001 wide, last columns 0 and 65535).
TEST(WarpDriver, BilinearSaturatesPastLastColumn) {
  const int w = 1000001, dw = 3 * (w - 1) + 1;
  std::vector<uint16_t> src(size_t(w) * 2, 0), dst(size_t(dw) * 2, 1);
  src[w - 1] = src[2 * size_t(w) - 1] = 65535;
  const ZvqiAffineCoeffs c = {{3, 0, 0}, {0, 1, 0}};
  ASSERT_EQ(q4_zvqiWarpAffine_16u_C1R(src.data(), {w, 2}, w * 2, {0, 0, w, 2}, dst.data(), dw * 2,
                                      {0, 0, dw, 2}, &c, zvqInterLinear),
            zvqStatusOk);
  EXPECT_EQ(dst[dw - 1], 65535);
  EXPECT_EQ(dst[2 * size_t(dw) - 1], 65535);
}

// Beyond 2^24 columns the single-precision 8u form rounds the last column up; its window still
// ends at the image (the source ends at a guard page).
TEST(WarpDriver, SinglePrecisionWindowStaysInWideImage) {
  const int w = 16777220;
  zt::Guarded<uint8_t> src(size_t(w) * 2);
  zt::Guarded<uint8_t> dst(size_t(w) * 2);
  const int x0 = w - 20;  // a block of eight ends at the last column
  std::memset(src.data() + x0, 100, 20);
  std::memset(src.data() + w + x0, 100, 20);
  const ZvqiAffineCoeffs id = {{1, 0, 0}, {0, 1, 0}};
  ASSERT_EQ(q4_zvqiWarpAffine_8u_C1R(src.data(), {w, 2}, w, {x0, 0, 20, 2}, dst.data(), w,
                                     {x0, 0, 20, 2}, &id, zvqInterLinear),
            zvqStatusOk);
  for (int x = x0; x < w; ++x) {
    EXPECT_EQ(dst[x], 100) << x;
    EXPECT_EQ(dst[size_t(w) + x], 100) << x;
  }
}

}  // namespace
