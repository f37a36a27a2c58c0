// Every cubic and Catmull-Rom warp row kernel against the plain references, bit for bit, and the
// stated cases of their windows, fractions, ties and pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/warp/warp.h"
#include "image/warp/warp_fixture.h"
#include "reference/image_cubic_ref.h"
#include "reference/image_warp_cubic_ref.h"

namespace {

using zref::ImgType;

struct KernelCase {
  std::string name;
  ownpi_WarpRowKernel fn;
  ImgType type;
  zref::ImgLayout layout;
  bool catmullRom;
};

constexpr ImgType kType_8u = ImgType::U8, kType_16u = ImgType::U16, kType_32f = ImgType::F32,
                  kType_64f = ImgType::F64;
constexpr zref::ImgLayout kLayout_C1 = zwt::kC1, kLayout_C3 = zwt::kC3, kLayout_AC4 = zwt::kAC4,
                          kLayout_P3 = zwt::kP3, kLayout_C4 = zwt::kC4, kLayout_P4 = zwt::kP4;
constexpr bool kCR_C = false, kCR_CR = true;

#define CASE(kind, type, layout)                                                             \
  KernelCase{"WarpAffine_" #kind "_" #type "_" #layout, OWNPI_WARP_NAME(kind, type, layout), \
             kType_##type, kLayout_##layout, kCR_##kind},
const std::vector<KernelCase> kKernels = {OWNPI_WARP_KERNELS_C(CASE) OWNPI_WARP_KERNELS_CR(CASE)};
#undef CASE

struct Call {
  int yStart, yEnd;
  std::vector<ownpi_RowSpan> spans;
  ownpi_InverseCoeffs A;
};

zref::WarpMapRef mapOf(const ownpi_InverseCoeffs& A) {
  return {A.A00, A.A01, A.A02, A.A10, A.A11, A.A12};
}

// The kernel over `img` from row yStart; planar row pointers must come back unchanged.
void runKernel(const KernelCase& c, zwt::Image& src, zwt::Image& img, const Call& call) {
  void* rows[4];
  zref::ImgDest d = img.destAt(call.yStart);
  for (int k = 0; k < 4; ++k) rows[k] = d.plane[k];
  int widest = 1;
  for (auto s : call.spans) widest = std::max(widest, s.xRight - s.xLeft + 1);
  std::vector<float> work(2 * size_t(widest));
  c.fn(src.word(), c.layout.planar ? static_cast<void*>(rows) : d.plane[0], int(src.step),
       int(img.step), call.yStart, call.yEnd, call.spans.data(), &call.A, src.width - 1,
       src.height - 1, work.data());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rows[k], d.plane[k]) << "row pointers";
}

// 8u, 16u, 32f cubic: the row reference of the remap kernels over the stepped points rounded to
// single, with the region widened by one pixel.
template <class T>
void refCubicViaRows(zref::CubicKind kind, const zwt::Image& src, zwt::Image& want,
                     const Call& call) {
  const zref::RefImage<T> s = zref::refImageOf<T>(src.view());
  std::vector<double> us, vs;
  for (int i = 0; i <= call.yEnd - call.yStart; ++i) {
    const auto sp = call.spans[i];
    const int n = sp.xRight - sp.xLeft + 1;
    if (n <= 0) continue;
    zref::refWarpPoints(mapOf(call.A), call.yStart, i, sp.xLeft, n, us, vs);
    std::vector<float> xs(us.begin(), us.end()), ys(vs.begin(), vs.end());
    zref::ImgDest d = want.destAt(call.yStart + i);
    zref::RefDest<T> rd{};
    for (int c = 0; c < src.layout.channels; ++c)
      rd.chan[c] = want.layout.planar ? static_cast<T*>(d.plane[c]) + sp.xLeft
                                      : static_cast<T*>(d.plane[0]) + sp.xLeft * want.layout.stride + c;
    rd.pixStep = want.layout.planar ? 1 : want.layout.stride;
    zref::refCubicRow<T, float>(kind, false, s, rd, xs.data(), ys.data(), n, -1, -1, src.width,
                                src.height, src.width - 1, src.height - 1);
  }
}

void runReference(const KernelCase& c, const zwt::Image& src, zwt::Image& want, const Call& call) {
  std::vector<zref::WarpSpanRef> ref;
  for (auto s : call.spans) ref.push_back({s.xLeft, s.xRight});
  if (c.catmullRom || c.type == ImgType::F64) {
    zref::refWarpCubicRows(c.catmullRom ? zref::WarpCubicRef::CatmullRom : zref::WarpCubicRef::Cubic64,
                           src.view(), want.destAt(call.yStart), want.step, call.yStart, call.yEnd,
                           ref.data(), mapOf(call.A), src.width - 1, src.height - 1);
  } else if (c.type == ImgType::U8) {
    refCubicViaRows<uint8_t>(zref::CubicKind::LagrangeQ14, src, want, call);
  } else if (c.type == ImgType::U16) {
    refCubicViaRows<uint16_t>(zref::CubicKind::Lagrange, src, want, call);
  } else {
    refCubicViaRows<float>(zref::CubicKind::LagrangeCoef, src, want, call);
  }
}

void expectSame(const KernelCase& c, zwt::Image& src, const zwt::Image& dst, const Call& call,
                const char* what) {
  zwt::Image got(dst), want(dst);
  runKernel(c, src, got, call);
  runReference(c, src, want, call);
  EXPECT_TRUE(got == want) << c.name << ": " << what;
}

void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

class WarpCubicKernels : public testing::TestWithParam<KernelCase> {};

// Rotated and scaled maps over the whole source (interior and border windows), random spans with
// empty ones, a scale reaching the last column and row, and (Catmull-Rom) sources narrower than
// four pixels.
TEST_P(WarpCubicKernels, MatchReference) {
  const KernelCase& c = GetParam();
  std::mt19937 rng(99);
  struct Size {
    int w, h;
  };
  std::vector<Size> sizes = {{37, 29}, {6, 5}};
  if (c.catmullRom) sizes.push_back({3, 2});
  for (Size sz : sizes) {
    zwt::Image src(c.type, c.layout, sz.w, sz.h);
    src.randomize(rng);
    zwt::Image dst(c.type, c.layout, 26, 18);
    dst.randomize(rng);
    std::uniform_real_distribution<double> angle(-3.2, 3.2), unit(0, 1);
    const double W = sz.w - 1, H = sz.h - 1;
    for (int trial = 0; trial < 8; ++trial) {
      Call call;
      call.yStart = 2 + trial % 3;
      call.yEnd = 15;
      for (;;) {
        const double a = angle(rng), s = (0.3 + unit(rng)) * std::max(W, H) / 26;
        const double cu = W * unit(rng), cv = H * unit(rng);
        ownpi_InverseCoeffs A{s * std::cos(a), -s * std::sin(a), 0, s * std::sin(a), s * std::cos(a), 0};
        A.A02 = cu - A.A00 * 13 - A.A01 * 9;
        A.A12 = cv - A.A10 * 13 - A.A11 * 9;
        bool inside = true;
        for (int y : {0, 17})
          for (int x : {0, 25}) {
            const double u = A.A00 * x + A.A01 * y + A.A02, v = A.A10 * x + A.A11 * y + A.A12;
            inside = inside && u >= 0 && u <= W && v >= 0 && v <= H;
          }
        if (inside) {
          call.A = A;
          break;
        }
      }
      for (int y = call.yStart; y <= call.yEnd; ++y) {
        const int xl = int(unit(rng) * 25), xr = xl - 2 + int(unit(rng) * (27 - xl));
        call.spans.push_back({xl, std::min(xr, 25)});
      }
      expectSame(c, src, dst, call, "rotation");
    }
    // corner to corner: u = 0 .. xLast, v = 0 .. yLast
    Call edge{0, 17, {}, {W / 25, 0, 0, 0, H / 17, 0}};
    for (int y = 0; y <= 17; ++y) edge.spans.push_back({0, 25});
    expectSame(c, src, dst, edge, "last column and row");
  }
}

// AC4 leaves the fourth value; yEnd < yStart and empty spans write nothing.
TEST_P(WarpCubicKernels, LeavesWhatItMustNot) {
  const KernelCase& c = GetParam();
  std::mt19937 rng(5);
  zwt::Image src(c.type, c.layout, 12, 10);
  src.randomize(rng);
  const zwt::Image dst(c.type, c.layout, 9, 6);
  zwt::Image out(dst);
  Call call{0, 5, std::vector<ownpi_RowSpan>(6, ownpi_RowSpan{0, 8}), {1, 0.1, 0.3, -0.1, 1, 1.2}};
  call.spans[2] = {5, 4};
  runKernel(c, src, out, call);
  const size_t e = zref::imgElemSize(c.type);
  if (c.layout.stride == 4 && c.layout.channels == 3) {
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x)
        for (size_t b = 0; b < e; ++b)
          ASSERT_TRUE(zt::isSentinel(out.planes[0][y * out.step + (x * 4 + 3) * e + b]));
  }
  for (size_t p = 0; p < out.planes.size(); ++p)
    EXPECT_TRUE(std::equal(out.planes[p].begin() + 2 * out.step, out.planes[p].begin() + 3 * out.step,
                           dst.planes[p].begin() + 2 * dst.step))
        << "empty span";
  zwt::Image none(dst);
  runKernel(c, src, none, Call{3, 2, {{0, 8}}, {1, 0, 0, 0, 1, 0}});
  EXPECT_TRUE(none == dst);
}

