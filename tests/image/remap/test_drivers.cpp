// The remap row drivers: destination and maps advanced each by its own step, planes in any
// order, the caller's arrays untouched, no rows for a height of 0 or less.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/remap/remap.h"
#include "image/remap/remap_fixture.h"

namespace zt_remap {
namespace {

// Calls the remap row drivers directly through a table of function pointers and compares their
// output with the reference from expectRemap. A table entry names its element type and layout as
// strings, from which the test picks T and checkDriver the layout. checkDriver keeps two equal
// destinations: the driver writes one, the reference the other, and both regions are then
// compared.
struct Driver {
  const char* name;
  void (*fn)();
  const char* type;
  const char* layout;
  Kind kind;
  bool smooth;
};

// The signature depends on the coordinate type of the maps, so the table stores a plain void (*)()
// and checkDriver must cast it back for CoordOf<T> before the call. smooth has to agree with the
// stem, since it steers just the reference.
#define ZT_DRIVER(stem, kind, type, layout, smooth)                                           \
  {#stem "_" #kind "_" #type "_" #layout, reinterpret_cast<void (*)()>(&q4_ownpi_##stem##_##kind##_##type##_##layout), \
   #type, #layout, Kind::kind, smooth}
const Driver kDrivers[] = {
    ZT_DRIVER(Remap, L, 8u, C3, false),    ZT_DRIVER(RemapS, L, 16s, P3, true),
    ZT_DRIVER(Remap, L, 64f, P4, false),   ZT_DRIVER(Remap, C, 16u, AC4, false),
    ZT_DRIVER(Remap, C, 32f, C1, false),   ZT_DRIVER(Remap, C, 32f, C3, false),
    ZT_DRIVER(Remap, C, 32f, C4, false),   ZT_DRIVER(Remap, C, 32f, AC4, false),
    ZT_DRIVER(Remap, C, 32f, P3, false),   ZT_DRIVER(Remap, C, 32f, P4, false),
    ZT_DRIVER(RemapS, C, 32f, AC4, true),  ZT_DRIVER(RemapS, C, 32f, P4, true),
    ZT_DRIVER(RemapS, C, 8u, P4, true),    ZT_DRIVER(Remap, CR, 16s, C4, false),
    ZT_DRIVER(RemapS, CR, 64f, C3, true),  ZT_DRIVER(Remap, CR, 8u, P3, false),
};
#undef ZT_DRIVER

// Runs driver d over `height` rows (the maps hold 4) on copies of one destination region whose
// step is no multiple of the pixel size; planes in reversed order.
template <class T>
void checkDriver(const Driver& d, int height, uint32_t seed) {
  using C = ownpi::CoordOf<T>;
  const Layout lay = layoutNamed(d.layout);
  TestImage<T> img(9, 8, lay, zt::Guard::After);
  std::mt19937 g(seed);
  img.fill([&](int, int, int) { return zt_img::randomValue<T>(g); });
  std::reverse(img.planePtrs.begin(), img.planePtrs.end());
  const Bounds b{1, 1, 7, 6};
  std::vector<std::vector<C>> xs, ys;
  mixedPoints<C>(b, 6, 4, seed, xs, ys);
  const Maps<C> m(xs, ys, 5, 2);
  const int pixel = int(sizeof(T)) * lay.stride;
  // The padding counts elements: 8u C3 gives 18 + 1 = 19 bytes, 32f C1 gives 24 + 8 = 32. A
  // one-byte pixel, whose half is 0, still gets one element.
  const int step = 6 * pixel + (lay.planar ? 3 : pixel / 2 + (pixel == 1)) * int(sizeof(T));
  RegionDest<T> got(lay, 6, std::max(height, 1), step, seed), want(got);
  // The copied pointers still lead into got's buffers; unless they are rebuilt, the reference
  // would write over the driver's output.
  want.origin.clear();
  for (auto& v : want.buf) want.origin.push_back(reinterpret_cast<T*>(v.data() + want.kMargin));
  std::reverse(got.origin.begin(), got.origin.end());
  std::reverse(want.origin.begin(), want.origin.end());
  const std::vector<T*> dstPlanes = got.origin;
  const std::vector<const T*> srcPlanes = img.planePtrs;
  reinterpret_cast<ownpi_RemapKernelT<C>>(d.fn)(img.arg(), img.srcStep, got.arg(), got.step,
                                                m.xRow(0), m.xStep, m.yRow(0), m.yStep, 6, height,
                                                b.x0, b.y0, b.x1, b.y1, img.W - 1, img.H - 1);
  EXPECT_EQ(got.origin, dstPlanes) << d.name;
  EXPECT_EQ(img.planePtrs, srcPlanes) << d.name;
  std::vector<Loose> loose;
  // For 0 or fewer rows want keeps its initial bytes, so a stray write by the driver shows as a
  // difference.
  if (height > 0) {
    // expectRemap takes no height, so the maps themselves are cut to the rows the driver was
    // given.
    const std::vector<std::vector<C>> xh(xs.begin(), xs.begin() + height),
        yh(ys.begin(), ys.begin() + height);
    loose = expectRemap(d.kind, d.smooth, img, Maps<C>(xh, yh, 5, 2), b, want);
  }
  EXPECT_TRUE(sameRegion(got, want, loose)) << d.name << " height " << height;
}

TEST(RemapDrivers, AdvanceEachArrayByItsOwnStep) {
  uint32_t seed = 7;
  for (const Driver& d : kDrivers)
    for (int height : {4, 1, 0, -3})
      zt_img::withType(typeNamed(d.type), [&]<class T>() { checkDriver<T>(d, height, seed++); });
}

}  // namespace
}  // namespace zt_remap
