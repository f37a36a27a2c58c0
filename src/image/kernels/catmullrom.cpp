// Catmull-Rom row kernels, plain and smooth-edge; the tap indices and per-point helpers of the
// image border.
#include <cmath>

#include "image/kernels/border.h"
#include "image/kernels/cubic.h"
#include "image/kernels/cubic_simd.h"
#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"
#include "image/kernels/row_walk.h"

using namespace ownpi;

// ---- tap indices --------------------------------------------------------------------------------

void q4_setIndexCR(double v, int32_t n, int32_t idx[4]) {
  // Here the sum stays in double, while crBase rounds it to the coordinate type. With v =
  // 2.99999995 and n = 5 the base is 3, and taps 2, 3, 4, 5 clamp to 2, 3, 4, 4.
  clampTaps<4>(int(v + 1e-7), -1, n, idx);
}

// ---- per-point helpers --------------------------------------------------------------------------

namespace {

// Weights of the taps at base - 1 to base + 2, in double even for float fractions. At f = 0.5 they
// are -0.0625, 0.5625, 0.5625, -0.0625, which sum to 1.
template <class F>
inline void crWeightsDouble(F f, double w[4]) {
  const double t = f;
  // Both branches are the polynomial -t^3/2 + t^2 - t/2 and differ only in rounding.
  if constexpr (std::is_same_v<F, float>)
    w[0] = ((-0.5 * t) * t - 0.5) * t + double(f * f);  // the square taken in single precision
  else
    w[0] = (((-0.5 * t) * t + t) - 0.5) * t;
  w[1] = ((1.5 * t - 2.5) * t) * t + 1.0;
  w[2] = (((-1.5 * t) * t + 2.0 * t) + 0.5) * t;
  w[3] = ((t * t - t) * t) * 0.5;
}

// Row sum over taps at element offsets xo[1..3] times `step` from p.
template <class T>
inline double crRow(const T* p, ptrdiff_t step, const int32_t xo[4], const double w[4]) {
  // xo[0] is not read, because p already stands on the first tap column; the other offsets all
  // count from p.
  return ((double(p[0]) * w[0] + double(p[xo[1] * step]) * w[1]) + double(p[xo[2] * step]) * w[2]) +
         double(p[xo[3] * step]) * w[3];
}

template <class T>
inline void crRows(const T* corner, ptrdiff_t srcStep, ptrdiff_t step, const int32_t xo[4],
                   const int32_t yo[4], const double wx[4], double r[4]) {
  const T* p = corner;
  for (int j = 0; j < 4; ++j) {
    // Row offsets count from the previous row, so p accumulates them; yo[0], the span, is not
    // read. Clamped rows 0, 0, 1, 2 arrive as yo = 2, 0, 1, 1.
    if (j > 0) p = byteOffset(p, yo[j] * srcStep);
    r[j] = crRow(p, step, xo, wx);
  }
}

// Interleaved pixels: channel c starts c elements after the corner, and taps lie pixelStride
// elements apart. Only the first nChannels elements of the destination pixel are written.
template <class T, class F>
void pixelB(const T* corner, int srcStep, int pixelStride, T* dst, int nChannels, F fx, F fy,
            const int32_t xo[4], const int32_t yo[4]) {
  double wx[4], wy[4];
  crWeightsDouble(fx, wx);
  crWeightsDouble(fy, wy);
  for (int c = 0; c < nChannels; ++c) {
    double r[4];
    crRows(corner + c, srcStep, pixelStride, xo, yo, wx, r);
    // This sum starts with row 3, while planeB starts with row 0. Floating-point addition depends
    // on order, so sharing one expression could change the last bits of a result.
    dst[c] = borderStore<T>(((r[3] * wy[3] + r[0] * wy[0]) + r[1] * wy[1]) + r[2] * wy[2]);
  }
}

// One byte offset and one row step serve all the source planes, and dstIndex counts elements, not
// bytes.
template <class T, class F>
void planeB(const T* const planes[], int srcStep, int cornerOffset, T* const dst[], int dstIndex,
            int nPlanes, F fx, F fy, const int32_t xo[4], const int32_t yo[4]) {
  double wx[4], wy[4];
  crWeightsDouble(fx, wx);
  crWeightsDouble(fy, wy);
  for (int p = 0; p < nPlanes; ++p) {
    double r[4];
    crRows(byteOffset(planes[p], cornerOffset), srcStep, 1, xo, yo, wx, r);
    dst[p][dstIndex] = borderStore<T>(((r[0] * wy[0] + r[1] * wy[1]) + r[2] * wy[2]) + r[3] * wy[3]);
  }
}

}  // namespace