INSTANTIATE_TEST_SUITE_P(All, WarpCubicKernels, testing::ValuesIn(kKernels),
                         [](const testing::TestParamInfo<KernelCase>& i) { return i.param.name; });

// One-row source rows and one destination pixel for the point (u, v).
template <class T>
T onePoint(ownpi_WarpRowKernel fn, const std::vector<T>& src, int W, int H, double u, double v,
           T init = T(0)) {
  T out[2] = {init, init};
  const ownpi_RowSpan span{0, 0};
  const ownpi_InverseCoeffs A{0, 0, u, 0, 0, v};
  float work[2];
  fn(src.data(), out, int(W * sizeof(T)), int(sizeof out), 0, 0, &span, &A, W - 1, H - 1, work);
  return out[0];
}

// Ties of 0.5 (taps 1, 1, 0, 0 at fraction 0.5): nearest even inline (ix = 3, and ix = W - 3 = 5),
// upward through the border helper (ix = W - 2 = 6, and iy = H - 2 = 6).
TEST(WarpCatmullRom, TiesInlineAndBorder) {
  const int W = 8, H = 8;
  struct Row {
    int row;
    double u;
    std::vector<int> ones;  // columns holding 1 in that row
    int want;
  };
  const Row rows[] = {{3, 3.5, {2, 3}, 0}, {2, 5.5, {4, 5}, 0}, {5, 6.5, {5, 6}, 1}, {6, 3.5, {2, 3}, 1}};
  for (const Row& r : rows) {
    std::vector<uint8_t> s8(W * H, 0);
    std::vector<uint16_t> s16(W * H, 0);
    for (int x : r.ones) s8[r.row * W + x] = 1, s16[r.row * W + x] = 1;
    EXPECT_EQ(onePoint<uint8_t>(q4_ownpi_WarpAffine_CR_8u_C1, s8, W, H, r.u, r.row), r.want) << r.u;
    EXPECT_EQ(onePoint<uint16_t>(q4_ownpi_WarpAffine_CR_16u_C1, s16, W, H, r.u, r.row), r.want)
        << r.u;
  }
}

