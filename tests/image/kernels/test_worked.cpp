// Worked values of the bilinear and nearest-neighbour kernels: fixed-point rounding and its
// bias, ties, where the window lies, the band conversions and the nearest roundings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "image/kernels/harness.h"

namespace {

// Runs single points and short rows through kernels looked up by name and compares the results
// exactly, with no tolerance. A constant table holds one image, point, bounds and expected value
// per entry, and one test loops over it, handing each entry to zt::runPoint. The other two tests
// build guarded source images themselves, because one needs two points in the same row and the
// other compares raw bits instead of values. They choose between the row and whole-region calling
// forms by the kernel they look up. The tests share constants only, so they can run in any order.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Worked {
  const char* what;
  const char* kernel;  // without the q4_ownpi_ prefix
  int w, h;
  // Row by row, one value per pixel, so it holds w * h values even when the kernel has three or
  // four channels. In the entry with {7, 9, 11, 13} column 0 is 7 and 11, and y = 0.5 gives (7 +
  // 11) / 2 = 9.
  std::vector<double> img;
  // Hex and n/16384 values place a point exactly on a weight step or halfway between two. For x =
  // 2^-15, 2^-15 * 16384 = 0.5 is a tie that goes to weight 0, so with y = 1 the pixel 65 comes
  // back unchanged.
  double x, y;
  // In the order x0, y0, x1, y1, xLast, yLast, with inclusive limits. The no-test bilinear entries
  // set only the last two: x1 is 0 there, yet x = 2 must still give the pixel 30. The row nearest
  // entries leave all six at zero.
  zref::ImgBounds b;
  // old is in the destination before the call. It matters in the band, where the result blends
  // pixel and destination: pixel -10 over old -5 at weight 0.5 is -7.5, which becomes -8 packed
  // and -7 planar. Entries for points outside expect old back, such as 99 and 99.
  double old, want;  // want NaN: the result is not a number
};

// The region covers the whole 2 x 2 image, so x1 equals xLast. Entries about a region that ends
// before the image does need bounds of their own, such as {0, 0, 1, 1, 2, 1}, where x1 = 1 and
// xLast = 2.
constexpr zref::ImgBounds k2x2 = {0, 0, 1, 1, 1, 1};