#define OWNPI_DEFINE_CR_HELPERS(ts, T, F)                                                         \
  void q4_ownpi_dInterPoint_CR_PixelB_##ts(const T* pCorner, int srcStep, int pixelStride,        \
                                           T* pDstPixel, int nChannels, F fx, F fy,               \
                                           const int32_t xOff[4], const int32_t yOff[4]) {        \
    pixelB(pCorner, srcStep, pixelStride, pDstPixel, nChannels, fx, fy, xOff, yOff);              \
  }                                                                                               \
  void q4_ownpi_dInterPoint_CR_PlaneB_##ts(                                                       \
      const T* const pSrcPlanes[], int srcStep, int cornerOffset, T* const pDstPlanes[],          \
      int dstIndex, int nPlanes, F fx, F fy, const int32_t xOff[4], const int32_t yOff[4]) {      \
    planeB(pSrcPlanes, srcStep, cornerOffset, pDstPlanes, dstIndex, nPlanes, fx, fy, xOff, yOff); \
  }

OWNPI_CR_HELPER_TYPES(OWNPI_DEFINE_CR_HELPERS)

// ---- row kernels --------------------------------------------------------------------------------

namespace ownpi {
namespace {

// Interior weight forms, in the coordinate precision.
template <class C>
inline void crWeights(C t, C w[4]) {
  // The same cubic as crWeightsDouble, factored differently, so low bits may differ. C is also vf8
  // in crRowC1x8, so this must stay plain arithmetic without branches on t.
  const C h = C(0.5) * t, tm = t - C(1), tt = t * t;
  w[0] = -((tm * h) * tm);
  w[1] = (tt * C(3) - C(5) * t) * h + C(1);
  w[2] = ((C(4) * t - tt * C(3)) + C(1)) * h;
  w[3] = (tm * h) * t;
}

// Integer part: trunc(v + 1e-7) with the sum rounded to the coordinate precision.
template <class C>
inline int crBase(C v) {
  // In float the nudge matters only below 2: the largest float under 2 becomes 2, giving a base of
  // 2 and a slightly negative fraction. From 2 upward, 1e-7 is less than half the float spacing
  // and is rounded away.
  return int(C(v + C(1e-7)));
}

// Declared ahead because CatmullRomKind::blocks calls it, while its body calls
// CatmullRomKind::point.
template <class T>
int crRowC1x8(const Source<T, C1>& src, const DestRow<T, C1>& dst, const float* xm, const float* ym,
              int width, const Region<float>& region, const Band<float>* band, int xLast,
              int yLast);

// The filter-specific part that rowClipOf and rowSmoothOf take as a template argument.
struct CatmullRomKind {
  template <class T, class L>
  static constexpr bool kBlocks = std::is_same_v<L, C1> && simd8::kLaneLoads<T>;

  template <class T>
  static int blocks(const Source<T, C1>& src, const DestRow<T, C1>& dst, const float* xm,
                    const float* ym, int width, const Region<float>& region,
                    const Band<float>* band, int xLast, int yLast) {
    return crRowC1x8<T>(src, dst, xm, ym, width, region, band, xLast, yLast);
  }