// 5e-8 below an integer: the base is that integer; the fraction is 0 with single-precision
// fractions and about -5e-8 in 64f. A point that is not a number leaves its pixel.
TEST(WarpCatmullRom, FractionNearInteger) {
  const int W = 9, H = 7;
  std::vector<uint8_t> s8(W * H);
  std::vector<uint16_t> s16(W * H);
  std::vector<float> s32(W * H);
  std::vector<double> s64(W * H);
  for (int i = 0; i < W * H; ++i)
    s8[i] = uint8_t(i * 37), s16[i] = uint16_t(i * 977), s32[i] = float(i * i % 53),
    s64[i] = double(i * i % 53);
  const double u = 4 - 5e-8, v = 3;
  const int at = 3 * W + 4;
  EXPECT_EQ(onePoint(q4_ownpi_WarpAffine_CR_8u_C1, s8, W, H, u, v), s8[at]);
  EXPECT_EQ(onePoint(q4_ownpi_WarpAffine_CR_16u_C1, s16, W, H, u, v), s16[at]);
  EXPECT_EQ(onePoint(q4_ownpi_WarpAffine_CR_32f_C1, s32, W, H, u, v), s32[at]);
  const double got = onePoint(q4_ownpi_WarpAffine_CR_64f_C1, s64, W, H, u, v);
  // derivative along x times -5e-8
  const double slope = 0.5 * (s64[at + 1] - s64[at - 1]);
  EXPECT_NE(got, s64[at]);
  EXPECT_NEAR(got, s64[at] - 5e-8 * slope, 1e-12 * (1 + std::fabs(slope)));
  EXPECT_EQ(onePoint(q4_ownpi_WarpAffine_CR_8u_C1, s8, W, H, NAN, v, uint8_t(7)), 7);
  EXPECT_TRUE(std::isnan(onePoint(q4_ownpi_WarpAffine_CR_32f_C1, s32, W, H, u, NAN, float(NAN))));
  EXPECT_EQ(onePoint(q4_ownpi_WarpAffine_CR_64f_C1, s64, W, H, u, NAN, 2.5), 2.5);
}

