// Bounds above 2^24 compare exactly: a one-row 8u image 16,777,220 pixels wide against guard
// pages, where float cannot hold every column index.
#include <gtest/gtest.h>

#include <cstring>

#include "image/kernels/harness.h"

namespace {

constexpr int kWide = 16777220;  // xLast = 16777219 has no float: it converts to 16777220.0f

struct WideCase {
  const char* what;
  const char* kernel;
  float x, y;
  int x1;
  int want;  // -1: the destination keeps its value
};

// Column c of the row holds c mod 251; the column pairs near the end are made distinct.
int valueAt(int c) {
  if (c == 16777217) return 17;
  if (c == 16777218) return 18;
  if (c == 16777219) return 19;
  if (c == 8388609) return 9;
  if (c == 8388610) return 10;
  return c % 251;
}

const WideCase kWideCases[] = {
    {"16777220.0f lies past x1 = 16777219", "dInterVectorClip_L_8u_C1", 16777220.0f, 0, 16777219,
     -1},
    {"16777218.0f takes column 16777218", "dInterVectorClip_L_8u_C1", 16777218.0f, 0, 16777219, 18},
    {"x = x1 = 16777218 steps back with fraction 1", "dInterVectorClip_L_8u_C1", 16777218.0f, 0,
     16777218, 18},
    {"nearest row kernel, past x1", "dInterVectorClip_NN_8_C1", 16777220.0f, 0, 16777219, -1},
    {"nearest row kernel, at 16777218", "dInterVectorClip_NN_8_C1", 16777218.0f, 0, 16777219, 18},
    {"whole-region: 16777220.0f is a band point with S at x1", "RemapS_NN_8u_C1", 16777220.0f, 0,
     16777219, 19},
    {"whole-region: band corner takes S at x1, w = 0.5", "RemapS_NN_8u_C1", 16777220.0f, -0.5f,
     16777219, 60},  // 19 + (100 - 19) * 0.5 = 59.5 -> 60
    {"whole-region: x + 0.5 rounds past an odd x1; the column stays x1", "RemapS_NN_8u_C1",
     8388609.0f, 0, 8388609, 9},
};

TEST(ImageKernelsWide, BoundsAbove2To24CompareExactly) {
  for (zt::Guard where : {zt::Guard::After, zt::Guard::Before}) {
    zt::GuardedImage src(zref::ImgType::U8, {1, 1, false}, kWide, 1, where);
    unsigned char* row = const_cast<unsigned char*>(src.plane(0));
    for (int c = 0; c < kWide; ++c) row[c] = uint8_t(valueAt(c));
    for (const WideCase& c : kWideCases) {
      SCOPED_TRACE(c.what);
      const zt::KernelEntry* e = zt::findKernel(std::string("q4_ownpi_") + c.kernel);
      ASSERT_NE(e, nullptr);
      const zref::ImgBounds b = {0, 0, c.x1, 0, kWide - 1, 0};
      zt::DestImage dst(zref::ImgType::U8, {1, 1, false}, 1, 1);
      uint8_t* d = static_cast<uint8_t*>(dst.rowArg(0));
      *d = 100;
      if (e->sig == zt::KernelSig::Whole)
        zt::runWhole(*e, src, dst, &c.x, 4, &c.y, 4, 1, 1, b);
      else
        zt::runRow(*e, src, d, &c.x, &c.y, 1, b);
      EXPECT_EQ(int(*d), c.want < 0 ? 100 : c.want);
    }
  }
}

}  // namespace