// clang-format off
const Worked kWorked[] = {
    {"8u row pass rounds down, bias 33 not 2^19", "dInterVectorClip_L_8u_C1",
     2, 2, {10, 20, 30, 40}, 0.25, 0.5, k2x2, 0, 22},
    {"8u bias is 33, not more", "dInterVectorClip_L_8u_C1",
     2, 2, {131, 113, 53, 162}, 11245.0 / 16384, 643.0 / 16384, k2x2, 0, 118},
    {"8u taps 0/1 at 0.5", "dInterVectorClip_L_8u_C1",
     2, 2, {0, 1, 0, 1}, 0.5, 0, k2x2, 9, 0},
    {"16u taps 0/1 at 0.5 ties to even", "dInterVectorClip_L_16u_C1",
     2, 2, {0, 1, 0, 1}, 0.5, 0, k2x2, 9, 0},
    {"8u taps 0/3 at 1/3", "dInterVectorClip_L_8u_C3",
     2, 2, {0, 3, 0, 3}, 1.0 / 3, 0, k2x2, 9, 0},
    {"16u taps 0/3 at 1/3", "dInterVectorClip_L_16u_C1",
     2, 2, {0, 3, 0, 3}, 1.0 / 3, 0, k2x2, 9, 1},
    {"8u weight 0.5 ties to 0", "dInterVectorClip_L_8u_C1",
     2, 2, {55, 231, 65, 60}, 0x1p-15, 1, k2x2, 0, 65},
    {"8u weight 1.5 ties to 2", "dInterVectorClip_L_8u_P3",
     2, 2, {172, 238, 25, 243}, 3 * 0x1p-15, 7914.0 / 16384, k2x2, 0, 101},
    {"8u weight 1.5 ties to 2, one channel", "dInterVectorClip_L_8u_C1",
     2, 2, {172, 238, 25, 243}, 3 * 0x1p-15, 7914.0 / 16384, k2x2, 0, 101},
    {"8u equal taps", "dInterVectorClip_L_8u_C4",
     2, 2, {200, 200, 200, 200}, 0.37, 0.81, k2x2, 0, 200},
    {"8u equal taps 255", "dInterVectorClip_L_8u_AC4",
     2, 2, {255, 255, 255, 255}, 0.99, 0.5, k2x2, 0, 255},
    {"16s 2.5 ties to 2", "dInterVectorClip_L_16s_C1",
     2, 2, {0, 5, 0, 5}, 0.5, 0, k2x2, 9, 2},
    {"16s -2.5 ties to -2", "dInterVectorClip_L_16s_P4",
     2, 2, {0, -5, 0, -5}, 0.5, 0, k2x2, 9, -2},
    {"32f infinite tap of weight 0", "dInterVectorClip_L_32f_C1",
     2, 2, {1, kInf, 1, 1}, 0, 0.5, k2x2, 9, NAN},
    {"32f infinite tap of weight 0, difference form", "dInterVectorClip_L_32f_C3",
     2, 2, {1, kInf, 1, 1}, 0, 0.5, k2x2, 9, NAN},
    {"8u x = x1 takes column x1", "dInterVectorClip_L_8u_C1",
     3, 2, {10, 20, 250, 10, 20, 250}, 1, 0, {0, 0, 1, 1, 2, 1}, 0, 20},
    {"16s x = x1 < xLast reads column x1 + 1 with weight 0", "dInterVectorClip_L_16s_C1",
     3, 2, {10, 20, 250, 10, 20, 250}, 1, 0, {0, 0, 1, 1, 2, 1}, 0, 20},
    {"64f x = x1 < xLast: an infinite column x1 + 1 shows the read", "dInterVectorClip_L_64f_C1",
     3, 2, {10, 20, kInf, 10, 20, 30}, 1, 0, {0, 0, 1, 1, 2, 1}, 0, NAN},
    {"32f x = x1 < xLast steps back at x1", "dInterVectorClip_L_32f_C1",
     3, 2, {10, 20, kInf, 10, 20, 30}, 1, 0, {0, 0, 1, 1, 2, 1}, 0, 20},
    {"one column at column 0", "dInterVectorClip_L_16u_C1",
     2, 2, {7, 9, 11, 13}, 0, 0.5, {0, 0, 0, 1, 1, 1}, 0, 9},
    {"one pixel at (0, 0)", "dInterVectorClip_L_8u_C1",
     2, 2, {7, 9, 11, 13}, 0, 0, {0, 0, 0, 0, 1, 1}, 0, 7},
    {"smooth 8u is not fixed point", "dInterVectorClipS_L_8u_C1",
     2, 2, {0, 1, 0, 1}, 0.75, 0, k2x2, 9, 1},
    {"plain 8u at 0.75", "dInterVectorClip_L_8u_C1",
     2, 2, {0, 1, 0, 1}, 0.75, 0, k2x2, 9, 0},
    {"smooth x = x1 < xLast", "dInterVectorClipS_L_8u_C1",
     3, 2, {10, 20, 250, 10, 20, 250}, 1, 0, {0, 0, 1, 1, 2, 1}, 0, 20},
    {"band packed 11.5 -> 12", "dInterVectorClipS_L_8u_C1",
     3, 3, {11, 11, 11, 11, 11, 11, 11, 11, 11}, -0.5, 1, {0, 0, 2, 2, 2, 2}, 12, 12},
    {"band planar 11.5 -> 11", "dInterVectorClipS_L_8u_P3",
     3, 3, {11, 11, 11, 11, 11, 11, 11, 11, 11}, -0.5, 1, {0, 0, 2, 2, 2, 2}, 12, 11},
    {"band 10.5 -> 10 packed", "dInterVectorClipS_L_16u_AC4",
     3, 3, {10, 10, 10, 10, 10, 10, 10, 10, 10}, 2.5, 1, {0, 0, 2, 2, 2, 2}, 11, 10},
    {"band x0 - 1 keeps D", "dInterVectorClipS_L_16s_C4",
     3, 3, {5, 6, 7, 8, 9, 10, 11, 12, 13}, 0, 1, {1, 0, 2, 2, 2, 2}, -77, -77},
    {"16s planar band -3.7 -> -3", "RemapS_NN_16s_P4",
     3, 3, {-3, -3, -3, -3, -3, -3, -3, -3, -3}, 2.7, 1, {0, 0, 2, 2, 2, 2}, -4, -3},
    {"16s packed band -3.7 -> -4", "RemapS_NN_16s_C1",
     3, 3, {-3, -3, -3, -3, -3, -3, -3, -3, -3}, 2.7, 1, {0, 0, 2, 2, 2, 2}, -4, -4},
    {"nearest band 151.5 packed", "RemapS_NN_8u_C3",
     3, 3, {100, 100, 100, 100, 100, 100, 100, 100, 100}, 1, -0.5, {0, 0, 2, 2, 2, 2}, 203, 152},
    {"nearest band 151.5 planar", "RemapS_NN_8u_P3",
     3, 3, {100, 100, 100, 100, 100, 100, 100, 100, 100}, 1, -0.5, {0, 0, 2, 2, 2, 2}, 203, 151},
    {"nearest band -7.5 packed", "RemapS_NN_16s_AC4",
     3, 3, {-10, -10, -10, -10, -10, -10, -10, -10, -10}, 1, 2.5, {0, 0, 2, 2, 2, 2}, -5, -8},
    {"nearest band -7.5 planar", "RemapS_NN_16s_P3",
     3, 3, {-10, -10, -10, -10, -10, -10, -10, -10, -10}, 1, 2.5, {0, 0, 2, 2, 2, 2}, -5, -7},
    {"whole-region nearest 2.5 -> 3", "RemapS_NN_32f_C1",
     5, 1, {0, 1, 2, 3, 4}, 2.5, 0, {0, 0, 4, 0, 4, 0}, -1, 3},
    {"whole-region nearest 3.5 -> 4", "Remap_NN_64_C1",
     5, 1, {0, 1, 2, 3, 4}, 3.5, 0, {0, 0, 4, 0, 4, 0}, -1, 4},
    {"whole-region nearest 0.49999997 -> 1", "RemapS_NN_16u_C1",
     5, 1, {0, 1, 2, 3, 4}, 0.49999997, 0, {0, 0, 4, 0, 4, 0}, 99, 1},
    {"whole-region band column trunc(x)", "RemapS_NN_8u_C1",
     7, 2, {0, 10, 20, 30, 40, 50, 60, 0, 10, 20, 30, 40, 50, 60}, 5.7, 0.75, {0, 1, 6, 1, 6, 1}, 50, 50},
    {"whole-region x1 + 0.4 is a band point", "RemapS_NN_64f_C1",
     5, 1, {0, 1, 2, 3, 4}, 3.5, 0, {0, 0, 3, 0, 4, 0}, 13, 3 + (13 - 3) * 0.5},
    {"plain 64-bit: no band", "Remap_NN_64_C4",
     5, 1, {0, 1, 2, 3, 4}, 4.25, 0, {0, 0, 4, 0, 4, 0}, -1, -1},
    {"row nearest 2.5 -> 2", "dInterVector_NN_8_C1",
     5, 1, {0, 1, 2, 3, 4}, 2.5, 0, {}, 99, 2},
    {"row nearest 3.5 -> 4", "dInterVector_NN_16_P3",
     5, 1, {0, 1, 2, 3, 4}, 3.5, 0, {}, 99, 4},
    {"row nearest 0.5 -> 0", "dInterVector_NN_32_C3",
     5, 1, {7, 1, 2, 3, 4}, 0.5, 0, {}, 99, 7},
    {"row nearest -0.5 -> 0", "dInterVector_NN_32_AC4",
     5, 1, {7, 1, 2, 3, 4}, -0.5, 0, {}, 99, 7},
    {"clip nearest -0.4 with x0 = 0 is outside", "dInterVectorClip_NN_8_C4",
     5, 1, {7, 1, 2, 3, 4}, -0.4, 0, {0, 0, 4, 0, 4, 0}, 99, 99},
    {"clip nearest x1 + 0.4 is outside", "dInterVectorClip_NN_16_C1",
     5, 1, {7, 1, 2, 3, 4}, 3.4, 0, {0, 0, 3, 0, 4, 0}, 99, 99},
    {"clip nearest x1", "dInterVectorClip_NN_16_P4",
     5, 1, {7, 1, 2, 3, 4}, 3, 0, {0, 0, 3, 0, 4, 0}, 99, 3},
    {"no-test 8u at xLast", "dInterVector_L_8u_C1",
     3, 2, {10, 20, 30, 10, 20, 30}, 2, 0.5, {0, 0, 0, 0, 2, 1}, 0, 30},
    {"no-test 8u limits the weight at xLast + 0.5", "dInterVector_L_8u_AC4",
     3, 2, {10, 20, 30, 10, 20, 30}, 2.5, 0.5, {0, 0, 0, 0, 2, 1}, 0, 30},
    {"no-test 16u steps back at xLast", "dInterVector_L_16u_P4",
     3, 2, {10, 20, 30, 10, 20, 30}, 2, 1, {0, 0, 0, 0, 2, 1}, 0, 30},
};
// clang-format on