  template <class T, class L>
  static void point(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i, CoordOf<T> x,
                    CoordOf<T> y, int xLast, int yLast) {
    using C = CoordOf<T>;
    const int ix = crBase(x), iy = crBase(y);
    const C fx = x - C(ix), fy = y - C(iy);
    // The window spans ix - 1 to ix + 2, so all taps exist only for 1 <= ix <= xLast - 2, and
    // likewise for rows. With xLast = 9, ix = 7 reads up to column 9, but ix = 8 would need column
    // 10.
    if (!(ix >= 1 && iy >= 1 && ix < xLast - 1 && iy < yLast - 1)) {
      // taps from the kernel's own base, so that they agree with the fractions
      borderPoint<4>(src, dst, i, ix, iy, -1, xLast, yLast, fx, fy, &pixelB<T, C>, &planeB<T, C>);
      return;
    }
    C wx[4], wy[4];
    crWeights(fx, wx);
    crWeights(fy, wy);
    for (int k = 0; k < L::channels; ++k) {
      const T* p = src.row(iy - 1, k) + ptrdiff_t(ix - 1) * L::stride;
      C v = 0;
      for (int j = 0; j < 4; ++j) {
        const T* q = byteOffset(p, j * src.step);
        const C rj = ((C(q[0]) * wx[0] + C(q[L::stride]) * wx[1]) + C(q[2 * L::stride]) * wx[2]) +
                     C(q[3 * L::stride]) * wx[3];
        // The first row is assigned, not added to zero, since 0 + -0 would lose the sign of a
        // negative zero.
        v = j == 0 ? rj * wy[0] : v + rj * wy[j];
      }
      dst.at(i, k) = convert<T>(v);
    }
  }
};

// One-channel rows eight points at a time: interior lanes in vectors, border lanes through the
// scalar point. Returns the index from which the scalar walk goes on.
template <class T>
int crRowC1x8(const Source<T, C1>& src, const DestRow<T, C1>& dst, const float* xm, const float* ym,
              int width, const Region<float>& region, const Band<float>* band, int xLast,
              int yLast) {
  using simd8::vf8;
  const int srcStep = int(src.step);
  // Returning 0 reports no pixel as done, so the scalar walk takes the whole row.
  if (!simd8::offsetsFit(srcStep, yLast, xLast, sizeof(T))) return 0;
  const __m256i one = _mm256_set1_epi32(1);
  const char* base = reinterpret_cast<const char*>(src.row(0, 0));
  return simd8::forRowBlocks8(
      src, dst, xm, ym, width, region, band, [&](int i, __m256 x, __m256 y, __m256 in, int bits) {
        // The bounds match the interior test in point, so a lane takes vectors exactly where the
        // scalar path would read an unclamped window.
        const auto [ix, iy, mask, ibits] = simd8::interiorLanes(x, y, in, 1, xLast - 1, yLast - 1);
        // Accepted lanes outside the interior go one by one. With bits = 0xFF and ibits = 0xFC,
        // the difference is 0x03, so lanes 0 and 1 go through point.
        for (int l = 0; l < 8; ++l)
          if ((bits & ~ibits) >> l & 1)
            CatmullRomKind::point<T, C1>(src, dst, i + l, xm[i + l], ym[i + l], xLast, yLast);
        if (!ibits) return;
        vf8 wx[4], wy[4];
        crWeights(vf8(x) - simd8::toFloat(ix), wx);
        crWeights(vf8(y) - simd8::toFloat(iy), wy);
        const __m256i off =
            simd8::windowOffset<T>(_mm256_sub_epi32(ix, one), _mm256_sub_epi32(iy, one), srcStep);
        // Storing only the ibits lanes keeps the border pixels just written by point and leaves
        // rejected pixels untouched.
        simd8::storeLanes(&dst.at(i, 0), simd8::windowSum<T>(base, off, srcStep, mask, wx, wy),
                          ibits);
      });
}

// A constant function pointer to the shared row walk, instantiated for this filter, element type
// and layout.
template <class T, class L>
constexpr auto rowClip = &rowClipOf<CatmullRomKind, T, L>;
template <class T, class L>
constexpr auto rowSmooth = &rowSmoothOf<CatmullRomKind, T, L>;

}  // namespace
}  // namespace ownpi

OWNPI_KERNELS_CR(OWNPI_DEFINE_CLIP)
OWNPI_KERNELS_S_CR(OWNPI_DEFINE_SMOOTH)
