// Every nearest and bilinear warp row kernel against the plain reference, bit for bit, and the
// stated rounding cases of the source-pixel choice.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "image/warp/warp.h"
#include "image/warp/warp_fixture.h"
#include "reference/image_warp_ref.h"

namespace {

using zref::ImgType;
using zref::WarpKindRef;

// Ties a kernel to the type, layout and interpolation that the reference needs to do the same
// work. The name serves as test name and failure label.
struct KernelCase {
  std::string name;
  ownpi_WarpRowKernel fn;
  ImgType type;
  zref::ImgLayout layout;
  WarpKindRef kind;
};

// CASE pastes a kernel's type token onto kType_, so each spelling needs a constant. Nearest
// kernels are named by element width and bilinear ones by type, which is why 8 and 8u both mean
// U8.
constexpr ImgType kType_8 = ImgType::U8, kType_8u = ImgType::U8, kType_16 = ImgType::U16,
                  kType_16u = ImgType::U16, kType_32 = ImgType::F32, kType_32f = ImgType::F32,
                  kType_64 = ImgType::F64, kType_64f = ImgType::F64;
constexpr zref::ImgLayout kLayout_C1 = zwt::kC1, kLayout_C3 = zwt::kC3, kLayout_AC4 = zwt::kAC4,
                          kLayout_P3 = zwt::kP3, kLayout_C4 = zwt::kC4, kLayout_P4 = zwt::kP4;
constexpr WarpKindRef kKind_NN = WarpKindRef::Nearest, kKind_L = WarpKindRef::Bilinear;

// CASE(NN, 8, C1) becomes the name WarpAffine_NN_8_C1 with kType_8, kLayout_C1 and kKind_NN. The
// trailing comma lets the kernel lists expand straight into an initializer. A token without a
// matching constant fails to compile.
#define CASE(kind, type, layout)                                                             \
  KernelCase{"WarpAffine_" #kind "_" #type "_" #layout, OWNPI_WARP_NAME(kind, type, layout), \
             kType_##type, kLayout_##layout, kKind_##kind},
const std::vector<KernelCase> kKernels = {OWNPI_WARP_KERNELS_NN(CASE) OWNPI_WARP_KERNELS_L(CASE)};
#undef CASE

// spans[0] belongs to row yStart, and there must be one span for each row up to yEnd. A maps
// destination pixels to source positions.
struct Call {
  int yStart, yEnd;
  std::vector<ownpi_RowSpan> spans;
  ownpi_InverseCoeffs A;
};

// Runs kernel and reference on copies of dst; both must leave the same bytes.
void expectSame(const KernelCase& c, zwt::Image& src, const zwt::Image& dst, const Call& call) {
  // Both copies start from the same bytes, so a write outside the spans shows up as a difference
  // too.
  zwt::Image got(dst), want(dst);
  void* rows[4];
  void* word;
  zref::ImgDest d = got.destAt(call.yStart);
  // Planar kernels receive an array of plane pointers through the same untyped argument that
  // carries the pixel address for interleaved layouts.
  if (c.layout.planar) {
    for (int k = 0; k < 4; ++k) rows[k] = d.plane[k];
    word = rows;
  } else {
    word = d.plane[0];
  }
  // The kernel takes the last source column and row, hence width - 1 and height - 1, not the
  // sizes.
  c.fn(src.word(), word, int(src.step), int(got.step), call.yStart, call.yEnd, call.spans.data(),
       &call.A, src.width - 1, src.height - 1, nullptr);
  // The pointer array belongs to the caller, so a kernel that steps from row to row must do so on
  // its own copies.
  if (c.layout.planar) {
    for (int k = 0; k < c.layout.channels; ++k) EXPECT_EQ(rows[k], d.plane[k]) << "row pointers";
  }
  std::vector<zref::WarpSpanRef> ref;
  for (auto s : call.spans) ref.push_back({s.xLeft, s.xRight});
  const zref::WarpMapRef m{call.A.A00, call.A.A01, call.A.A02, call.A.A10, call.A.A11, call.A.A12};
  zref::refWarpRows(c.kind, src.view(), want.destAt(call.yStart), want.step, call.yStart, call.yEnd,
                    ref.data(), m, src.width - 1, src.height - 1);
  EXPECT_TRUE(got == want) << c.name;
}

// GoogleTest picks this up to print the parameter by name instead of as raw bytes.
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

class WarpKernels : public testing::TestWithParam<KernelCase> {};

// Rotated and scaled maps whose every destination pixel lands inside the source, with random
// spans (some empty), as many odd as even; and the maps reaching the last column and row.
TEST_P(WarpKernels, MatchReference) {
  const KernelCase& c = GetParam();
  std::mt19937 rng(1234);
  zwt::Image src(c.type, c.layout, 37, 29);
  src.randomize(rng, c.kind == WarpKindRef::Nearest);  // nearest moves any bits, NaNs too
  zwt::Image dst(c.type, c.layout, 26, 18);
  std::uniform_real_distribution<double> angle(-3.2, 3.2), scale(0.3, 1.2), unit(0, 1);
  for (int trial = 0; trial < 12; ++trial) {
    Call call;
    // yStart runs through 2, 3 and 4 with a fixed yEnd, giving 14, 13 or 12 rows.
    call.yStart = 2 + trial % 3;
    call.yEnd = 15;
    // map the destination centre (13, 9) onto a random source point, keeping the corners inside
    for (;;) {
      const double a = angle(rng), s = scale(rng);
      const double cu = 8 + 20 * unit(rng), cv = 7 + 14 * unit(rng);
      ownpi_InverseCoeffs A{s * std::cos(a), -s * std::sin(a), 0,
                            s * std::sin(a), s * std::cos(a),  0};
      // Solves for the shift that sends (13, 9) to (cu, cv): A00 * 13 + A01 * 9 + A02 = cu, and
      // likewise for cv.
      A.A02 = cu - A.A00 * 13 - A.A01 * 9;
      A.A12 = cv - A.A10 * 13 - A.A11 * 9;
      bool inside = true;
      // Testing the four corners is enough, since an affine map keeps every other pixel between
      // them. The redraw ends because scales near 0.3 fit: the corners then lie at most about 13 *
      // 0.3 + 9 * 0.3 = 6.6 from the centre, and the centre is 7 or more from each border.
      for (int y : {0, 17})
        for (int x : {0, 25}) {
          const double u = A.A00 * x + A.A01 * y + A.A02, v = A.A10 * x + A.A11 * y + A.A12;
          inside = inside && u >= 0.01 && u <= 35.99 && v >= 0.01 && v <= 27.99;
        }
      if (inside) {
        call.A = A;
        break;
      }
    }
    for (int y = call.yStart; y <= call.yEnd; ++y) {
      // xr starts two below xl, so some spans are empty. With xl = 10 it lies between 8 and 24,
      // and 8 and 9 give no pixel.
      const int xl = int(unit(rng) * 25), xr = xl - 2 + int(unit(rng) * (27 - xl));
      call.spans.push_back({xl, std::min(xr, 25)});
    }
    expectSame(c, src, dst, call);
  }
  // a scale that reaches u = 36 (xLast) and v = 28 (yLast) exactly at the far corner
  Call edge{0, 17, {}, {36.0 / 25, 0, 0, 0, 28.0 / 17, 0}};
  for (int y = 0; y <= 17; ++y) edge.spans.push_back({0, 25});
  expectSame(c, src, dst, edge);
  // identity and whole-pixel translations reproduce the source
  for (auto [tu, tv] : {std::pair{0, 0}, std::pair{3, 5}, std::pair{11, 7}}) {
    zwt::Image out(dst);
    void* rows[4];
    zref::ImgDest d = out.destAt(1);
    void* word = d.plane[0];
    if (c.layout.planar) {
      for (int k = 0; k < 4; ++k) rows[k] = d.plane[k];
      word = rows;
    }
    // Twelve spans for rows 1 to 12. With the largest shift, column 24 reads source column 35 and
    // row 12 reads row 19, both inside the 37 by 29 source.
    std::vector<ownpi_RowSpan> spans(12, ownpi_RowSpan{2, 24});
    const ownpi_InverseCoeffs A{1, 0, double(tu), 0, 1, double(tv)};
    c.fn(src.word(), word, int(src.step), int(out.step), 1, 12, spans.data(), &A, 36, 28, nullptr);
    for (int y = 1; y <= 12; ++y)
      for (int x = 2; x <= 24; ++x)
        for (int k = 0; k < c.layout.channels; ++k) {
          const double s = src.at(x + tu, y + tv, k), o = out.at(x, y, k);
          // Nearest sources may hold NaNs, which differ from themselves, so a NaN on both sides
          // counts as a match.
          ASSERT_TRUE(s == o || (s != s && o != o)) << c.name << " at " << x << "," << y;
        }
    // AC4 leaves the fourth value
    if (c.layout.stride == 4 && c.layout.channels == 3) {
      // Fourth value of pixel 4 in row 5, which is element 4 * 4 + 3 = 19. The pixel lies inside
      // the spans, so its other three values were written.
      EXPECT_TRUE(zt::isSentinel(
          out.planes[0][size_t(out.step) * 5 + (4 * 4 + 3) * zref::imgElemSize(c.type)]));
    }
  }
  // yEnd < yStart writes nothing
  {
    zwt::Image out(dst);
    // The span itself is a full row, so the row range alone has to keep the kernel from writing.
    const ownpi_RowSpan span{0, 25};
    const ownpi_InverseCoeffs A{1, 0, 0, 0, 1, 0};
    zref::ImgDest d = out.destAt(3);
    void* rows[4] = {d.plane[0], d.plane[1], d.plane[2], d.plane[3]};
    c.fn(src.word(), c.layout.planar ? static_cast<void*>(rows) : d.plane[0], int(src.step),
         int(out.step), 3, 2, &span, &A, 36, 28, nullptr);
    EXPECT_TRUE(out == dst);
  }
}

// GoogleTest needs a unique name of letters, digits and underscores for each parameter, which the
// pasted kernel names satisfy.
INSTANTIATE_TEST_SUITE_P(All, WarpKernels, testing::ValuesIn(kKernels),
                         [](const testing::TestParamInfo<KernelCase>& i) { return i.param.name; });

// Source column of a point between columns, and of a point a hair before column 0.
TEST(WarpNearest, TiesAndNoise) {
  struct Row {
    ownpi_WarpRowKernel fn;
    int bytes;
    double u;
    int column;
  };
  // The 64-bit kernel takes ties to the even column, so 2.5 gives 2 and 3.5 gives 4; the narrower
  // ones go up to 3 and 4. A position of -1e-12 must give column 0 and not count as outside.
  const Row rows[] = {
      {q4_ownpi_WarpAffine_NN_8_C1, 1, 2.5, 3},     {q4_ownpi_WarpAffine_NN_16_C1, 2, 2.5, 3},
      {q4_ownpi_WarpAffine_NN_32_C1, 4, 2.5, 3},    {q4_ownpi_WarpAffine_NN_64_C1, 8, 2.5, 2},
      {q4_ownpi_WarpAffine_NN_8_C1, 1, 3.5, 4},     {q4_ownpi_WarpAffine_NN_64_C1, 8, 3.5, 4},
      {q4_ownpi_WarpAffine_NN_8_C1, 1, -1e-12, 0},  {q4_ownpi_WarpAffine_NN_16_C1, 2, -1e-12, 0},
      {q4_ownpi_WarpAffine_NN_32_C1, 4, -1e-12, 0}, {q4_ownpi_WarpAffine_NN_64_C1, 8, -1e-12, 0},
  };
  for (const Row& r : rows) {
    // Room for two rows of eight elements at the widest size, 8 bytes.
    std::vector<unsigned char> src(8 * 8 * 2);
    // Each byte of an element holds the element's index, so the first byte copied names the column
    // at any width. With 2 bytes, bytes 6 and 7 both hold 3.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i / r.bytes);  // element = column
    std::vector<unsigned char> dst(8, 0xEE);
    const ownpi_RowSpan span{0, 0};
    // Destination pixel (0, 0) maps to (u, 0), so only the column choice is in play.
    const ownpi_InverseCoeffs A{1, 0, r.u, 0, 1, 0};
    r.fn(src.data(), dst.data(), 8 * r.bytes, 8, 0, 0, &span, &A, 7, 1, nullptr);
    EXPECT_EQ(dst[0], r.column) << "u = " << r.u << ", " << r.bytes << " bytes";
  }
}

// Halfway between 0 and 1: 8u gives 1, 16u rounds to even (0); between 1 and 2 16u gives 2.
TEST(WarpBilinear, HalfwayValues) {
  struct Row {
    ownpi_WarpRowKernel fn;
    ImgType type;
    zref::ImgLayout layout;
    int lo, hi, want;
  };
  const Row rows[] = {
      {q4_ownpi_WarpAffine_L_8u_C1, ImgType::U8, zwt::kC1, 0, 1, 1},
      {q4_ownpi_WarpAffine_L_8u_C3, ImgType::U8, zwt::kC3, 0, 1, 1},
      {q4_ownpi_WarpAffine_L_8u_P4, ImgType::U8, zwt::kP4, 0, 1, 1},
      {q4_ownpi_WarpAffine_L_16u_C1, ImgType::U16, zwt::kC1, 0, 1, 0},
      {q4_ownpi_WarpAffine_L_16u_C4, ImgType::U16, zwt::kC4, 0, 1, 0},
      {q4_ownpi_WarpAffine_L_16u_C1, ImgType::U16, zwt::kC1, 1, 2, 2},
      {q4_ownpi_WarpAffine_L_16u_P3, ImgType::U16, zwt::kP3, 1, 2, 2},
  };
  for (const Row& r : rows) {
    zwt::Image src(r.type, r.layout, 4, 3), dst(r.type, r.layout, 2, 1);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        for (int k = 0; k < r.layout.channels; ++k) {
          const size_t e = zref::imgElemSize(r.type);
          unsigned char* p =
              r.layout.planar ? src.planes[k].data() + y * src.step + x * e
                              : src.planes[0].data() + y * src.step + (x * r.layout.stride + k) * e;
          // Columns alternate between lo and hi and all rows are equal, so the vertical blend
          // cannot alter the result.
          zref::imgStore(r.type, p, x % 2 ? r.hi : r.lo);
        }
    const ownpi_RowSpan span{0, 0};
    // Destination (0, 0) maps to (0.5, 1), midway between columns 0 and 1 on row 1. The exact
    // blend is therefore 0.5 for the pair 0, 1 and 1.5 for the pair 1, 2.
    const ownpi_InverseCoeffs A{1, 0, 0.5, 0, 1, 1};
    zref::ImgDest d = dst.destAt(0);
    void* rowsPtr[4] = {d.plane[0], d.plane[1], d.plane[2], d.plane[3]};
    r.fn(src.word(), r.layout.planar ? static_cast<void*>(rowsPtr) : d.plane[0], int(src.step),
         int(dst.step), 0, 0, &span, &A, 3, 2, nullptr);
    for (int k = 0; k < r.layout.channels; ++k) EXPECT_EQ(dst.at(0, 0, k), r.want);
  }
}

}  // namespace