TEST(ImageKernels, WorkedValues) {
  for (const Worked& c : kWorked) {
    // All entries fail at the same two expectations, so the trace is what tells them apart. Those
    // expectations are not fatal, and the loop goes on to the remaining entries.
    SCOPED_TRACE(testing::Message() << c.what << ": " << c.kernel);
    const double got =
        zt::runPoint(std::string("q4_ownpi_") + c.kernel, c.img, c.w, c.h, c.x, c.y, c.b, c.old);
    // NaN is unequal to itself, so EXPECT_EQ would reject a correct result. The NaN comes from an
    // infinite tap of weight 0, since infinity * 0 is NaN; a kernel that skipped zero weights
    // would return a number and fail here.
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_EQ(got, c.want);
  }
}

// The last pixel of a one-channel 16u or 32f row without the test sums columns first.
TEST(ImageKernels, NoTestLastPixelSumsColumnsFirst) {
  // Hex literals fix the exact bits, and each value fits the 24 significant bits of a float, so
  // the conversions below lose nothing. The test depends on that: the two expected results are a
  // single float step apart, 2^-18 at this size.
  const std::vector<double> img = {0x1.7cbe5p+4, 0x1.b36226p+5, 0x1.27f6d2p+5, 0x1.e322d2p+5};
  const float x = 0x1.405e6ap-1f, y = 0x1.0c67fep-4f;
  const zt::KernelEntry* e = zt::findKernel("q4_ownpi_dInterVector_L_32f_C1");
  ASSERT_NE(e, nullptr);
  zt::GuardedImage src(zref::ImgType::F32, {1, 1, false}, 2, 2, zt::Guard::After);
  for (int i = 0; i < 4; ++i) {
    const float v = float(img[size_t(i)]);
    // The four floats are written as one run, which relies on rows of 8 bytes without padding: i =
    // 2 lands at byte 16 - 8 = 8, the start of row 1.
    std::memcpy(const_cast<unsigned char*>(src.plane(0)) + 4 * i, &v, 4);
  }
  // Both points are the same, so their position in the row is the only thing that can make the two
  // results differ.
  const float xs[2] = {x, x}, ys[2] = {y, y};
  float out[2] = {0, 0};
  // The count of 2 makes out[1] the last pixel of the row and out[0] an ordinary one. Only xLast
  // and yLast are set in the bounds, as for the other kernels without the test.
  zt::runRow(*e, src, out, xs, ys, 2, {0, 0, 0, 0, 1, 1});
  EXPECT_EQ(out[0], 43.52853012084961f);   // rows first
  EXPECT_EQ(out[1], 43.528533935546875f);  // columns first
}

}  // namespace

