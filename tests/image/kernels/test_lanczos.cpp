// Lanczos-3: the weight table, the tap indices, the per-point helpers against a long-double
// Lanczos-3, and the row kernels against the plain reference (table path bit for bit).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/kernels/border.h"
#include "image/kernels/cubic_fixture.h"
#include "image/kernels/lanczos.h"
#include "reference/image_lanczos_ref.h"

namespace {

using zt_img::Layout;
using zt_img::Region;
using zt_img::TestDest;
using zt_img::TestImage;
using zt_img::Ty;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- table and tap indices ----------------------------------------------------------------------

TEST(Lanczos3Table, EntriesZerosAndInterpolation) {
  // The 304 entries sample the window every 0.01, so they run from 0 to 3.03. The last ones lie
  // past the support of 3 and let an interpolation that starts at entry 300 read entry 301.
  for (int k = 0; k < 304; ++k) {
    SCOPED_TRACE(k);
    const long double exact = zref::refL3((long double)k / 100);
    EXPECT_LE(std::fabs((long double)tblL3[size_t(k)] - exact), 1e-7L);
    // Exact equality, not just the 1e-7 bound above: the row kernels are compared bit for bit, so
    // one entry off by an ulp could change their results.
    EXPECT_EQ(tblL3[size_t(k)], zref::refTblL3(k));  // L3 rounded to the nearest float
  }
  EXPECT_EQ(tblL3[0], 1.0f);
  // L3 vanishes at the whole numbers 1, 2 and 3 and beyond 3. The bit comparison also demands +0
  // there rather than a tiny residue of the sine, which a large neighbouring pixel would magnify.
  for (int k : {100, 200, 300, 301, 302, 303}) ZT_EXPECT_BITS_EQ(0.0f, tblL3[size_t(k)]);
  // linear interpolation between the samples, over [0, 3] and at its end
  long double worst = 0;
  // Steps of 0.0001 put 100 probes in each table interval. For d = 2.9999, k is 299 and t is about
  // 0.99. At d = 3 the index is held at 300, so entry 301 is the last one read.
  for (int m = 0; m <= 30000; ++m) {
    const double d = m / 10000.0;
    const int k = std::min(int(d * 100), 300);
    const double t = d * 100 - k;
    const long double got = tblL3[size_t(k)] + t * (tblL3[size_t(k) + 1] - tblL3[size_t(k)]);
    worst = std::max(worst, std::fabs(got - zref::refL3(d)));
  }
  EXPECT_LT(worst, 5e-5L);
}

// The taps are base - 2 to base + 3, each clamped to 0..n-1. For 7.0 with n = 10 that is 5, 6, 7,
// 8, 9 and 10, the last clamped to 9. The base drops the fraction towards zero, so -0.5 has base 0
// and -1.5 has base -1. The value 2.99999995 becomes 3 in single precision and has base 3, while
// 0.99999988 is a float below 1 and keeps base 0.
TEST(Lanczos3Taps, SetIndexWorkedValues) {
  struct Case {
    double v;
    int n;
    int idx[6];
  } cases[] = {
      {0.0, 10, {0, 0, 0, 1, 2, 3}},        {0.5, 10, {0, 0, 0, 1, 2, 3}},
      {2.99999995, 10, {1, 2, 3, 4, 5, 6}}, {7.0, 10, {5, 6, 7, 8, 9, 9}},
      {9.0, 10, {7, 8, 9, 9, 9, 9}},        {-0.5, 10, {0, 0, 0, 1, 2, 3}},
      {-1.5, 10, {0, 0, 0, 0, 1, 2}},       {2.0, 6, {0, 1, 2, 3, 4, 5}},
      {3.0, 6, {1, 2, 3, 4, 5, 5}},         {0.99999988, 10, {0, 0, 0, 1, 2, 3}},
      {5.0, 1, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " n=" << c.n);
    // No expected tap is -7, so an index the function leaves unwritten shows up as a mismatch.
    int32_t idx[6] = {-7, -7, -7, -7, -7, -7};
    q4_setIndexL3(c.v, c.n, idx);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(idx[k], c.idx[k]) << k;
  }
  // any coordinate, also beyond int32 or not a number, keeps the taps in the image
  for (double v : {1e300, -1e300, 2147483647.5, -2147483649.0, double(kNaN), double(kInf)}) {
    int32_t idx[6];
    // With n = 7 the valid taps are 0 to 6. Which of them a wild coordinate selects is left open;
    // only the range matters, because the taps become memory offsets.
    q4_setIndexL3(v, 7, idx);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(idx[k] >= 0 && idx[k] <= 6) << v;
  }
}

// ---- per-point helpers --------------------------------------------------------------------------

// The B-form helpers by element type.
#define ZT_L3_HELPERS(ts, T, D)                                                                  \
  void pixelB(const T* c, int step, int stride, T* d, int n, D dx, D dy, const int32_t* xo,    \
              const int32_t* yo) {                                                             \
    q4_ownpi_dInterPoint_L3_PixelB_##ts(c, step, stride, d, n, dx, dy, xo, yo);                \
  }                                                                                            \
  void planeB(const T* const* planes, int step, int off, T* const* d, int at, int n, D dx, D dy, \
              const int32_t* xo, const int32_t* yo) {                                          \
    q4_ownpi_dInterPoint_L3_PlaneB_##ts(planes, step, off, d, at, n, dx, dy, xo, yo);          \
  }
// Expanding the list gives one overload of pixelB and planeB per element type, so checkHelpers can
// call them from a template and let the argument types pick the typed helper.
OWNPI_L3_HELPER_TYPES(ZT_L3_HELPERS)
#undef ZT_L3_HELPERS

// Whether a helper result agrees with the long-double value v: integers exactly (one unit within
// 1e-9 of a tie), 32f within one ulp, 64f within 1e-13 of the window's magnitude.
template <class T>
testing::AssertionResult helperAgrees(T got, long double v, double scale) {
  // The reference applies the store rule to the long-double value first, so integer types are
  // compared after rounding and saturation.
  const T want = zref::refL3Store<T>(v);
  if constexpr (std::is_integral_v<T>) {
    if (got == want) return testing::AssertionSuccess();
    // For v = 2.5 - 1e-10 the helper's own rounding may land on either side of the tie, so 2 and 3
    // both pass. For v = 2.3 the fraction is 0.2 away from a tie and only 2 passes.
    const long double frac = v - std::floor(v);
    if (std::abs(int(got) - int(want)) <= 1 && std::fabs(frac - 0.5L) < 1e-9L)
      return testing::AssertionSuccess();
  } else if constexpr (std::is_same_v<T, float>) {
    // one ulp of the result, or double rounding of the window's magnitude where it cancels
    if (zt::sameBits(got, want) || std::abs(zt::ulpDiff(got, want)) <= 1 ||
        std::fabs((long double)got - v) <= 1e-15L * scale)
      return testing::AssertionSuccess();
  } else {
    // The bound scales with the largest source magnitude, not only with the result: the negative
    // lobes can cancel large terms, and then a small result carries the rounding error of the
    // large ones.
    if (std::fabs((long double)got - v) <= 1e-13L * std::max<long double>(std::fabs(v), scale))
      return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "got " << double(got) << " want " << double(v);
}

// A random W x H image of n channels (packed, stride `stride`) or planes.
template <class T>
struct HelperImage {
  // Planes and packed images share this storage: a packed image is one vector with interleaved
  // channels, a planar one has a vector per plane and a stride of 1. W and H must match the sizes
  // that checkHelpers passes to tapsAround, 9 and 8.
  int W = 9, H = 8, stride, planes;
  std::vector<std::vector<T>> data;
  HelperImage(int stride_, int planes_, std::mt19937& g) : stride(stride_), planes(planes_) {
    for (int p = 0; p < planes; ++p) {
      data.emplace_back(size_t(W) * H * stride);
      for (T& v : data.back()) v = zt_img::randomValue<T>(g);
    }
  }
  // Bytes from one row to the next, with no padding: 9 pixels of four doubles take 288.
  int step() const { return int(sizeof(T)) * W * stride; }
  // The view borrows the vectors, so it is valid only while this image lives. nCh may be smaller
  // than the stride, which leaves the fourth packed element out of the reference.
  zref::RefImage<T> ref(int nCh) const {
    zref::RefImage<T> r{};
    for (int c = 0; c < nCh; ++c) r.chan[c] = planes > 1 ? data[c].data() : data[0].data() + c;
    r.pixStep = stride;
    r.srcStep = step();
    r.nCh = nCh;
    r.planar = planes > 1;
    return r;
  }
  double scale() const {
    // Starting from 1 keeps the tolerances above zero for an image of tiny values.
    double m = 1;
    for (const auto& p : data)
      for (T v : p) m = std::max(m, std::fabs(double(v)));
    return m;
  }
};

// Taps of one axis around base b in an image of n pixels: index form and offset form.
void tapsAround(int b, int n, long idx[6], int32_t off[6], bool rows) {
  // For b = 0 and n = 9 the unclamped taps -2 to 3 become 0, 0, 0, 1, 2, 3, so the edge pixel is
  // repeated.
  for (int k = 0; k < 6; ++k) idx[k] = std::clamp(b - 2 + k, 0, n - 1);
  // The two axes use different encodings. Columns hold the first tap and then distances from it:
  // 0, 0, 0, 1, 2, 3 in the example above. Rows hold the whole span and then the step from each
  // tap to the next: 3, 0, 0, 1, 1, 1. Swapping the two forms would address wrong pixels.
  off[0] = rows ? int32_t(idx[5] - idx[0]) : int32_t(idx[0]);
  for (int k = 1; k < 6; ++k) off[k] = int32_t(rows ? idx[k] - idx[k - 1] : idx[k] - idx[0]);
}

template <class T, class D>
void checkHelpers(const char* name, D dist(std::mt19937&)) {
  // A fixed seed makes a failing trial repeat on the next run.
  std::mt19937 g(11);
  // The stride is the distance between pixels in elements, channels is how many are computed. The
  // pair {4, 3} covers a pixel whose fourth element must stay as it was.
  struct Pack {
    int stride, channels;
  } packs[] = {{1, 1}, {3, 3}, {4, 4}, {4, 3}};
  for (int trial = 0; trial < 60; ++trial) {
    const D dx = dist(g), dy = dist(g);
    // Bases cover every pixel of the 9 x 8 image, so many windows hang over an edge and repeat
    // taps through the clamping.
    std::uniform_int_distribution<int> bx(0, 8), by(0, 7);
    long cols[6], rows[6];
    int32_t xo[6], yo[6];
    tapsAround(bx(g), 9, cols, xo, false);
    tapsAround(by(g), 8, rows, yo, true);
    const bool dbl = std::is_same_v<D, double>;
    for (const Pack& pk : packs) {
      HelperImage<T> img(pk.stride, 1, g);
      // The pointer already stands on the first tap's row and column; the remaining offsets lead
      // on from there. Elements are counted here, while step() is in bytes.
      const T* corner = img.data[0].data() + (rows[0] * img.W + cols[0]) * pk.stride;
      // One element more than the widest pixel, so even with four channels there is a sentinel
      // behind the result.
      T out[5];
      const T sentinel = T(77);
      std::fill(out, out + 5, sentinel);
      pixelB(corner, img.step(), pk.stride, out, pk.channels, dx, dy, xo, yo);
      const zref::RefImage<T> r = img.ref(pk.channels);
      for (int c = 0; c < pk.channels; ++c)
        EXPECT_TRUE(helperAgrees(out[c], zref::refL3Point(r, c, cols, rows, dx, dy, dbl),
                                 img.scale()))
            << name << " PixelB stride " << pk.stride << " ch " << c << " d " << dx << ", " << dy;
      for (int c = pk.channels; c < 5; ++c) EXPECT_TRUE(zt_img::sameElem(out[c], sentinel));
      if constexpr (std::is_same_v<T, double>) {
        // the contiguous form, on an unclamped window
        long cc[6], rr[6];
        // This form takes no offset arrays and reads six consecutive rows and columns, so the
        // window must lie wholly inside: taps 1 to 6 fit both the 9 columns and the 8 rows.
        for (int k = 0; k < 6; ++k) cc[k] = 1 + k, rr[k] = 1 + k;
        const double* c0 = img.data[0].data() + (1 * img.W + 1) * pk.stride;
        q4_ownpi_dInterPoint_L3_Pixel_64f(c0, img.step(), pk.stride, out, pk.channels, dx, dy);
        for (int c = 0; c < pk.channels; ++c)
          EXPECT_TRUE(helperAgrees(out[c], zref::refL3Point(r, c, cc, rr, dx, dy, true),
                                   img.scale()));
      }
    }
    for (int np : {3, 4}) {
      HelperImage<T> img(1, np, g);
      const T* planes[4];
      T outRows[4][8];
      T* dst[4];
      for (int p = 0; p < np; ++p) {
        planes[p] = img.data[p].data();
        std::fill(outRows[p], outRows[p] + 8, T(77));
        dst[p] = outRows[p];
      }
      // The planar helper takes one byte offset that is applied to every plane, so all planes must
      // share the same step.
      const int off = int(rows[0] * img.step() + cols[0] * long(sizeof(T)));
      // The results go to element 5 of each destination row. The checks below also require the
      // seven other elements to keep their 77.
      planeB(planes, img.step(), off, dst, 5, np, dx, dy, xo, yo);
      const zref::RefImage<T> r = img.ref(np);
      for (int p = 0; p < np; ++p) {
        EXPECT_TRUE(helperAgrees(outRows[p][5], zref::refL3Point(r, p, cols, rows, dx, dy, dbl),
                                 img.scale()))
            << name << " PlaneB " << np << " plane " << p;
        for (int k = 0; k < 8; ++k)
          EXPECT_TRUE(k == 5 || zt_img::sameElem(outRows[p][k], T(77)));
      }
      if constexpr (std::is_same_v<T, double>) {
        long cc[6], rr[6];
        // Columns 2 to 7 and rows 1 to 6, again without clamping. The offset passed below is one
        // row plus two doubles of 8 bytes, which is the first tap of this window.
        for (int k = 0; k < 6; ++k) cc[k] = 2 + k, rr[k] = 1 + k;
        q4_ownpi_dInterPoint_L3_Plane_64f(planes, img.step(), int(img.step() + 2 * 8), dst, 2, np,
                                          dx, dy);
        // Element 2 is a slot the previous call had to leave at 77, so a result found here comes
        // from this call.
        for (int p = 0; p < np; ++p)
          EXPECT_TRUE(helperAgrees(outRows[p][2], zref::refL3Point(r, p, cc, rr, dx, dy, true),
                                   img.scale()));
      }
    }
  }
}

// Distances in (-3, -2]: random, the integer point -2, and a hair above -2.
template <class D>
D helperDistance(std::mt19937& g) {
  // The distance is -2 minus the fraction of the coordinate, so 2.25 gives -2.25. One draw in ten
  // is the integer point and one in ten lies just beside it; the rest are spread over the
  // interval.
  std::uniform_int_distribution<int> pick(0, 9);
  const int k = pick(g);
  if (k == 0) return D(-2);
  if (k == 1) return D(-2) + D(1.1920929e-07);
  std::uniform_real_distribution<double> u(-3.0, -2.0);
  D d = D(u(g));
  // -3 would mean a fraction of 1, which belongs to the next base. The draw can yield it, for
  // instance when a value just above -3 rounds to a float, so it is replaced by -2.5.
  return d == D(-3) ? D(-2.5) : d;
}

TEST(Lanczos3Helpers, MatchLongDoubleLanczos) {
  checkHelpers<uint8_t, float>("8u", helperDistance<float>);
  checkHelpers<uint16_t, float>("16u", helperDistance<float>);
  checkHelpers<int16_t, float>("16s", helperDistance<float>);
  checkHelpers<float, float>("32f", helperDistance<float>);
  checkHelpers<double, double>("64f", helperDistance<double>);
}

// The store of the border helpers: saturate, then add one half and round down (halves go up for
// every sign).
TEST(Lanczos3Helpers, StoreRule) {
  // The rows separate this rule from its neighbours. 2.5 gives 3, where ties to even would give 2.
  // -2.5 gives floor(-2.0) = -2, where rounding away from zero would give -3. -1.7 gives
  // floor(-1.2) = -2, where cutting off the fraction after adding one half would give -1.
  struct Case {
    double v;
    int u8, u16, s16;
  } cases[] = {{254.5, 255, 255, 255},        {255.3, 255, 255, 255},   {-0.4, 0, 0, 0},
               {2.5, 3, 3, 3},                {-1.2, 0, 0, -1},         {-1.7, 0, 0, -2},
               {-2.5, 0, 0, -2},              {-5.0, 0, 0, -5},         {-3.0, 0, 0, -3},
               {65535.7, 255, 65535, 32767},  {-40000.0, 0, 0, -32768}, {32766.5, 255, 32767, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(ownpi::borderStore<uint8_t>(c.v), c.u8);
    EXPECT_EQ(ownpi::borderStore<uint16_t>(c.v), c.u16);
    EXPECT_EQ(ownpi::borderStore<int16_t>(c.v), c.s16);
  }
}

// The 32f store: magnitudes below 2^-126 become +0, the rest round to nearest; zero counts write
// nothing; the integer types saturate.
TEST(Lanczos3Helpers, StoreRulesAtTheIntegerPoint) {
  // The offsets of an unclamped window in a 6 x 6 image: columns 0 to 5 counted from the first,
  // and a row span of 5 followed by single steps.
  const int32_t xo[6] = {0, 1, 2, 3, 4, 5}, yo[6] = {5, 1, 1, 1, 1, 1};
  // With both distances at -2 the fractions are 0 and L3 is 1 at the centre tap and 0 at the
  // others, so the result is the centre pixel and the test sees the store alone.
  struct Case {
    float centre, want;
  } cases[] = {{1e-39f, 0.0f},     {-1e-39f, 0.0f},    {0x1p-126f, 0x1p-126f},
               {1e-37f, 1e-37f},   {-2.5f, -2.5f},     {-0.0f, 0.0f}};
  for (const Case& c : cases) {
    float img[36] = {};
    img[2 * 6 + 2] = c.centre;
    float out[2] = {5.0f, 6.0f};
    // The step of 24 bytes is a row of six floats. One channel is requested, so out[1] must
    // survive.
    q4_ownpi_dInterPoint_L3_PixelB_32f(img, 24, 1, out, 1, -2.0f, -2.0f, xo, yo);
    // Compared by bits because -0.0f equals 0.0f under ==, and the expected zero is the positive
    // one.
    ZT_EXPECT_BITS_EQ(c.want, out[0]);
    EXPECT_EQ(out[1], 6.0f);
  }
  // a zero channel count writes nothing
  float img[36] = {};
  float out = 5.0f;
  q4_ownpi_dInterPoint_L3_PixelB_32f(img, 24, 1, &out, 0, -2.5f, -2.5f, xo, yo);
  EXPECT_EQ(out, 5.0f);
  // the lobes overshoot beside a sharp edge (by about 11%) and saturate: columns below `edge`
  // hold the type's minimum, the others its maximum
  for (int edge : {2, 4}) {
    // The sample sits at column 2.3. With edge 2 it lies on the bright side and 8u comes to about
    // 280, which must clamp to 255 and not wrap. With edge 4 it lies on the dark side and comes to
    // about -19, which must clamp to 0.
    int16_t s16[36];
    uint8_t u8[36];
    for (int k = 0; k < 36; ++k) {
      s16[k] = k % 6 < edge ? int16_t(-32768) : int16_t(32767);
      u8[k] = k % 6 < edge ? uint8_t(0) : uint8_t(255);
    }
    int16_t o16;
    uint8_t o8;
    q4_ownpi_dInterPoint_L3_PixelB_16s(s16, 12, 1, &o16, 1, -2.3f, -2.0f, xo, yo);
    q4_ownpi_dInterPoint_L3_PixelB_8u(u8, 6, 1, &o8, 1, -2.3f, -2.0f, xo, yo);
    EXPECT_EQ(o16, edge == 2 ? 32767 : -32768);
    EXPECT_EQ(o8, edge == 2 ? 255 : 0);
  }
}

// ---- row kernels --------------------------------------------------------------------------------

struct L3Entry {
  std::string name;
  // Smooth kernels also write a band outside the region, mixing the result with the old
  // destination. The reference needs this flag to do the same.
  bool smooth;
  Ty ty;
  Layout layout;
  // The cast that fills this field is valid only if every registry entry of kind L3 really has the
  // row-kernel signature; the compiler can't check it.
  ownpi_RemapRowKernel fn;
};

const std::vector<L3Entry>& l3Kernels() {
  // Built once on first use and shared by the tests below, which keep pointers to its elements; it
  // must not change afterwards.
  static const std::vector<L3Entry> t = [] {
    std::vector<L3Entry> v;
    for (const zt::KernelEntry& k : zt::kernelRegistry())
      if (k.kind == "L3")
        v.push_back({k.name, k.stem == "dInterVectorClipS", zt_img::typeNamed(k.type),
                     zt_img::layoutNamed(k.layout), reinterpret_cast<ownpi_RemapRowKernel>(k.fn)});
    return v;
  }();
  return t;
}

template <class T>
void callL3(const L3Entry& e, const TestImage<T>& img, TestDest<T>& d, const std::vector<float>& xs,
            const std::vector<float>& ys, Region r) {
  // The row width is taken from xs, so ys must be at least as long. Region bounds are inclusive,
  // and the last two arguments are the last column and row, not the image size.
  e.fn(img.arg(), img.srcStep, d.arg(), xs.data(), ys.data(), int(xs.size()), r.x0, r.y0, r.x1,
       r.y1, img.W - 1, img.H - 1);
}

// Kernel against the reference on one row: interior and band bit for bit, border points within
// the helper's tolerance; margins and unwritten pixels (the AC4 alpha) unchanged.
template <class T>
testing::AssertionResult compareRow(const L3Entry& e, const TestImage<T>& img,
                                    const std::vector<float>& xs, const std::vector<float>& ys,
                                    Region r, uint32_t seed) {
  const int width = int(xs.size());
  TestDest<T> got(width, e.layout), want(width, e.layout);
  std::mt19937 g(seed);
  // Both destinations start with the same random contents. A pixel that neither side writes then
  // compares equal, a stray write stands out, and the smooth kernels have identical old values to
  // blend with.
  for (size_t p = 0; p < got.rows.size(); ++p)
    for (size_t k = 0; k < got.len(); ++k)
      got.rows[p][k] = want.rows[p][k] = zt_img::randomValue<T>(g);
  callL3(e, img, got, xs, ys, r);
  double scale = 1;
  for (const auto& p : img.planes)
    for (T v : *p) scale = std::max(scale, std::fabs(double(v)));
  // The reference fills want and returns a log of its writes. Each entry names a pixel and channel
  // and tells whether a tolerance applies to it.
  const auto log = zref::refL3Row<T>(e.smooth, nullptr, img.ref(), want.ref(), xs.data(),
                                     ys.data(), width, r.x0, r.y0, r.x1, r.y1, img.W - 1,
                                     img.H - 1);
  for (size_t p = 0; p < got.rows.size(); ++p) {
    // Checked apart from the elements, because the loop below covers only the row itself.
    if (!got.rows[p].marginsIntact())
      return testing::AssertionFailure() << e.name << ": wrote past the row";
    for (size_t k = 0; k < got.len(); ++k) {
      const T a = got.rows[p][k], b = want.rows[p][k];
      if (zt_img::sameElem(a, b)) continue;
      // In a packed row of stride 4, element 6 is channel 2 of pixel 1. In a planar row the
      // element index is the pixel and the plane is the channel.
      const int i = int(e.layout.planar ? k : k / e.layout.stride);
      const int c = int(e.layout.planar ? p : k % e.layout.stride);
      // Stays null when the reference never wrote this element. Any difference is then a stray
      // write and no tolerance can excuse it.
      const zref::RefWrite* w = nullptr;
      for (const auto& l : log)
        if (l.i == i && l.c == c) w = &l;
      // Only entries marked loose may differ, and only within the helper's tolerance; everything
      // else has to match by bits.
      if (w && w->loose && helperAgrees(a, w->exact, scale)) continue;
      std::ostringstream s;
      // Nine significant digits are enough to recover a float exactly, so the failing coordinates
      // can be typed back in.
      s.precision(9);
      s << e.name << ": pixel " << i << " ch " << c << " at (" << xs[i] << ", " << ys[i]
        << ") region " << r.x0 << ".." << r.x1 << " x " << r.y0 << ".." << r.y1 << " image "
        << img.W << "x" << img.H << ": got " << double(a) << " want " << double(b)
        << (w ? (w->loose ? " (border)" : "") : " (reference left it unchanged)");
      return testing::AssertionFailure() << s.str();
    }
  }
  return testing::AssertionSuccess();
}

// Points of every kind around a region: random inside and around it, integer and near-integer
// coordinates, exact edges and the band limits, the interior limits, NaN and infinities.
void pointsFor(int W, int H, Region r, uint32_t seed, std::vector<float>& xs,
               std::vector<float>& ys) {
  // Points are appended to xs and ys in pairs, which must stay equal in length: 120 random, 16 x
  // 10 special, 8 integer and 6 non-finite ones, 294 in all.
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> px(float(r.x0) - 1.5f, float(r.x1) + 1.5f),
      py(float(r.y0) - 1.5f, float(r.y1) + 1.5f);
  for (int k = 0; k < 120; ++k) xs.push_back(px(g)), ys.push_back(py(g));
  // The interior needs ix < W - 3, so W - 3.5 is still interior and W - 3 is already border. The
  // values r.x0 - 1 and r.x0 - 0.5 probe the band, and the float next above r.x1 is the nearest
  // one outside the region.
  const float special[] = {0.0f,        0.99999988f,         1.99999988f,     0.99999994f,
                           1.0f,        2.0f,                2.5f,            float(W) - 4.0f,
                           float(W) - 3.5f, float(W) - 3.0f,     float(W) - 1.0f, float(r.x0),
                           float(r.x1), float(r.x0) - 0.5f,  float(r.x0) - 1.0f,
                           std::nextafter(float(r.x1), kInf)};
  const float specialY[] = {0.0f, 1.0f, 2.0f, 2.5f, float(H) - 3.0f, float(H) - 3.5f,
                            float(H) - 1.0f, 0.99999988f, 1.99999988f, float(r.y1) + 0.25f};
  for (float x : special)
    for (float y : specialY) xs.push_back(x), ys.push_back(y);
  for (int k = 0; k < 8; ++k) {
    xs.push_back(float(k % W)), ys.push_back(float((3 * k) % H));
  }
  // Each bad value is paired with a valid coordinate on the other axis, so a kernel that tests
  // only one axis fails.
  for (float bad : {kNaN, kInf, -kInf}) {
    xs.push_back(bad), ys.push_back(float(r.y0));
    xs.push_back(float(r.x0)), ys.push_back(bad);
  }
}

template <class T>
void fillImage(TestImage<T>& img, int pattern, std::mt19937& g) {
  if (pattern == 0) {
    img.fill([&](int, int, int) { return zt_img::randomValue<T>(g); });
  } else {
    // a sharp edge between the type's extremes (+-1e4 for 32f), so the lobes overshoot
    const T lo = std::is_integral_v<T> ? std::numeric_limits<T>::lowest() : T(-1e4);
    const T hi = std::is_integral_v<T> ? std::numeric_limits<T>::max() : T(1e4);
    // Diagonal stripes, three pixels low and four high, shifted by one per channel so that
    // mixed-up channels show as a difference.
    img.fill([&](int c, int col, int row) { return (col + row + c) % 7 < 3 ? lo : hi; });
  }
}

TEST(Lanczos3Rows, MatchReference) {
  // A fixed count, because the tests loop over whatever the registry holds: a missing kernel would
  // otherwise be skipped without a failure.
  ASSERT_EQ(l3Kernels().size(), 48u);
  // 6 x 6 is the smallest image with an interior, since 2 <= ix < 3 leaves only ix = 2. In 13 x 11
  // the interior spans several columns and rows.
  struct Size {
    int W, H;
  } sizes[] = {{6, 6}, {13, 11}};
  for (const L3Entry& e : l3Kernels()) {
    zt_img::withType(e.ty, [&]<class T>() {
      uint32_t seed = 1;
      for (const Size& sz : sizes)
        for (zt::Guard guard : {zt::Guard::After, zt::Guard::Before})
          for (int pattern : {0, 1}) {
            TestImage<T> img(sz.W, sz.H, e.layout, guard);
            std::mt19937 g(seed++);
            fillImage(img, pattern, g);
            // The whole image, a region inside it with a margin on each side, and a single column
            // where x0 equals x1.
            const Region regions[] = {{0, 0, sz.W - 1, sz.H - 1},
                                      {1, 2, sz.W - 2, sz.H - 3},
                                      {3, 1, 3, sz.H - 1}};
            for (const Region& r : regions) {
              std::vector<float> xs, ys;
              pointsFor(sz.W, sz.H, r, seed, xs, ys);
              // The assertion returns from the lambda only, so a failure ends this kernel's cases
              // and the loop goes on with the next kernel.
              ASSERT_TRUE(compareRow<T>(e, img, xs, ys, r, seed++));
            }
          }
    });
  }
}

// A width of zero or less writes nothing.
TEST(Lanczos3Rows, EmptyWidthWritesNothing) {
  for (const L3Entry& e : l3Kernels())
    zt_img::withType(e.ty, [&]<class T>() {
      TestImage<T> img(6, 6, e.layout, zt::Guard::After);
      img.fill([](int, int, int) { return T(1); });
      TestDest<T> d(1, e.layout);
      // This point is valid and interior in the 6 x 6 image, so a kernel that processed even one
      // pixel would overwrite the sentinels.
      const std::vector<float> xs{2.5f}, ys{2.5f};
      for (int w : {0, -3}) {
        // Called directly, because callL3 takes the width from the vector and can't pass 0 or -3.
        e.fn(img.arg(), img.srcStep, d.arg(), xs.data(), ys.data(), w, 0, 0, 5, 5, 5, 5);
        for (size_t p = 0; p < d.rows.size(); ++p)
          for (size_t k = 0; k < d.len(); ++k)
            EXPECT_TRUE(zt::isSentinel(d.rows[p][k])) << e.name;
      }
    });
}

// The two accumulation orders give different 32f bits for some points; every layout follows its
// own.
TEST(Lanczos3Rows, AccumulationOrderPerLayout) {
  for (const L3Entry& e : l3Kernels()) {
    if (e.ty != Ty::f32 || e.smooth) continue;
    TestImage<float> img(12, 12, e.layout, zt::Guard::After);
    std::mt19937 g(5);
    std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
    std::uniform_int_distribution<int> ex(-6, 12);
    // Exponents from -6 to 12 mix small and large terms in one sum, so the order of the additions
    // affects the rounding.
    img.fill([&](int, int, int) { return std::ldexp(mant(g), ex(g)); });
    // On a 12 x 12 image the interior takes ix from 2 to 8, so every point drawn here uses the
    // table path, where bits are comparable.
    std::uniform_real_distribution<float> p(2.0f, 8.9f);
    // Planar and single-channel kernels add in one order, packed kernels with several channels in
    // the other.
    const zref::L3Order own = e.layout.planar || e.layout.channels == 1 ? zref::L3Order::First
                                                                        : zref::L3Order::Second;
    const zref::L3Order other =
        own == zref::L3Order::First ? zref::L3Order::Second : zref::L3Order::First;
    bool separated = false;
    // Each try checks the kernel against its own order; the loop stops at the first point where
    // the two orders differ.
    for (int tries = 0; tries < 64 && !separated; ++tries) {
      const std::vector<float> xs{p(g)}, ys{p(g)};
      TestDest<float> got(1, e.layout), a(1, e.layout), b(1, e.layout);
      callL3(e, img, got, xs, ys, {0, 0, 11, 11});
      zref::refL3Row<float>(false, &own, img.ref(), a.ref(), xs.data(), ys.data(), 1, 0, 0, 11,
                            11, 11, 11);
      zref::refL3Row<float>(false, &other, img.ref(), b.ref(), xs.data(), ys.data(), 1, 0, 0, 11,
                            11, 11, 11);
      for (int c = 0; c < e.layout.channels; ++c) {
        ZT_EXPECT_BITS_EQ(a.value(0, c), got.value(0, c));
        if (!zt::sameBits(a.value(0, c), b.value(0, c))) separated = true;
      }
    }
    // Without such a point, the matches above could not tell which order the kernel uses.
    EXPECT_TRUE(separated) << e.name;
  }
}

// Integer coordinates on the interior path return the source pixel exactly, also a 32f 0
// between neighbours of 1e10.
TEST(Lanczos3Rows, IntegerPointsReturnTheSourcePixel) {
  for (const L3Entry& e : l3Kernels())
    zt_img::withType(e.ty, [&]<class T>() {
      TestImage<T> img(9, 8, e.layout, zt::Guard::After);
      std::mt19937 g(9);
      img.fill([&](int, int, int) { return zt_img::randomValue<T>(g); });
      // A checkerboard replaces the random values. A weight of only 1e-8 on a neighbour would add
      // 100 to a zero pixel, so this passes only if the table is exactly 0 at whole distances.
      if constexpr (std::is_same_v<T, float>)
        img.fill([](int, int col, int row) { return (col + row) % 2 ? 1e10f : 0.0f; });
      std::vector<float> xs, ys;
      // These are all the interior integer points of a 9 x 8 image: x below 8 - 2 = 6 and y below
      // 7 - 2 = 5.
      for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 5; ++x) xs.push_back(float(x)), ys.push_back(float(y));
      TestDest<T> d(int(xs.size()), e.layout);
      callL3(e, img, d, xs, ys, {0, 0, 8, 7});
      for (size_t i = 0; i < xs.size(); ++i)
        for (int c = 0; c < e.layout.channels; ++c)
          EXPECT_TRUE(zt_img::sameElem(d.value(i, c), img.at(c, int(xs[i]), int(ys[i]))))
              << e.name << " at " << xs[i] << ", " << ys[i];
    });
}

// Path choice: interior only for 2 <= ix < xLast - 2 (likewise y); a border point equals the
// helper over the clamped taps.
TEST(Lanczos3Rows, InteriorAndBorderPaths) {
  const L3Entry* e = nullptr;
  for (const L3Entry& k : l3Kernels())
    if (k.name == "q4_ownpi_dInterVectorClip_L3_32f_C1") e = &k;
  ASSERT_NE(e, nullptr);
  // In the 6 x 6 image only ix = 2 and iy = 2 are interior, so a coordinate of 3.0 on either axis
  // already takes the border path. In the 12 x 9 image the interior ends at ix = 8 and iy = 5.
  struct Case {
    int W, H;
    float x, y;
    bool interior;
  } cases[] = {
      // fractions between the table's samples, where its interpolation error shows
      {6, 6, 2.505f, 2.505f, true},   {6, 6, 1.505f, 2.505f, false}, {6, 6, 2.505f, 3.0f, false},
      {6, 6, 3.0f, 2.0f, false},      {6, 6, 2.995f, 2.005f, true},  {12, 9, 8.505f, 4.505f, true},
      {12, 9, 9.505f, 4.505f, false}, {12, 9, 4.505f, 5.505f, true}, {12, 9, 4.505f, 6.505f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " at " << c.x << ", " << c.y);
    TestImage<float> img(c.W, c.H, e->layout, zt::Guard::After);
    std::mt19937 g(3);
    img.fill([&](int, int, int) { return zt_img::randomValue<float>(g); });
    const std::vector<float> xs{c.x}, ys{c.y};
    TestDest<float> d(1, e->layout);
    callL3(*e, img, d, xs, ys, {0, 0, c.W - 1, c.H - 1});
    long cols[6], rows[6];
    int32_t xo[6], yo[6];
    const int ix = int(c.x), iy = int(c.y);
    // The taps are rebuilt from the truncated coordinate, which is enough here because none of the
    // cases lies just below an integer.
    tapsAround(ix, c.W, cols, xo, false);
    tapsAround(iy, c.H, rows, yo, true);
    float helper;
    q4_ownpi_dInterPoint_L3_PixelB_32f(&img.at(0, int(cols[0]), int(rows[0])), img.srcStep, 1,
                                       &helper, 1, -2.0f - (c.x - float(ix)),
                                       -2.0f - (c.y - float(iy)), xo, yo);
    // The comparison works both ways. A border point must equal the helper by bits, and an
    // interior point must differ from it, because interpolating the table leaves a small error at
    // these fractions. Equality there would mean that the wrong path was taken.
    EXPECT_EQ(zt::sameBits(helper, d.value(0, 0)), !c.interior)
        << d.value(0, 0) << " helper " << helper;
  }
}

// Coordinates just below 1 and 2 carry to the integer in single precision: the border taps
// follow the kernel's base, so a ramp of 10 per column gives 10 and 20 (not 0 and 10).
TEST(Lanczos3Rows, BorderTapsFollowTheKernelBase) {
  for (const L3Entry& e : l3Kernels())
    zt_img::withType(e.ty, [&]<class T>() {
      TestImage<T> img(10, 8, e.layout, zt::Guard::After);
      // The ramp peaks at 10 * 9 + 7 = 97, so it fits every element type without saturating.
      img.fill([](int, int col, int row) { return T(10 * col + row); });
      const std::vector<float> xs{0.99999988f, 1.99999988f, 4.0f, 4.0f},
          ys{0.0f, 0.0f, 0.99999988f, 1.99999988f};
      TestDest<T> d(4, e.layout);
      callL3(e, img, d, xs, ys, {0, 0, 9, 7});
      // The last two points make the same check for rows: at x = 4 the carried rows 1 and 2 give
      // 41 and 42, where taps from the uncarried base would give 40 and 41.
      const double want[] = {10, 20, 41, 42};
      for (int i = 0; i < 4; ++i)
        for (int c = 0; c < e.layout.channels; ++c)
          EXPECT_NEAR(double(d.value(size_t(i), c)), want[i], 1e-4)
              << e.name << " at " << xs[size_t(i)] << ", " << ys[size_t(i)];
    });
}

// Band values: 8u 15.5 -> 16 packed, 15 planar; 16s -0.75 -> -1 packed, 0 planar; 32f
// D = 1e-10 beside S = 1 at w = 1 -> 0.
TEST(Lanczos3Rows, SmoothEdgeBandWorkedValues) {
  for (const L3Entry& e : l3Kernels()) {
    if (!e.smooth) continue;
    zt_img::withType(e.ty, [&]<class T>() {
      double s, dOld, want;
      float x;
      if constexpr (std::is_same_v<T, uint8_t>) {
        // The region starts at x = 2, so x = 1.5 lies half a pixel outside and w is 0.5: 10 + 0.5
        // * (21 - 10) = 15.5.
        s = 10, dOld = 21, x = 1.5f, want = e.layout.planar ? 15 : 16;
      } else if constexpr (std::is_same_v<T, int16_t>) {
        // At x = 1.75 the weight of the old value is 0.25: -1 + 0.25 * (0 + 1) = -0.75.
        s = -1, dOld = 0, x = 1.75f, want = e.layout.planar ? 0 : -1;
      } else if constexpr (std::is_same_v<T, float>) {
        // At w = 1 the old value has full weight, yet 1e-10 - 1 rounds to -1 in single precision
        // and 1 + (-1) is 0. A form that multiplies each value by its own weight would return
        // 1e-10.
        s = 1, dOld = 1e-10, x = 1.0f, want = 0;
      } else {
        return;
      }
      TestImage<T> img(8, 8, e.layout, zt::Guard::After);
      img.fill([&](int, int, int) { return T(s); });
      TestDest<T> d(1, e.layout);
      // The old value has to be in place before the call, since the band reads the destination it
      // writes.
      for (int c = 0; c < e.layout.channels; ++c) {
        if (e.layout.planar)
          d.ptrs[c][0] = T(dOld);
        else
          d.ptrs[0][c] = T(dOld);
      }
      const std::vector<float> xs{x}, ys{4.0f};
      callL3(e, img, d, xs, ys, {2, 1, 6, 6});
      for (int c = 0; c < e.layout.channels; ++c)
        EXPECT_EQ(double(d.value(0, c)), want) << e.name;
    });
  }
}

// Table-path ties round to even: symmetric windows whose single-precision value is exactly 2.5
// or 3.5 give 2 and 4.
TEST(Lanczos3Rows, InteriorTiesRoundToEven) {
  const L3Entry* e = nullptr;
  for (const L3Entry& k : l3Kernels())
    if (k.name == "q4_ownpi_dInterVectorClip_L3_8u_C1") e = &k;
  ASSERT_NE(e, nullptr);
  // Both sums are needed: 2.5 to 2 rules out rounding halves up, and 3.5 to 4 rules out cutting
  // off the fraction.
  for (int sum : {5, 7}) {
    int found = 0;
    for (int a = 0; a <= sum && found < 3; ++a)
      for (int b = 0; b <= sum && found < 3; ++b)
        for (int c = 0; c <= sum && found < 3; ++c) {
          // column 4 of rows 1..6 holds a, b, c, sum - c, sum - b, sum - a; x = 4, y = 3.5
          TestImage<uint8_t> img(9, 9, e->layout, zt::Guard::After);
          // At y = 3.5 the six row weights are symmetric, and each pair of mirrored rows adds up
          // to sum, so the result is close to sum / 2 for any a, b and c.
          const int col[6] = {a, b, c, sum - c, sum - b, sum - a};
          img.fill([&](int, int x, int y) {
            return uint8_t(x == 4 && y >= 1 && y <= 6 ? col[y - 1] : 0);
          });
          const std::vector<float> xs{4.0f}, ys{3.5f};
          TestDest<uint8_t> got(1, e->layout), want(1, e->layout);
          const auto log = zref::refL3Row<uint8_t>(false, nullptr, img.ref(), want.ref(),
                                                   xs.data(), ys.data(), 1, 0, 0, 8, 8, 8, 8);
          // Rounded weights make many windows miss the tie by a little. Only those for which the
          // reference reports exactly 2.5 or 3.5 are used, and three per sum are enough.
          if (log.size() != 1 || log[0].exact != sum / 2.0) continue;
          ++found;
          callL3(*e, img, got, xs, ys, {0, 0, 8, 8});
          EXPECT_EQ(int(got.value(0, 0)), sum == 5 ? 2 : 4) << a << " " << b << " " << c;
        }
    // If no window hit the tie, the loops would have checked nothing, so that counts as a failure.
    EXPECT_GT(found, 0) << sum;
  }
}

}  // namespace
