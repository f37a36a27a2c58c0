// Every kernel of the registry against the plain reference, bit for bit, over one table of
// coordinate classes and regions, with guarded sources and sentinel-padded destinations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "image/kernels/harness.h"
#include "sentinel.h"

namespace {

using zref::ImgKernel;
using zref::ImgType;

constexpr int kW = 9, kH = 7;  // source image; xLast = 8, yLast = 6

// Coordinate classes of one axis for the region lo..hi of an image whose last index is last.
template <class C>
std::vector<C> axisClasses(int lo, int hi, int last, bool inImageOnly, bool bilinear8uNoClip) {
  const C inf = std::numeric_limits<C>::infinity();
  std::vector<C> v;
  auto after = [&](C c) { return std::nextafter(c, inf); };
  auto before = [&](C c) { return std::nextafter(c, -inf); };
  if (inImageOnly) {
    // coordinates that every kernel without the test must take
    v = {C(0),
         C(last),
         C(0.49999997f),
         C(2.5),
         C(3.5),
         C(1.25),
         C(last) - C(0.5),
         C(0.5),
         C(last) - C(0.25),
         C(1)};
    if (bilinear8uNoClip) v.push_back(C(last) + C(0.5));
    return v;
  }
  const C l = C(lo), h = C(hi);
  v = {l,
       h,
       before(l),
       after(h),
       l - 1,
       before(l - 1),
       l - C(0.5),
       l - C(0.25),
       h + 1,
       after(h + 1),
       h + C(0.5),
       h + C(0.75),
       (l + h) / 2 + C(0.3),
       l + C(0.7),
       h - C(0.2),
       std::numeric_limits<C>::quiet_NaN(),
       inf,
       -inf,
       C(0.49999997f),
       C(2.5),
       C(3.5),
       C(-0.4)};
  return v;
}

// The regions: x1 < xLast, the whole image, one column at column 0, one row at row 0, one
// column at the last column, a single pixel inside.
const zref::ImgBounds kRegions[] = {
    {2, 1, 6, 5, kW - 1, kH - 1},           {0, 0, kW - 1, kH - 1, kW - 1, kH - 1},
    {0, 1, 0, 5, kW - 1, kH - 1},           {1, 0, 7, 0, kW - 1, kH - 1},
    {kW - 1, 2, kW - 1, 4, kW - 1, kH - 1}, {3, 3, 3, 3, kW - 1, kH - 1},
};

template <class C>
void checkEntry(const zt::KernelEntry& e, const zt::RefKind& rk, zt::Guard where, uint32_t seed) {
  std::mt19937 rng(seed);
  zt::GuardedImage src(rk.type, rk.layout, kW, kH, where);
  src.randomize(rng);
  const bool noTest = rk.kernel == ImgKernel::BilinearNoClip || rk.kernel == ImgKernel::NearestRow;
  const bool whole = e.sig == zt::KernelSig::Whole;
  const size_t eb = zt::elemBytes(rk.type);
  for (const zref::ImgBounds& b : kRegions) {
    if (noTest && &b != &kRegions[0]) continue;  // no region: one pass suffices
    const bool limit8u = rk.kernel == ImgKernel::BilinearNoClip && rk.type == ImgType::U8;
    const std::vector<C> xs = axisClasses<C>(b.x0, b.x1, b.xLast, noTest, limit8u);
    const std::vector<C> ys = axisClasses<C>(b.y0, b.y1, b.yLast, noTest, limit8u);
    const int w = int(xs.size()), h = int(ys.size());
    SCOPED_TRACE(testing::Message()
                 << "region " << b.x0 << "," << b.y0 << ".." << b.x1 << "," << b.y1);
    // maps: row r holds every x class with y class r; steps padded by two entries
    const int mapStride = w + 2;
    std::vector<C> xmap(size_t(mapStride * h)), ymap(size_t(mapStride * h));
    for (int r = 0; r < h; ++r)
      for (int j = 0; j < w; ++j) {
        xmap[size_t(r * mapStride + j)] = xs[size_t(j)];
        ymap[size_t(r * mapStride + j)] = ys[size_t(r)];
      }
    zt::DestImage got(rk.type, rk.layout, w, h), want(rk.type, rk.layout, w, h);
    std::mt19937 drng(seed + 1);
    got.randomize(drng);
    std::mt19937 drng2(seed + 1);
    want.randomize(drng2);
    if (whole) {
      void* before = got.arg();
      void* saved[4];
      std::memcpy(saved, before, sizeof saved);
      zt::runWhole(e, src, got, xmap.data(), int(mapStride * sizeof(C)), ymap.data(),
                   int(mapStride * sizeof(C)), w, h, b);
      if (rk.layout.planar) {
        EXPECT_EQ(std::memcmp(saved, before, sizeof saved), 0);
      }
    } else {
      for (int r = 0; r < h; ++r) {
        void* arg = got.rowArg(r);
        void* saved[4];
        std::memcpy(saved, arg, sizeof saved);
        zt::runRow(e, src, arg, &xmap[size_t(r * mapStride)], &ymap[size_t(r * mapStride)], w, b);
        if (rk.layout.planar) {
          EXPECT_EQ(std::memcmp(saved, arg, sizeof saved), 0);
        }
      }
    }
    for (int r = 0; r < h; ++r)
      for (int j = 0; j < w; ++j)
        zref::refImagePoint(rk.kernel, src.view(), want.rowDest(r), j, w, double(xs[size_t(j)]),
                            double(ys[size_t(r)]), b);
    for (int k = 0; k < got.planes(); ++k) {
      const auto& g = got.bytes(k);
      const auto& x = want.bytes(k);
      ASSERT_EQ(g.size(), x.size());
      int bad = 0;
      for (size_t off = 0; off < g.size() && bad < 5; ++off) {
        if (g[off] == x[off]) continue;
        ++bad;
        const long rel = long(off) - long(zt::DestImage::kMargin);
        const long row = rel / got.step(), inRow = (rel % got.step()) / long(eb);
        ADD_FAILURE() << "plane " << k << " row " << row << " element " << inRow << " (x "
                      << double(xs[size_t(inRow / rk.layout.stride) % xs.size()]) << ", y "
                      << double(ys[size_t(row) % ys.size()]) << ")";
      }
    }
    // untouched sentinel padding and, for AC4, the fourth element, follow from the comparison
    // with the reference, which writes neither
  }
}

// Long rows of accepted points (whole blocks of eight, exact bounds, the last row and column),
// so that every path of a kernel meets the reference.
template <class C>
void checkLongRows(const zt::KernelEntry& e, const zt::RefKind& rk, zt::Guard where,
                   uint32_t seed) {
  std::mt19937 rng(seed);
  zt::GuardedImage src(rk.type, rk.layout, kW, kH, where);
  src.randomize(rng);
  const zref::ImgBounds regions[] = {kRegions[1], kRegions[0], kRegions[2], kRegions[3]};
  constexpr int n = 67;
  for (const zref::ImgBounds& b : regions) {
    std::vector<C> xs(n), ys(n);
    std::uniform_real_distribution<double> ux(b.x0, b.x1), uy(b.y0, b.y1);
    for (int i = 0; i < n; ++i) {
      xs[size_t(i)] = i % 8 == 3 ? C(b.x1) : i % 8 == 5 ? C(int(ux(rng))) : C(ux(rng));
      ys[size_t(i)] = i % 5 == 1 ? C(b.y1) : i % 7 == 2 ? C(b.y0) : C(uy(rng));
    }
    zt::DestImage got(rk.type, rk.layout, n, 1), want(rk.type, rk.layout, n, 1);
    std::mt19937 d1(seed), d2(seed);
    got.randomize(d1);
    want.randomize(d2);
    if (e.sig == zt::KernelSig::Whole)
      zt::runWhole(e, src, got, xs.data(), int(n * sizeof(C)), ys.data(), int(n * sizeof(C)), n, 1,
                   b);
    else
      zt::runRow(e, src, got.rowArg(0), xs.data(), ys.data(), n, b);
    for (int j = 0; j < n; ++j)
      zref::refImagePoint(rk.kernel, src.view(), want.rowDest(0), j, n, double(xs[size_t(j)]),
                          double(ys[size_t(j)]), b);
    for (int k = 0; k < got.planes(); ++k)
      EXPECT_TRUE(got.bytes(k) == want.bytes(k))
          << "plane " << k << " region " << b.x0 << "," << b.y0 << ".." << b.x1 << "," << b.y1;
  }
}

class KernelsMatchReference : public testing::TestWithParam<zt::Guard> {};

TEST_P(KernelsMatchReference, EveryRegistryEntry) {
  int checked = 0;
  uint32_t seed = 1;
  for (const zt::KernelEntry& e : zt::kernelRegistry()) {
    const std::optional<zt::RefKind> rk = zt::refKindOf(e);
    if (!rk) continue;  // kinds with references of their own
    SCOPED_TRACE(e.name);
    if (zt::coordIsDouble(rk->type)) {
      checkEntry<double>(e, *rk, GetParam(), seed++);
      checkLongRows<double>(e, *rk, GetParam(), seed++);
    } else {
      checkEntry<float>(e, *rk, GetParam(), seed++);
      checkLongRows<float>(e, *rk, GetParam(), seed++);
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Guards, KernelsMatchReference,
                         testing::Values(zt::Guard::After, zt::Guard::Before),
                         [](const auto& info) {
                           return info.param == zt::Guard::After ? "GuardAfter" : "GuardBefore";
                         });

// The named kernels exist: every member of each family is in the registry.
TEST(ImageKernels, RegistryHoldsEveryFamily) {
  const char* types5[] = {"8u", "16u", "16s", "32f", "64f"};
  const char* layouts[] = {"C1", "C3", "C4", "AC4", "P3", "P4"};
  std::vector<std::string> names;
  for (const char* l : layouts) {
    for (const char* t : types5) {
      names.push_back(std::string("q4_ownpi_dInterVectorClip_L_") + t + "_" + l);
      names.push_back(std::string("q4_ownpi_dInterVectorClipS_L_") + t + "_" + l);
      names.push_back(std::string("q4_ownpi_RemapS_NN_") + t + "_" + l);
    }
    for (const char* t : {"8u", "16u", "32f"})
      names.push_back(std::string("q4_ownpi_dInterVector_L_") + t + "_" + l);
    for (const char* t : {"8", "16", "32"}) {
      names.push_back(std::string("q4_ownpi_dInterVector_NN_") + t + "_" + l);
      names.push_back(std::string("q4_ownpi_dInterVectorClip_NN_") + t + "_" + l);
    }
    names.push_back(std::string("q4_ownpi_Remap_NN_64_") + l);
  }
  for (const std::string& n : names) EXPECT_NE(zt::findKernel(n), nullptr) << n;
}

}  // namespace