// A row of points that are not numbers is left alone in the blocked one-channel walk too.
TEST(WarpCatmullRom, NaNRowLeftAlone) {
  const int W = 12, H = 9;
  const ownpi_RowSpan span{0, 19};
  for (double bad : {double(NAN), 1e300}) {
    const ownpi_InverseCoeffs A{0.3, 0, bad, 0, 0.2, 2};
    std::vector<uint8_t> s8(W * H, 9), d8(20, 7);
    std::vector<uint16_t> s16(W * H, 9), d16(20, 7);
    std::vector<float> s32(W * H, 9), d32(20, 7);
    q4_ownpi_WarpAffine_CR_8u_C1(s8.data(), d8.data(), W, 20, 0, 0, &span, &A, W - 1, H - 1, nullptr);
    q4_ownpi_WarpAffine_CR_16u_C1(s16.data(), d16.data(), 2 * W, 40, 0, 0, &span, &A, W - 1, H - 1,
                                  nullptr);
    q4_ownpi_WarpAffine_CR_32f_C1(s32.data(), d32.data(), 4 * W, 80, 0, 0, &span, &A, W - 1, H - 1,
                                  nullptr);
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(d8[i], 7);
      EXPECT_EQ(d16[i], 7);
      EXPECT_EQ(d32[i], 7.0f);
    }
  }
}

// 32f pairs: an interior and a border window in one pair both go through the helper, which
// flushes a subnormal result to 0; alone, or in an interior pair, the result stays subnormal.
TEST(WarpCatmullRom, PairsOf32f) {
  const int W = 8, H = 8;
  std::vector<float> src(W * H, 1e-39f);
  auto run = [&](int xr, double du) {
    std::vector<float> out(4, -1.0f);
    const ownpi_RowSpan span{0, xr};
    const ownpi_InverseCoeffs A{du, 0, 2.25, 0, 0, 3.25};
    q4_ownpi_WarpAffine_CR_32f_C1(src.data(), out.data(), W * 4, 16, 0, 0, &span, &A, W - 1, H - 1,
                                  nullptr);
    return out;
  };
  const auto mixed = run(2, 4.25);  // 2.25 interior, 6.5 border, then 10.75 alone (border)
  EXPECT_EQ(mixed[0], 0.0f);
  EXPECT_EQ(mixed[1], 0.0f);
  EXPECT_EQ(mixed[2], 0.0f);
  EXPECT_EQ(mixed[3], -1.0f);
  const auto inner = run(2, 1.0);  // 2.25, 3.25 interior pair, then 4.25 alone: all inline
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(inner[i] != 0 && std::fabs(inner[i]) < 1.2e-38f) << i;
  const auto alone = run(0, 4.25);  // the interior pixel alone: inline
  EXPECT_TRUE(alone[0] != 0 && std::fabs(alone[0]) < 1.2e-38f);
}

// 64f cubic: cubic polynomials reproduced to 1e-12 up to u = -1 and u = srcW (and v alike); a
// point past srcW leaves its pixel, the next ones land in their own columns.
TEST(WarpCubic64, ReproducesCubicsToTheRegionEdge) {
  const int W = 9, H = 7;
  auto f = [](double x, double y) {
    return 0.01 * x * x * x - 0.2 * x * x * y + 0.03 * y * y * y + x - 2 * y + 5;
  };
  std::vector<double> src(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) src[y * W + x] = f(x, y);
  struct Row {
    double u0, du, v;
  };
  const Row rows[] = {{-1, 0.125, -1}, {-1, 0.625, 3.3}, {0.25, 0.5, H}, {W - 4.0, 0.25, 6.75}};
  for (const Row& r : rows) {
    std::vector<double> out(17, -7);
    const ownpi_RowSpan span{0, 16};
    const ownpi_InverseCoeffs A{r.du, 0, r.u0, 0, 0, r.v};
    q4_ownpi_WarpAffine_C_64f_C1(src.data(), out.data(), W * 8, 8 * 17, 0, 0, &span, &A, W - 1,
                                 H - 1, nullptr);
    for (int x = 0; x < 17; ++x) {
      const double u = r.u0 + r.du * x;
      if (u <= W) {
        EXPECT_NEAR(out[x], f(u, r.v), 1e-12 * std::max(1.0, std::fabs(f(u, r.v))))
            << "u " << u << " v " << r.v;
      } else {
        EXPECT_EQ(out[x], -7) << u;
      }
    }
  }
  // srcW + 0.001 leaves its pixel; the next points, stepped back inside, land in their columns
  std::vector<double> out(3, -7);
  const ownpi_RowSpan span{0, 2};
  const ownpi_InverseCoeffs A{-1, 0, W + 0.001, 0, 0, 2};
  q4_ownpi_WarpAffine_C_64f_C1(src.data(), out.data(), W * 8, 24, 0, 0, &span, &A, W - 1, H - 1,
                               nullptr);
  EXPECT_EQ(out[0], -7);
  EXPECT_NEAR(out[1], f(W - 0.999, 2), 1e-12 * 100);
  EXPECT_NEAR(out[2], f(W - 1.999, 2), 1e-12 * 100);
}

}  // namespace