namespace {

// Nearest-neighbour kernels move elements as bits: a signalling NaN keeps its payload.
TEST(ImageKernels, NearestCopiesBitPatterns) {
  // In both patterns the exponent is all ones and the top fraction bit is clear, which makes the
  // NaN signalling. Arithmetic or a conversion would set that bit, turning 0x7fa00123 into
  // 0x7fe00123, and the byte comparison would show it.
  const uint32_t nan32 = 0x7fa00123u;
  const uint64_t nan64 = 0xfff4000000000abcull;
  // The points swap the two columns: 1.0 takes column 1 and 0.4 rounds down to column 0. Neither
  // is a tie, so kernels that round ties differently still agree.
  const float xs[2] = {1.0f, 0.4f}, ys[2] = {0.0f, 0.0f};
  const double xd[2] = {1.0, 0.4}, yd[2] = {0.0, 0.0};
  for (const char* name :
       {"q4_ownpi_dInterVector_NN_32_C1", "q4_ownpi_dInterVectorClip_NN_32_C1",
        "q4_ownpi_RemapS_NN_32f_C1", "q4_ownpi_Remap_NN_64_C1", "q4_ownpi_RemapS_NN_64f_C1"}) {
    SCOPED_TRACE(name);
    const zt::KernelEntry* e = zt::findKernel(name);
    ASSERT_NE(e, nullptr);
    const bool wide = e->type == "64" || e->type == "64f";
    const size_t eb = wide ? 8 : 4;
    // The "64" and "64f" kernels share the F64 image because only the element size matters when
    // bits are copied.
    zt::GuardedImage src(wide ? zref::ImgType::F64 : zref::ImgType::F32, {1, 1, false}, 2, 1,
                         zt::Guard::After);
    unsigned char* p = const_cast<unsigned char*>(src.plane(0));
    // Column 0 becomes all zero bits and column 1 receives the NaN, so the two pixels cannot be
    // confused.
    std::memset(p, 0, 2 * eb);
    if (wide)
      std::memcpy(p + eb, &nan64, 8);
    else
      std::memcpy(p + eb, &nan32, 4);
    unsigned char out[16] = {};
    const zref::ImgBounds b = {0, 0, 1, 0, 1, 0};
    zt::DestImage dst(wide ? zref::ImgType::F64 : zref::ImgType::F32, {1, 1, false}, 2, 1);
    // The whole-region form also takes map steps in bytes. 2 * eb serves for them because a map
    // coordinate here is as wide as an element: two floats are 8 bytes, two doubles 16.
    if (e->sig == zt::KernelSig::Whole)
      zt::runWhole(*e, src, dst, wide ? static_cast<const void*>(xd) : xs, int(2 * eb),
                   wide ? static_cast<const void*>(yd) : ys, int(2 * eb), 2, 1, b);
    else
      zt::runRow(*e, src, dst.rowArg(0), xs, ys, 2, b);
    std::memcpy(out, dst.rowDest(0).plane[0], 2 * eb);
    // Bytes are compared because a floating-point comparison fails for any NaN and could not tell
    // one payload from another.
    EXPECT_EQ(std::memcmp(out, p + eb, eb), 0);
    EXPECT_EQ(std::memcmp(out + eb, p, eb), 0);
  }
}

}  // namespace
