// Analytic checks of the interpolating kernels: 64f bilinear reproduces a bilinear function,
// constant images come back exactly, and each channel or plane of a multi-channel kernel is the
// one-channel kernel on that channel where both share their arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "image/kernels/harness.h"

namespace {

constexpr int kW = 8, kH = 6;

// Random points of the region 1..6 x 1..4 and a few on its edges; all accepted.
template <class C>
void points(std::vector<C>& xs, std::vector<C>& ys, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(1, 6), uy(1, 4);
  xs = {C(1), C(6), C(6), C(1), C(3)};
  ys = {C(1), C(4), C(1), C(4), C(4)};
  for (int i = 0; i < 40; ++i) {
    xs.push_back(C(ux(rng)));
    ys.push_back(C(uy(rng)));
  }
}
constexpr zref::ImgBounds kRegion = {1, 1, 6, 4, kW - 1, kH - 1};

TEST(ImageKernelsAnalytic, Bilinear64fReproducesBilinearFunctions) {
  const double a = 3.25, bx = -1.5, cy = 0.75, dxy = 0.125;
  for (const char* name :
       {"q4_ownpi_dInterVectorClip_L_64f_C1", "q4_ownpi_dInterVectorClipS_L_64f_P3"}) {
    SCOPED_TRACE(name);
    const zt::KernelEntry* e = zt::findKernel(name);
    ASSERT_NE(e, nullptr);
    const zt::RefKind rk = *zt::refKindOf(*e);
    zt::GuardedImage src(rk.type, rk.layout, kW, kH, zt::Guard::After);
    for (int k = 0; k < (rk.layout.planar ? rk.layout.channels : 1); ++k)
      for (int j = 0; j < kH; ++j)
        for (int i = 0; i < kW; ++i) {
          const double v = a + bx * i + cy * j + dxy * i * j + k;
          std::memcpy(const_cast<unsigned char*>(src.plane(k)) + 8 * (j * kW + i), &v, 8);
        }
    std::vector<double> xs, ys;
    points(xs, ys, 5);
    const int n = int(xs.size());
    zt::DestImage dst(rk.type, rk.layout, n, 1);
    zt::runRow(*e, src, dst.rowArg(0), xs.data(), ys.data(), n, kRegion);
    const zref::ImgDest d = dst.rowDest(0);
    for (int k = 0; k < (rk.layout.planar ? rk.layout.channels : 1); ++k)
      for (int i = 0; i < n; ++i) {
        double v;
        std::memcpy(&v, static_cast<unsigned char*>(d.plane[k]) + 8 * i, 8);
        const double x = xs[size_t(i)], y = ys[size_t(i)];
        EXPECT_NEAR(v, a + bx * x + cy * y + dxy * x * y + k, 1e-13) << x << ", " << y;
      }
  }
}

// Runs entry e on src over the points and returns the destination bytes of every plane.
template <class C>
std::vector<std::vector<unsigned char>> runOn(const zt::KernelEntry& e, const zt::GuardedImage& src,
                                              const std::vector<C>& xs, const std::vector<C>& ys) {
  const zt::RefKind rk = *zt::refKindOf(e);
  const int n = int(xs.size());
  zt::DestImage dst(rk.type, rk.layout, n, 1);
  if (e.sig == zt::KernelSig::Whole)
    zt::runWhole(e, src, dst, xs.data(), int(n * sizeof(C)), ys.data(), int(n * sizeof(C)), n, 1,
                 kRegion);
  else
    zt::runRow(e, src, dst.rowArg(0), xs.data(), ys.data(), n, kRegion);
  std::vector<std::vector<unsigned char>> out;
  for (int k = 0; k < dst.planes(); ++k) out.push_back(dst.bytes(k));
  return out;
}

// Constant images: every accepted point gives the constant. The weighted sums of the one-channel
// 32f kernels may round c (1 - f) + c f off c and are left out; 16u rounds them back.
template <class C>
void checkConstant(const zt::KernelEntry& e, const zt::RefKind& rk) {
  const size_t eb = zt::elemBytes(rk.type);
  zt::GuardedImage src(rk.type, rk.layout, kW, kH, zt::Guard::After);
  const double value = rk.type == zref::ImgType::S16  ? -1234
                       : rk.type == zref::ImgType::U8 ? 201
                                                      : 40001;
  const int planes = rk.layout.planar ? rk.layout.channels : 1;
  const int per = rk.layout.planar ? 1 : rk.layout.stride;
  unsigned char elem[8];
  switch (rk.type) {
    case zref::ImgType::U8:
      elem[0] = uint8_t(value);
      break;
    case zref::ImgType::U16: {
      uint16_t v = uint16_t(value);
      std::memcpy(elem, &v, 2);
      break;
    }
    case zref::ImgType::S16: {
      int16_t v = int16_t(value);
      std::memcpy(elem, &v, 2);
      break;
    }
    case zref::ImgType::F32: {
      float v = float(value);
      std::memcpy(elem, &v, 4);
      break;
    }
    case zref::ImgType::F64:
      std::memcpy(elem, &value, 8);
      break;
  }
  for (int k = 0; k < planes; ++k)
    for (int i = 0; i < kW * kH * per; ++i)
      std::memcpy(const_cast<unsigned char*>(src.plane(k)) + size_t(i) * eb, elem, eb);
  std::vector<C> xs, ys;
  points(xs, ys, 11);
  const auto out = runOn(e, src, xs, ys);
  for (size_t k = 0; k < out.size(); ++k)
    for (size_t i = 0; i < xs.size(); ++i)
      for (int c = 0; c < (rk.layout.planar ? 1 : rk.layout.channels); ++c)
        EXPECT_EQ(
            std::memcmp(out[k].data() + zt::DestImage::kMargin + (i * size_t(per) + size_t(c)) * eb,
                        elem, eb),
            0)
            << "point " << i << " channel " << c << " plane " << k;
}

TEST(ImageKernelsAnalytic, ConstantImagesComeBackExactly) {
  for (const zt::KernelEntry& e : zt::kernelRegistry()) {
    const auto rk = zt::refKindOf(e);
    if (!rk) continue;
    const bool weighted32f = rk->type == zref::ImgType::F32 && e.layout == "C1" &&
                             (rk->kernel == zref::ImgKernel::BilinearClip ||
                              rk->kernel == zref::ImgKernel::BilinearNoClip);
    if (weighted32f) continue;
    SCOPED_TRACE(e.name);
    if (zt::coordIsDouble(rk->type))
      checkConstant<double>(e, *rk);
    else
      checkConstant<float>(e, *rk);
  }
}

// Channel k of a multi-channel kernel equals its one-channel sibling run on channel k alone,
// for the kinds whose C1 member shares the arithmetic of the others (8u, 16s and 64f plain
// bilinear, every smooth-edge bilinear, every nearest-neighbour kernel).
template <class C>
void checkChannels(const zt::KernelEntry& e, const zt::RefKind& rk) {
  const std::string c1Name = e.name.substr(0, e.name.size() - e.layout.size()) + "C1";
  const zt::KernelEntry* c1 = zt::findKernel(c1Name);
  ASSERT_NE(c1, nullptr) << c1Name;
  const size_t eb = zt::elemBytes(rk.type);
  std::mt19937 rng(21);
  zt::GuardedImage src(rk.type, rk.layout, kW, kH, zt::Guard::After);
  src.randomize(rng);
  std::vector<C> xs, ys;
  points(xs, ys, 3);
  // band points too, for the smooth-edge kinds
  xs.push_back(C(0.5));
  ys.push_back(C(2));
  xs.push_back(C(6.75));
  ys.push_back(C(0.25));
  const auto out = runOn(e, src, xs, ys);
  for (int k = 0; k < rk.layout.channels; ++k) {
    zt::GuardedImage one(rk.type, {1, 1, false}, kW, kH, zt::Guard::After);
    for (int p = 0; p < kW * kH; ++p) {
      const unsigned char* from =
          rk.layout.planar ? src.plane(k) + size_t(p) * eb
                           : src.plane(0) + (size_t(p) * size_t(rk.layout.stride) + size_t(k)) * eb;
      std::memcpy(const_cast<unsigned char*>(one.plane(0)) + size_t(p) * eb, from, eb);
    }
    // the same old destination values as channel k received
    const auto ref = runOn(*c1, one, xs, ys);
    for (size_t i = 0; i < xs.size(); ++i) {
      const unsigned char* got = rk.layout.planar
                                     ? out[size_t(k)].data() + zt::DestImage::kMargin + i * eb
                                     : out[0].data() + zt::DestImage::kMargin +
                                           (i * size_t(rk.layout.stride) + size_t(k)) * eb;
      const unsigned char* want = ref[0].data() + zt::DestImage::kMargin + i * eb;
      const bool band = i + 2 >= xs.size();
      if (band) continue;  // old values differ between the runs
      EXPECT_EQ(std::memcmp(got, want, eb), 0) << "channel " << k << " point " << i;
    }
  }
}

TEST(ImageKernelsAnalytic, ChannelsMatchTheOneChannelKernel) {
  for (const zt::KernelEntry& e : zt::kernelRegistry()) {
    const auto rk = zt::refKindOf(e);
    if (!rk || e.layout == "C1") continue;
    const bool sameForm = rk->kernel != zref::ImgKernel::BilinearClip &&
                          rk->kernel != zref::ImgKernel::BilinearNoClip;
    const bool plainShared = rk->kernel == zref::ImgKernel::BilinearClip &&
                             (rk->type == zref::ImgType::U8 || rk->type == zref::ImgType::S16 ||
                              rk->type == zref::ImgType::F64);
    if (!sameForm && !plainShared) continue;
    SCOPED_TRACE(e.name);
    if (zt::coordIsDouble(rk->type))
      checkChannels<double>(e, *rk);
    else
      checkChannels<float>(e, *rk);
  }
}

}  // namespace
